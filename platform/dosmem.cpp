/*
 * Hands out zeroed memory blocks under small integer handles and charges their size, in
 * paragraphs, against a budget. One process-wide state holds two vectors with the handle as common
 * index: blocks describes each block and owned frees its memory. A null memory pointer marks a
 * free handle, which a later allocation takes again.
 */
#include "platform/dosmem.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

struct dos_block {
    std::uint32_t paragraphs = 0;
    unsigned char* memory = nullptr;
};

// Memory from the aligned operator new[] must go back through the delete with the same alignment.
struct aligned_free {
    void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t{16}); }
};

struct dosmem_state {
    // About 256 MB: far above what the programs need, small enough that a
    // runaway is stopped by the heap's own failure path.
    std::uint32_t budget = 16u * 1024u * 1024u;
    std::uint32_t used = 0;
    std::vector<dos_block> blocks = std::vector<dos_block>(1); // handle 0 is never used
    std::vector<std::unique_ptr<unsigned char, aligned_free>> owned = std::vector<std::unique_ptr<unsigned char, aligned_free>>(1);
};

dosmem_state& state() {
    static dosmem_state s;
    return s;
}

} // namespace

std::uint16_t os_dos_alloc(std::uint32_t paragraphs, std::uint32_t* largest) {
    dosmem_state& s = state();
    // The budget can be set below what is in use; the test keeps the unsigned difference from
    // wrapping to a huge number.
    const std::uint32_t available = s.budget > s.used ? s.budget - s.used : 0;
    if (paragraphs == 0 || paragraphs > available) {
        if (largest) *largest = available;
        return 0;
    }
    // Takes the lowest free handle, starting at 1 because 0 means failure. After freeing 2 out of
    // 1, 2 and 3, the next block is 2 again.
    std::size_t handle = 1;
    while (handle < s.blocks.size() && s.blocks[handle].memory) ++handle;
    // A larger handle would be cut to 16 bits on return and name another block.
    if (handle > 0xFFFF) {
        if (largest) *largest = 0;
        return 0;
    }
    const std::size_t bytes = static_cast<std::size_t>(paragraphs) * os_paragraph_bytes;
    auto* mem = static_cast<unsigned char*>(::operator new[](bytes, std::align_val_t{16}, std::nothrow));
    if (!mem) {
        if (largest) *largest = 0;
        return 0;
    }
    std::memset(mem, 0, bytes);
    // Both vectors grow together, so one index fits both.
    if (handle == s.blocks.size()) {
        s.blocks.emplace_back();
        s.owned.emplace_back();
    }
    s.blocks[handle] = {paragraphs, mem};
    s.owned[handle].reset(mem);
    s.used += paragraphs;
    return static_cast<std::uint16_t>(handle);
}

unsigned char* os_dos_memory(std::uint16_t handle) {
    dosmem_state& s = state();
    return handle < s.blocks.size() ? s.blocks[handle].memory : nullptr;
}

std::uint32_t os_dos_size(std::uint16_t handle) {
    dosmem_state& s = state();
    return handle < s.blocks.size() ? s.blocks[handle].paragraphs : 0;
}

int os_dos_free(std::uint16_t handle) {
    dosmem_state& s = state();
    // A second free of the same handle ends here too, since the first one cleared the memory
    // pointer.
    if (handle == 0 || handle >= s.blocks.size() || !s.blocks[handle].memory) return 9;
    // The size must be read before the entry is cleared.
    s.used -= s.blocks[handle].paragraphs;
    s.blocks[handle] = {};
    s.owned[handle].reset();
    return 0;
}

std::uint32_t os_dos_available() {
    dosmem_state& s = state();
    return s.budget > s.used ? s.budget - s.used : 0;
}

void os_dos_set_budget(std::uint32_t paragraphs) { state().budget = paragraphs; }
std::uint32_t os_dos_budget() { return state().budget; }
