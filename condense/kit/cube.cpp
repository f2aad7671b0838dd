/*
 * Works out the layout of a cube from its input and output counts and provides the word-by-word
 * operations on sets. The operations take bare word pointers and trust the caller's word count or
 * size, so both sets of a pair must have the same width.
 */
#include "condense/kit/cube.h"

#include <cstring>

cube_desc cube_desc_make(int inputs, int outputs) {
    if (inputs < 0 || outputs < 0)
        kit_fatal("cube description with " + std::to_string(inputs) + " inputs and " + std::to_string(outputs) +
                  " outputs");
    const long size = 2L * inputs + outputs;
    if (size > cube_max_size)
        kit_fatal("cube of " + std::to_string(inputs) + " inputs and " + std::to_string(outputs) +
                  " outputs is wider than " + std::to_string(cube_max_size) + " parts");
    cube_desc d;
    d.inputs = inputs;
    d.outputs = outputs;
    // For 3 inputs and 2 outputs the size is 8 parts in one word, and the outputs start at part 6.
    d.size = static_cast<int>(size);
    d.words = set_words_of(d.size);
    d.first_output = 2 * inputs;
    return d;
}

void set_clear(set_word* s, int words) { std::memset(s, 0, sizeof(set_word) * static_cast<std::size_t>(words)); }

void set_fill(set_word* s, int size) {
    const int words = set_words_of(size);
    for (int i = 0; i < words; ++i) s[i] = ~set_word{0};
    // Trims the last word to the parts in use: size 70 takes two words and keeps 6 bits of the
    // second. A multiple of 64 must skip this, since the mask would come out as 0 and clear a full
    // word.
    if (size % 64 != 0) s[words - 1] = (set_word{1} << (size % 64)) - 1;
    // A set of size 0 still has one word, which the loop has just filled.
    if (size <= 0) s[0] = 0;
}

void set_copy(set_word* to, const set_word* from, int words) {
    std::memcpy(to, from, sizeof(set_word) * static_cast<std::size_t>(words));
}

bool set_equal(const set_word* a, const set_word* b, int words) {
    for (int i = 0; i < words; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Fails at the first word where a has a part that b lacks; an empty a is therefore inside any b.
bool set_implies(const set_word* a, const set_word* b, int words) {
    for (int i = 0; i < words; ++i)
        if (a[i] & ~b[i]) return false;
    return true;
}

int set_count(const set_word* s, int words) {
    const auto bit_count = kit_get_hooks().bit_count;
    int n = 0;
    // The hook counts one byte, so each word is handed over in eight pieces.
    for (int i = 0; i < words; ++i)
        for (int b = 0; b < 64; b += 8) n += bit_count(static_cast<unsigned char>(s[i] >> b));
    return n;
}

void cube_fill(const cube_desc& d, set_word* cube) { set_fill(cube, d.size); }

std::string cube_text(const cube_desc& d, const set_word* cube) { return kit_get_hooks().cube_text(d, cube); }

set_ptr set_new(const cube_desc& d) {
    return set_ptr(static_cast<set_word*>(kit_alloc(static_cast<std::size_t>(d.words), sizeof(set_word))));
}
