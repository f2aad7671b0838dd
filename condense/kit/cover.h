// Covers: set families of cubes of one set size, held in one block of the
// counted allocation that grows by doubling. A cover that would need a
// block past the allocator's largest block, or more cubes than max_cubes,
// is too large to hold: fatal 11400. Two covers of different set sizes in
// one operation: fatal 1601.
#pragma once

#include <memory>

#include "condense/kit/cube.h"

struct cover {
    int set_size; // parts of one cube
    int words;    // set words of one cube
    int count;    // cubes held
    int capacity; // cubes the block has room for
    set_word* data;
};

void cover_free(cover* c);
struct cover_deleter {
    void operator()(cover* c) const { cover_free(c); }
};
using cover_ptr = std::unique_ptr<cover, cover_deleter>;

cover_ptr cover_new(int set_size, int capacity);
inline cover_ptr cover_new(const cube_desc& d, int capacity) { return cover_new(d.size, capacity); }

inline set_word* cover_cube(cover& c, int i) { return c.data + static_cast<std::size_t>(i) * c.words; }
inline const set_word* cover_cube(const cover& c, int i) { return c.data + static_cast<std::size_t>(i) * c.words; }

// Room for at least `cubes` cubes.
void cover_reserve(cover& c, int cubes);
// Appends a cleared cube and hands out its place (valid until the cover
// grows again).
set_word* cover_add_empty(cover& c);
// Appends a copy of a cube of the cover's set size.
set_word* cover_add(cover& c, const set_word* cube);
// Appends every cube of another cover.
void cover_append(cover& to, const cover& from);
cover_ptr cover_copy(const cover& c);
// Drops cube i, keeping the order of the rest.
void cover_remove(cover& c, int i);

// The same cubes in the same order.
bool cover_equal(const cover& a, const cover& b);
// Some cube of the cover holds the cube.
bool cover_contains(const cover& c, const set_word* cube);
// Drops every cube that another cube holds (of equal cubes the first
// stays), keeping the order of the rest; answers the number dropped.
int cover_remove_contained(cover& c);
