// The call-backs of the minimizer kit into the program that carries it.
//
// The kit takes every block of memory through `alloc`/`release`, so the
// program's counted allocation sees covers in its totals and peak; it ends
// on a failure through `fatal` (11400 with the kit's own text, 1601 when
// two set families of different set sizes meet in one operation); it
// counts bits of a byte through `bit_count`, prints cubes through
// `cube_text` and gives a PLA record its label array through `labels`.
//
// The program fills one hooks record at start (kit_set_hooks). Until then
// the defaults hold: a plain allocator with its own running total and
// peak, a fatal route that writes "kit fatal NNNNN: text" to standard
// error and unwinds to the main recovery point, and the kit's own cube
// text and labels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct cube_desc;
struct pla_record;

using set_word = std::uint64_t; // one word of a set; bit i of a set is bit i%64 of word i/64

enum : int {
    kit_msg_failure = 11400,  // the kit's failure, with its text
    kit_msg_set_size = 1601,  // two set families of different set sizes
};

struct kit_hooks {
    // Zeroed memory for count elements of size bytes; never returns
    // without memory (a failure is the program's own fatal route). The kit
    // never asks for a count or a size of 0.
    void* (*alloc)(std::size_t count, std::size_t size);
    void (*release)(void* block);
    // Ends the run: must not return (it may throw main_unwind or
    // phase_unwind). Should it return, the kit throws main_unwind itself.
    void (*fatal)(int number, const std::string& text);
    int (*bit_count)(unsigned char byte);
    // A cube as text: the row characters of one binary input each, a
    // blank, then one character per output part from "01".
    std::string (*cube_text)(const cube_desc& desc, const set_word* cube);
    // Gives the record a label array of one empty text per part.
    void (*labels)(pla_record& pla, int parts);
    // Reads one character of a PLA row and puts one back (std::getc and
    // std::ungetc by default); the program may count and bound its lines.
    int (*read_char)(std::FILE* in);
    void (*unread_char)(int c, std::FILE* in);

    // Largest single block in bytes the allocator hands out (0: no limit).
    // The kit never asks for more: a cover that would need it is too large
    // to hold and ends with 11400.
    std::size_t block_limit;
    // Most cubes one cover may hold, for the same end.
    int max_cubes;
};

kit_hooks kit_default_hooks();
void kit_set_hooks(const kit_hooks& hooks);
const kit_hooks& kit_get_hooks();

// Running total and peak of bytes the default allocator holds.
std::uint64_t kit_default_total();
std::uint64_t kit_default_peak();
void kit_default_reset_peak(); // the peak starts again from the total

// Routes used inside the kit.
void* kit_alloc(std::size_t count, std::size_t size); // checks block_limit first
void kit_release(void* block);
[[noreturn]] void kit_fatal(const std::string& text);         // 11400
[[noreturn]] void kit_fatal_set_size(std::string_view where, int size_a, int size_b); // 1601
