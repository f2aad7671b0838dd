// Reading the device databases (KVLPDF.PDF and the files laid out like it,
// TVQPDF.PDF too): white-space separated decimal numbers and words, with a
// line counter that follows the files' line structure, and the device
// index at the head of the file.
//
// Lines are counted by structure, not by the line ends that number reads
// happen to cross: a reader reads the items of one line and then calls
// pdf_scan_end_line, which passes over the rest of the line and counts it.
// A line whose items run over two lines (the cell numbers of 64R32) is
// counted by the reader itself with pdf_scan_count_line.
//
// Every failure (a number expected where the file holds anything else or
// ends, a number that does not fit its width, a count out of range, a line
// number already passed or past the end of the file) counts an error and
// unwinds to the phase recovery point of the reading phase (error_if with
// number 0); the reader turns that into its own status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct pdf_scan {
    std::FILE* file = nullptr; // not owned
    int line = 1;              // the line the reading position is on, by structure
    int pending = -2;          // one character looked at and not yet taken (-2: none)
    bool ended = false;        // end of file (or a Ctrl-Z) reached
    long column = 0;           // characters taken on the current line
};

// The longest line the scanner takes; past it, a read error.
inline constexpr long pdf_line_bound = 1L << 16;

void pdf_scan_start(pdf_scan& scan, std::FILE* file);

// Counts an error and unwinds to the phase recovery point.
[[noreturn]] void pdf_scan_fail();

// The next number, 32-bit or 16-bit signed.
std::int32_t pdf_scan_long(pdf_scan& scan);
std::int16_t pdf_scan_int(pdf_scan& scan);
// A 16-bit count from 0 to most.
std::int16_t pdf_scan_count(pdf_scan& scan, int most);

// The next word; false (and nothing taken) when the file ends first.
bool pdf_scan_word(pdf_scan& scan, std::string& word);

// Passes over the rest of the current line and counts it.
void pdf_scan_end_line(pdf_scan& scan);
// Counts a line that the items just read have already crossed.
void pdf_scan_count_line(pdf_scan& scan);
// Passes over lines until the given line is the current one; a line
// already passed, or one the file does not reach, is a failure.
void pdf_scan_to_line(pdf_scan& scan, int line);

// One entry of the device index.
struct pdf_index_entry {
    std::int16_t entries = 0;   // N, the number of index entries
    std::string name;           // the entry's device name
    std::int16_t header_line = 0;
    std::int16_t cell_line = 0; // the second section's line
    std::int16_t value_3 = 0;
    std::int16_t value_4 = 0;
};

// True when `name` (as found in the index) is a prefix of `wanted`.
bool pdf_index_prefix(std::string_view name, std::string_view wanted);

// Reads N from line 1 and then the index entries, one line each, until
// the first entry whose name is a prefix of `wanted` (compared as given;
// callers upper-case the name first); reads that entry's four numbers and
// leaves the position on the line after it. False when N entries hold no
// such name. The file ending inside the index, a malformed number and a
// negative N are failures.
bool pdf_index_find(pdf_scan& scan, std::string_view wanted, pdf_index_entry& entry);
