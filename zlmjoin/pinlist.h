// The pin list editor (" PIN/NODE "): the output design's header fields
// and a table of its pins and nodes.
#pragma once

#include <string>
#include <vector>

#include "zlmjoin/chain.h"
#include "zlmjoin/state.h"

struct pin_row {
    item* pin = nullptr;
    bool fresh = false; // an empty row not yet used
    bool keep = false;
};

// The rows' texts of a pin: P/N, Number, Name (polarity mark and name),
// Type, Comment.
std::vector<std::string> pin_row_texts(const item* pin);
// The order of the table's rows by the sort option (1 list, 2 reverse,
// 3 number, kind and name, 4 name).
std::vector<item*> pin_rows_in_order(const zj_state& s);
// Validates a row when one of its fields is left. texts holds the five
// columns and may be changed (a restored name, a number turned to "?").
// 0 accepted; 63, 64, 71 refused; 65 accepted with the number dropped.
int pin_row_check(zj_state& s, pin_row& row, std::vector<std::string>& texts, bool leaving_name);
// The end of the editor: header stored, kept rows settled, the others'
// pins removed, conflicts detected again, flags set.
void pin_list_finish(zj_state& s, std::vector<pin_row>& rows, const zj_header& header);

void pin_list_editor(zj_state& s, zj_ui& ui);
