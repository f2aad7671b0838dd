// Help pages and index entries on any bytes: the first byte picks the
// offset of a page, the rest is both the index and the page file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zlmjoin/help.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view b(reinterpret_cast<const char*>(data + 1), size - 1);
    help_page p;
    std::size_t offset = data[0];
    for (int k = 0; k < 8 && help_parse_page(b, offset, p); ++k) offset += p.size;
    std::string base;
    std::uint32_t off = 0;
    for (int t = 0; t < 40; ++t) (void)help_index_entry(b, t, base, off);
    return 0;
}
