// The swap file reader on any bytes: a damaged file ends in swap_damaged,
// never in a crash; what was read writes out again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zlmjoin/swap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zj_state s;
    try {
        read_swap_text(s, std::string_view(reinterpret_cast<const char*>(data), size));
        (void)swap_text(s);
    } catch (const swap_damaged&) {
    }
    free_all(s);
    return 0;
}
