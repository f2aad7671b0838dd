/*
 * Keeps cubes end to end in one block and handles the growing, copying, comparing and thinning of
 * such covers. Single cubes are added through cover_add_empty, which asks cover_reserve for room
 * only when the block is full. Only cover_reserve moves a cover to another block, so a pointer to
 * a cube holds until then. Operations on two covers check the set sizes before they touch a cube,
 * and failures leave through the kit's fatal routes.
 */
#include "condense/kit/cover.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::size_t cube_bytes(const cover& c) { return sizeof(set_word) * static_cast<std::size_t>(c.words); }

// Most cubes of this width one block may hold.
long room_limit(const cover& c) {
    const kit_hooks& h = kit_get_hooks();
    long most = h.max_cubes;
    // Whole cubes only: two-word cubes take 16 bytes, so a block_limit of 1000 leaves room for 62.
    // A cube wider than the limit gives 0, and cover_reserve then refuses even the first cube.
    if (h.block_limit != 0) most = std::min<long>(most, static_cast<long>(h.block_limit / cube_bytes(c)));
    return most;
}

[[noreturn]] void too_large(const cover& c, long cubes) {
    const kit_hooks& h = kit_get_hooks();
    std::string text = "cover too large to hold: " + std::to_string(cubes) + " cubes of " + std::to_string(c.set_size) +
                       " parts";
    // Callers come here only past one of the two limits, so once max_cubes is ruled out the block
    // size must be the cause.
    if (cubes > h.max_cubes) text += ", more than " + std::to_string(h.max_cubes) + " cubes";
    else text += " need more than the largest block of " + std::to_string(h.block_limit) + " bytes";
    kit_fatal(text);
}

void check_sizes(const char* where, const cover& a, const cover& b) {
    if (a.set_size != b.set_size) kit_fatal_set_size(where, a.set_size, b.set_size);
}

} // namespace

void cover_free(cover* c) {
    if (!c) return;
    kit_release(c->data);
    kit_release(c);
}

cover_ptr cover_new(int set_size, int capacity) {
    if (set_size < 0 || set_size > cube_max_size) kit_fatal("cover of " + std::to_string(set_size) + " parts");
    // The smart pointer owns the record at once, so an exception from a fatal in cover_reserve
    // still frees it.
    cover_ptr c(static_cast<cover*>(kit_alloc(1, sizeof(cover))));
    c->set_size = set_size;
    c->words = set_words_of(set_size);
    c->count = 0;
    c->capacity = 0;
    c->data = nullptr;
    // Room for at least one cube, so data is not null in a cover that is handed out.
    cover_reserve(*c, std::max(capacity, 1));
    return c;
}

void cover_reserve(cover& c, int cubes) {
    if (cubes <= c.capacity) return;
    const long most = room_limit(c);
    if (cubes > most) too_large(c, cubes);
    const long wanted = std::max<long>(cubes, 2L * c.capacity);
    // Doubling is cut back to the limit rather than refused: at capacity 10, a request for 11 gets
    // 20, or 15 if only 15 may be held.
    const int room = static_cast<int>(std::min(wanted, most));
    auto* data = static_cast<set_word*>(kit_alloc(static_cast<std::size_t>(room), cube_bytes(c)));
    if (c.count > 0) std::memcpy(data, c.data, cube_bytes(c) * static_cast<std::size_t>(c.count));
    // The old block goes only after the new one is filled; if kit_alloc fails, the cover is still
    // whole.
    kit_release(c.data);
    c.data = data;
    c.capacity = room;
}

set_word* cover_add_empty(cover& c) {
    if (c.count == c.capacity) {
        // The count is an int, so the next cube could not be numbered; this stops before count + 1
        // overflows.
        if (c.count == INT32_MAX) too_large(c, static_cast<long>(c.count) + 1);
        cover_reserve(c, c.count + 1);
    }
    set_word* cube = cover_cube(c, c.count++);
    set_clear(cube, c.words);
    return cube;
}

set_word* cover_add(cover& c, const set_word* cube) {
    set_word* to = cover_add_empty(c);
    set_copy(to, cube, c.words);
    return to;
}

void cover_append(cover& to, const cover& from) {
    check_sizes("cover_append", to, from);
    if (from.count == 0) return;
    const int n = from.count; // from may be to itself
    cover_reserve(to, to.count + n);
    // from.data is read after the reserve on purpose: when a cover is appended to itself the old
    // block may be gone, and from then already shows the new one.
    std::memmove(cover_cube(to, to.count), from.data, cube_bytes(to) * static_cast<std::size_t>(n));
    to.count += n;
}

cover_ptr cover_copy(const cover& c) {
    cover_ptr copy = cover_new(c.set_size, std::max(c.count, 1));
    if (c.count > 0) std::memcpy(copy->data, c.data, cube_bytes(c) * static_cast<std::size_t>(c.count));
    copy->count = c.count;
    return copy;
}

void cover_remove(cover& c, int i) {
    if (i < 0 || i >= c.count) kit_fatal("cover_remove: no cube " + std::to_string(i));
    // The ranges overlap, hence memmove; for the last cube the length is 0 and only the count
    // changes.
    std::memmove(cover_cube(c, i), cover_cube(c, i + 1), cube_bytes(c) * static_cast<std::size_t>(c.count - i - 1));
    --c.count;
}

bool cover_equal(const cover& a, const cover& b) {
    check_sizes("cover_equal", a, b);
    if (a.count != b.count) return false;
    // Comparing raw words is enough because the bits past the set size stay clear in every cube.
    return a.count == 0 || std::memcmp(a.data, b.data, cube_bytes(a) * static_cast<std::size_t>(a.count)) == 0;
}

bool cover_contains(const cover& c, const set_word* cube) {
    for (int i = 0; i < c.count; ++i)
        if (set_implies(cube, cover_cube(c, i), c.words)) return true;
    return false;
}

// Marks the cubes to drop first and closes the gaps afterwards, so every test sees the cubes in
// their old places. With {0,1}, {0}, {0,1} the second lies inside the first and the third equals
// it, so one cube stays and the answer is 2.
int cover_remove_contained(cover& c) {
    // A cube can only lie inside one with at least as many parts.
    std::vector<int> parts(static_cast<std::size_t>(c.count));
    for (int i = 0; i < c.count; ++i) parts[i] = set_count(cover_cube(c, i), c.words);
    std::vector<char> drop(static_cast<std::size_t>(c.count), 0);
    for (int i = 0; i < c.count; ++i) {
        const set_word* a = cover_cube(c, i);
        for (int j = 0; j < c.count && !drop[i]; ++j) {
            if (j == i || parts[j] < parts[i]) continue;
            // Of two equal cubes only the later one goes; a cube inside a
            // dropped one also lies inside whatever dropped that one.
            if (set_implies(a, cover_cube(c, j), c.words) && (parts[j] > parts[i] || j < i)) drop[i] = 1;
        }
    }
    int kept = 0;
    for (int i = 0; i < c.count; ++i) {
        if (drop[i]) continue;
        // kept never passes i, so the copy overwrites only a place already dealt with.
        if (kept != i) set_copy(cover_cube(c, kept), cover_cube(c, i), c.words);
        ++kept;
    }
    const int dropped = c.count - kept;
    c.count = kept;
    return dropped;
}
