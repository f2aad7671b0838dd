// The command line: the option scan and the usage text.
#pragma once

#include <string>
#include <vector>

#include "zlmjoin/state.h"

// Scans the arguments after the program name into the options. False
// when the scan met an unknown letter, a value that would begin with '-'
// or an empty -e value (the caller then prints the usage text).
bool scan_options(const std::vector<std::string>& args, zj_options& opt);

// The usage text, byte for byte.
std::string usage_text();
