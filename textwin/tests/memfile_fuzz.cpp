// Fuzz target: a memory file read from any bytes, then its labels looked up.
#include "textwin/memfile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (std::size_t width : {13u, 80u}) {
        auto m = tw::memfile::parse(bytes, 300, width);
        // Bytes the first call refuses, such as more than 300 rows, get a second try that cuts
        // instead.
        if (!m) m = tw::memfile::parse(bytes, 300, width, tw::memfile::overflow::cut);
        if (!m) continue;
        // The trap turns a row longer than the width into a crash the fuzzer records.
        for (const auto& r : m->rows())
            if (r.size() > width) __builtin_trap();
        for (std::size_t i = 0; i < m->size(); ++i)
            if (!m->row(i).empty() && m->row(i)[0] == '*') m->items(m->row(i));
        m->items("*PIN_NODE");
    }
    return 0;
}
