// Loading a parse tree into the model's input side.
#pragma once

#include <string>

#include "zlmjoin/state.h"

// rdtre's own failure: an equation names a signal that is no input pin
// (or has no signal on its left side). The input side is then emptied.
inline constexpr int rdtre_bad_signal = -1;

// Reads the parse tree into the input pins, items and header values.
// 0 read, else the parse-tree library's failure code or rdtre_bad_signal.
int rdtre(zj_state& s, const std::string& file);

// Converts one equation tree into input items (exposed for the tests).
// False when it names a signal that is no input pin.
bool convert_equation(zj_state& s, const tree_node& eq);
tree_node copy_tree(const struct ptre_node& n);
