// zlmform's two data files on any bytes: loaded with their sizes, every
// list and topic zlmform names looked up; items never wider than the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "textwin/memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const char* keys[] = {"*newDEVICEs", "*moreDEVICEs", "*VEXA_DEVICE", "*PIN_NODE", "*CMB_REG_LAT", "*INPUT_OUTPUT",
                          "*TITLE", "*PATTERN", "*REVISION", "*AUTHOR", "*COMPANY", "*CHIPNAME", "*DEVICENAME",
                          "*PINNUMBER", "*PINNAME", "*DATA HELP", "*SCROLL HELP"};
    for (std::size_t width : {std::size_t{13}, std::size_t{80}}) {
        const auto m = tw::memfile::parse(bytes, 300, width);
        if (!m) continue;
        if (m->size() > 300) std::abort();
        for (const char* k : keys)
            for (const std::string& item : m->items(k))
                if (item.size() > width) std::abort();
    }
    return 0;
}
