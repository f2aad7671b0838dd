/*
 * Puts a size limit, a running total and a peak on top of the checking heap. A request is held
 * against the limit, taken from the heap and then counted in; a free subtracts the block's size
 * before giving it back. Pointers passed in must come from these functions, or the total goes
 * wrong.
 */
#include "common/zalloc.h"

#include <cstring>

#include "common/heap.h"
#include "common/msg.h"
#include "common/profile.h"

namespace {

struct zalloc_state_t {
    std::uint32_t total = 0;
    std::uint32_t peak = 0;
};

zalloc_state_t& st() {
    static zalloc_state_t s;
    return s;
}

std::size_t size_limit() { return common_program() == program_id::zlmjoin ? 64000 : 65530; }

void count_in(void* p) {
    zalloc_state_t& s = st();
    s.total += zm_size(p);
    if (s.total > s.peak) s.peak = s.total;
}

} // namespace

void* zcalloc(std::size_t count, std::size_t size) {
    if (common_program() == program_id::condense && (count == 0 || size == 0)) return nullptr;
    // The product is taken in full, so no wrap can sneak past the limit.
    const bool too_big = size != 0 && count > size_limit() / size;
    // For 300 items of 300 bytes, 65530 / 300 is 218, and 300 is above it.
    fatal_if(too_big, 6);
    void* p = zmalloc_calloc(count, size);
    fatal_if(p == nullptr, 5);
    count_in(p);
    return p;
}

int zfree(void* pointer) {
    if (!pointer) return 0;
    // The size must be read while the block still exists.
    st().total -= zm_size(pointer);
    zmalloc_free(pointer);
    return 1;
}

void* zrealloc(void* pointer, std::size_t size) {
    if (pointer) st().total -= zm_size(pointer);
    fatal_if(size > size_limit(), 6);
    void* p = zmalloc_realloc(pointer, size);
    // Comes before the failure check, since null is the normal result for size 0.
    if (size == 0) return nullptr;
    fatal_if(p == nullptr, 5);
    count_in(p);
    return p;
}

std::uint32_t zalloc_total() { return st().total; }
std::uint32_t zalloc_peak() { return st().peak; }
void zalloc_raise_peak(std::uint32_t bytes) {
    if (bytes > st().peak) st().peak = bytes;
}
void zalloc_reset() { st() = zalloc_state_t{}; }

char* strsave(std::string_view text) {
    // The extra byte is not written here: the zeroed memory supplies the terminator.
    auto* p = static_cast<char*>(zcalloc(text.size() + 1, 1));
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    return p;
}
