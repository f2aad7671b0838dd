// The two conflict dialogs: conflict resolution and binding by hand.
#pragma once

#include <string>

#include "zlmjoin/chain.h"
#include "zlmjoin/state.h"

// A pin's declaration as the information lines show it: kind, number,
// polarity, name, short storage and the PAIR partner.
std::string pin_declaration(const item* pin, int view);
// The change note of an input pin: its declaration as read to its
// effective one (indented by 5 blanks when shorter than 60).
std::string change_note(const item* in);
// A new name: 1 to 14 of A-Z, a-z, '_', '[', ']', 0-9.
bool valid_pin_name(const std::string& name);

// The first state of a conflict's pair of choices (1, 3 or 5).
int conflict_pair(const item* conflict);
// The action texts of a conflict state.
const char* conflict_action(int state);

// Validates a resolution row with the action text and the SUBSTITUTE
// text; 0 accepted (the SUBSTITUTE text may be replaced), else the
// message that refuses it.
int resolve_row(zj_state& s, item* conflict, const std::string& action, std::string& substitute);
// The four information lines of a resolution row.
void resolve_info(zj_state& s, const item* conflict, std::string lines[4]);
// Ends the resolution dialog: binding states become bind records.
// Returns the number of binds made.
int resolve_finish(zj_state& s);

// The dialogs (" CONFLICT RESOLUTION " and " BIND "), run from the
// RESOLUTION menu.
void resolve_screen(zj_state& s, zj_ui& ui);
void bind_screen(zj_state& s, zj_ui& ui);
