// Merging the loaded input into the output design, and the merged design
// writer.
#pragma once

#include <string>

#include "zlmjoin/chain.h"
#include "zlmjoin/state.h"

// The menu action "Merge files"; returns 1.
int merge_input(zj_state& s, zj_ui& ui);
void merge_headers(zj_state& s);
void append_input(zj_state& s);
// The writer's pin order: pins with a number first, numbers ascending,
// then PIN before NODE, then names ascending without regard to case.
bool writer_order(const item* x, const item* y);
// True when a header field holds a character other than a blank.
bool header_fields_present(const zj_header& h);
// Sorts the output pins in place and gives the design source text.
std::string merged_text(zj_state& s);
// 0 written, 1 the file could not be written (nothing is left behind and
// an existing file stays as it was).
int write_merged(zj_state& s, const std::string& path);
