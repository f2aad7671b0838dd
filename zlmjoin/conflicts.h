// Conflicts between the input pins and the output pins, and renaming.
#pragma once

#include <string>

#include "zlmjoin/state.h"

// The comparison bits of an output and an input pin, on the values as read.
int pin_compare_bits(const item* out, const item* in);
// The conflict kind of an input and an output pin by their storages.
int conflict_kind(const item* in, const item* out);
// Brings the conflict list up to date; m1_pins_nodes follows it.
void detect_conflicts(zj_state& s);
// The initial substitution of a conflict's input pin (pending changes).
void conflict_init(item* conflict);
// A new name from the template and the old name (at most 14 characters),
// "ERROR" for an empty old name; each call takes the next number.
std::string make_new_name(zj_state& s, const std::string& templ, const std::string& old);
// Gives the input pin a pending new name that no pin of either list has;
// false (and no new name) when 999 candidates are all taken.
bool rename_unique(zj_state& s, item* in);
