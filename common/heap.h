// The checking heap: a chain of heap segments (DOS memory blocks of up to
// 64 KB) with guarded headers, best fit, coalescing, optional consistency
// checks and an error report that stops the program.
//
// Layout. Each segment keeps its 8-byte header and the 4-byte block
// headers exactly as the 16-bit heap laid them out, at their 16-bit
// offsets inside a 64 KB header image. The data bytes of a block live in a
// separate data area of the segment at four times the block's offset, so
// that every pointer handed out is aligned to 8 bytes while block sizes,
// splits, merges and the free lists follow the 16-bit rules to the byte
// (a block at offset o with size s owns data bytes [4o, 4o + s - 4), which
// never reaches the next block's data at 4(o + s)).
#pragma once

#include <cstddef>
#include <cstdint>

// The largest request the heap grants (the free block of a fresh 64 KB
// segment); anything larger is heap error 81h.
inline constexpr std::size_t zmalloc_max_request = 0xFFF4;

void* zmalloc(std::size_t n);
void* zmalloc_calloc(std::size_t count, std::size_t size);
void* zmalloc_realloc(void* pointer, std::size_t n);
int zmalloc_free(void* pointer);
unsigned zm_size(void* pointer);

// Takes the first "-__" or "-_" out of the arguments (zlmjoin knows only
// "-_") and installs the error hook; call first thing in main.
void zmalloc_args(int& argc, char** argv);

// The full consistency check of every segment; true when it passes (a
// failure is reported through the error hook).
bool zmalloc_check();

// Error record of the last heap error.
struct zmalloc_error {
    int code = 0;
    std::uint16_t context[5] = {};
};
const zmalloc_error& zmalloc_last_error();

// Error hooks: the report (default) ends the program after a key; the
// quiet hook of "-__" ends it with 250. Tests install their own.
using zmalloc_hook = void (*)(const zmalloc_error&);
void zmalloc_set_hook(zmalloc_hook hook);
void zmalloc_report_hook(const zmalloc_error& e);
void zmalloc_quiet_hook(const zmalloc_error& e);
void zmalloc_set_checks(bool on);

// Inspection and crafted corruption, for tests: the 16-bit header image of
// the segment holding a pointer, the pointer's block offset, and the
// segments of the chain.
struct zmalloc_where {
    std::uint16_t segment = 0;  // handle ("paragraph address")
    std::uint16_t offset = 0;   // offset of the block header
    unsigned char* image = nullptr; // the segment's header image
};
bool zmalloc_locate(const void* pointer, zmalloc_where& where);
std::uint16_t zmalloc_chain_head();
unsigned char* zmalloc_segment_image(std::uint16_t segment);
void zmalloc_reset(); // gives every segment back (tests)
