// Cube description and single sets.
//
// A cube is a set of parts over `inputs` binary variables and one output
// variable of `outputs` parts. Input k owns parts 2k (the value 0 is
// allowed) and 2k+1 (the value 1 is allowed), so its two-bit field reads
// 3 absent, 2 a true literal, 1 a complemented literal, 0 void; output
// part j is part 2*inputs + j. A set of `size` parts is `words` set words;
// the bits past `size` in the last word stay clear.
#pragma once

#include <memory>

#include "condense/kit/kit_hooks.h"

struct cube_desc {
    int inputs = 0;
    int outputs = 0;
    int size = 0;         // parts of a cube: 2*inputs + outputs
    int words = 1;        // set words of a cube (at least one)
    int first_output = 0; // part of output 0
};

// Widest cube the kit takes, in parts.
constexpr int cube_max_size = 65535;

// The description of inputs binary variables and one output variable of
// outputs parts; a negative count or a cube wider than cube_max_size is
// fatal 11400.
cube_desc cube_desc_make(int inputs, int outputs);

constexpr int set_words_of(int size) { return size <= 0 ? 1 : (size + 63) / 64; }

// Two-bit field of binary input k (0..3), and its setting.
inline int cube_var(const set_word* cube, int k) {
    return static_cast<int>((cube[k >> 5] >> (2 * (k & 31))) & 3u);
}
inline void cube_set_var(set_word* cube, int k, int field) {
    const int shift = 2 * (k & 31);
    cube[k >> 5] = (cube[k >> 5] & ~(set_word{3} << shift)) | (set_word(field & 3) << shift);
}
inline bool set_member(const set_word* s, int part) { return (s[part >> 6] >> (part & 63)) & 1u; }
inline void set_insert(set_word* s, int part) { s[part >> 6] |= set_word{1} << (part & 63); }
inline void set_remove(set_word* s, int part) { s[part >> 6] &= ~(set_word{1} << (part & 63)); }
inline bool cube_output(const cube_desc& d, const set_word* cube, int j) { return set_member(cube, d.first_output + j); }
inline void cube_set_output(const cube_desc& d, set_word* cube, int j, bool on) {
    if (on) set_insert(cube, d.first_output + j);
    else set_remove(cube, d.first_output + j);
}

void set_clear(set_word* s, int words);
void set_fill(set_word* s, int size);      // every part of a set of size parts
void set_copy(set_word* to, const set_word* from, int words);
bool set_equal(const set_word* a, const set_word* b, int words);
bool set_implies(const set_word* a, const set_word* b, int words); // a is inside b
int set_count(const set_word* s, int words); // parts in the set, through bit_count

// The universe cube: every input absent, every output part set.
void cube_fill(const cube_desc& d, set_word* cube);

// A cube as text through the cube_text call-back.
std::string cube_text(const cube_desc& d, const set_word* cube);

// A set of one cube's size from the counted allocation, cleared.
struct set_deleter {
    void operator()(set_word* s) const { kit_release(s); }
};
using set_ptr = std::unique_ptr<set_word[], set_deleter>;
set_ptr set_new(const cube_desc& d);
