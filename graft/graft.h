// graft: splices design source text. The output holds the head of a first
// file (every line before its first section-start line), then a third file
// whole when one is named, then a second file whole. graft reports only
// through its result code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

// Result codes; the shell sees them modulo 256 (255 to 251).
enum graft_code : int {
    graft_done = 0,
    graft_failed = -1,     // a read, a write or a close failed
    graft_no_first = -2,   // the first file cannot be opened
    graft_no_second = -3,  // the second file cannot be opened
    graft_no_output = -4,  // the output cannot be created, or is an input
    graft_no_third = -5,   // a named third file cannot be opened
};

// The open files of one splice. third stays empty when no third name was
// given; failed records a read or write that went wrong while copying.
struct graft_files {
    file_ptr first;
    file_ptr second;
    file_ptr output;
    file_ptr third;
    bool failed = false;
};

// Tab, line feed, carriage return and space; no other character.
bool blank_char(char c);

// True when the first word of the line, after leading blanks, begins with
// STATE, EQUATIONS or SIM, letter case ignored.
bool is_section_start(std::string_view line);

// The output name: the directory part of the first name, then its last
// component up to its first '.', then ".tmp". A '\' is read as '/'.
std::string make_tmp_name(std::string_view first_name);

// Copies the first file line by line up to, not including, its first
// section-start line.
void copy_head(graft_files& files);

// The head of the first file, the third file when open, then the second
// file; then closes all in the order first, output, second, third.
// graft_done, or graft_failed after a read, write or close failure.
int splice(graft_files& files);

// Closes an open file; an absent one is skipped. graft_done, or
// graft_failed when the close (with its last write) fails.
int close_file(file_ptr& f);

// Opens the files in the order first, second, third, output, stopping at
// the first failure with its code, and then runs splice. An absent name
// cannot be opened. Nothing is created or truncated unless every input is
// open and the output is none of them.
int open_all(const std::optional<std::string>& first, const std::optional<std::string>& second,
             const std::optional<std::string>& third);

// The program: graft <first> <second> [<third>].
int graft_run(int argc, char** argv);
