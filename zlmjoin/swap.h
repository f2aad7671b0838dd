// The swap file ZLMJOIN.SWP: the whole state of one process of a merge
// chain, written before the hand-over to the parser and read back by the
// next process.
#pragma once

#include <string>
#include <string_view>

#include "zlmjoin/state.h"

// A swap file whose item lines cannot be rebuilt (a pin reference naming
// no output pin, an equation mark before any pin reference).
struct swap_damaged {
    std::string what;
};

// The swap file's text for a state.
std::string swap_text(zj_state& s);
// 0 written, 1 the file could not be written (written beside its name and
// renamed into place, so a failure leaves no partial file).
int write_swap(zj_state& s, const std::string& path);
// Reads a swap file's text into the state; throws swap_damaged.
void read_swap_text(zj_state& s, std::string_view text);
// Reads the swap file at path; false when it cannot be opened.
bool read_swap(zj_state& s, const std::string& path);
// Interprets one line (without its line end).
void swap_line(zj_state& s, std::string_view line);
