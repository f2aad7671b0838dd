// The CTL reader on any bytes: it must end and leave values of at most 80
// characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zlmform/design_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    header_values h;
    read_ctl_text(std::string_view(reinterpret_cast<const char*>(data), size), h);
    for (const std::string* v : {&h.title, &h.pattern, &h.revision, &h.author, &h.company, &h.date, &h.chip_name, &h.device})
        if (v->size() > ctl_value_max) std::abort();
    return 0;
}
