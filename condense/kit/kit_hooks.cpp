/*
 * Holds the one record of call-backs the kit runs on, together with the default for each.
 * Allocation, release and fatal calls from the kit pass through the wrappers at the end, which
 * look up the current record at each call and add the kit's own checks before or after the hook.
 * The default allocator and the total and peak queries share one static state, which stays unused
 * when the program brings its own allocator.
 */
#include "condense/kit/kit_hooks.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "common/unwind.h"
#include "condense/kit/cube.h"
#include "condense/kit/pla.h"

namespace {

// The default allocator keeps the size of each block in a header in front
// of it, so that release can take it off the running total.
constexpr std::size_t header_bytes = 16;

struct default_alloc_state {
    std::uint64_t total = 0;
    std::uint64_t peak = 0;
};

default_alloc_state& alloc_state() {
    static default_alloc_state s;
    return s;
}

void* default_alloc(std::size_t count, std::size_t size) {
    // Dividing instead of multiplying keeps the test itself from overflowing, and leaves room for
    // the header on top of count * size.
    if (count != 0 && size > (SIZE_MAX - header_bytes) / count) kit_fatal("allocation size overflows");
    const std::size_t bytes = count * size;
    void* raw = std::calloc(1, bytes + header_bytes);
    if (!raw) kit_fatal("out of memory for a block of " + std::to_string(bytes) + " bytes");
    *static_cast<std::size_t*>(raw) = bytes;
    default_alloc_state& s = alloc_state();
    s.total += bytes;
    if (s.total > s.peak) s.peak = s.total;
    // The caller gets the address past the header; default_release steps back the same distance to
    // find the size and the start that free needs.
    return static_cast<unsigned char*>(raw) + header_bytes;
}

void default_release(void* block) {
    if (!block) return;
    void* raw = static_cast<unsigned char*>(block) - header_bytes;
    alloc_state().total -= *static_cast<std::size_t*>(raw);
    std::free(raw);
}

void default_fatal(int number, const std::string& text) {
    std::fprintf(stderr, "kit fatal %d: %s\n", number, text.c_str());
    throw main_unwind{};
}

int default_bit_count(unsigned char byte) { return std::popcount(byte); }

std::string default_cube_text(const cube_desc& desc, const set_word* cube) {
    // Indexed by the two-bit field: 0 void, 1 complemented, 2 true, 3 absent. Fields 2, 1, 3 with
    // outputs on and off give "10- 10".
    static constexpr char input_chars[] = "?01-";
    std::string text;
    text.reserve(static_cast<std::size_t>(desc.inputs + desc.outputs + 1));
    for (int k = 0; k < desc.inputs; ++k) text += input_chars[cube_var(cube, k)];
    text += ' ';
    for (int j = 0; j < desc.outputs; ++j) text += cube_output(desc, cube, j) ? '1' : '0';
    return text;
}

void default_labels(pla_record& pla, int parts) { pla.label.assign(static_cast<std::size_t>(parts), std::string()); }

kit_hooks& current() {
    // Built on first use, so the kit works with the defaults even if kit_set_hooks has not been
    // called.
    static kit_hooks hooks = kit_default_hooks();
    return hooks;
}

} // namespace

kit_hooks kit_default_hooks() {
    kit_hooks h{};
    h.alloc = default_alloc;
    h.release = default_release;
    h.fatal = default_fatal;
    h.bit_count = default_bit_count;
    h.cube_text = default_cube_text;
    h.labels = default_labels;
    h.read_char = [](std::FILE* in) { return std::getc(in); };
    h.unread_char = [](int ch, std::FILE* in) { std::ungetc(ch, in); };
    h.block_limit = 0;
    h.max_cubes = 1 << 24;
    return h;
}

void kit_set_hooks(const kit_hooks& hooks) {
    // A hook left empty keeps the kit's default, so a program fills only
    // what it has.
    const kit_hooks d = kit_default_hooks();
    kit_hooks h = hooks;
    // These two are replaced as a pair: default_release reads a header that only default_alloc
    // writes, so mixing one with a foreign partner would corrupt memory. Blocks are released
    // through the hook current at that time, so a change of allocator belongs where no kit block
    // is live.
    if (!h.alloc || !h.release) {
        h.alloc = d.alloc;
        h.release = d.release;
    }
    if (!h.fatal) h.fatal = d.fatal;
    if (!h.bit_count) h.bit_count = d.bit_count;
    if (!h.cube_text) h.cube_text = d.cube_text;
    if (!h.labels) h.labels = d.labels;
    // Also a pair, since a character put back must be seen by the next read.
    if (!h.read_char || !h.unread_char) {
        h.read_char = d.read_char;
        h.unread_char = d.unread_char;
    }
    // block_limit needs no such repair, as 0 already means no limit there.
    if (h.max_cubes <= 0) h.max_cubes = d.max_cubes;
    current() = h;
}

const kit_hooks& kit_get_hooks() { return current(); }

std::uint64_t kit_default_total() { return alloc_state().total; }
std::uint64_t kit_default_peak() { return alloc_state().peak; }
void kit_default_reset_peak() { alloc_state().peak = alloc_state().total; }

void* kit_alloc(std::size_t count, std::size_t size) {
    const kit_hooks& h = current();
    if (count == 0 || size == 0) kit_fatal("allocation of an empty block");
    // Division again avoids overflow and is still exact: with a limit of 100 and elements of 16
    // bytes, 6 pass and 7 do not.
    if (h.block_limit != 0 && count > h.block_limit / size)
        kit_fatal("a block of " + std::to_string(count) + " x " + std::to_string(size) +
                  " bytes is larger than the largest block of " + std::to_string(h.block_limit) + " bytes");
    return h.alloc(count, size);
}

void kit_release(void* block) {
    if (block) current().release(block);
}

void kit_fatal(const std::string& text) {
    current().fatal(kit_msg_failure, text);
    // Reached only if the hook returns; callers rely on this function not coming back.
    throw main_unwind{};
}

void kit_fatal_set_size(std::string_view where, int size_a, int size_b) {
    current().fatal(kit_msg_set_size, std::string(where) + ": set sizes " + std::to_string(size_a) + " and " +
                                          std::to_string(size_b));
    throw main_unwind{};
}
