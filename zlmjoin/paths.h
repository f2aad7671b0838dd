// The installation's paths and the working directory.
#pragma once

#include <string>

#include "zlmjoin/state.h"

// base + "/" + name (no '/' added when name is empty or begins with one);
// the full path of that directory when exactly one is found, else ".".
std::string find_dir(const std::string& base, const std::string& name);
// The name itself when it names a file; else directory + "/" + name when
// that is a file (its full path); else the bare name.
std::string find_file(const std::string& directory, const std::string& name);
// directory + "/" + name, the '/' left out when the directory ends with
// one or the name begins with one; the name alone when the two lengths
// plus one reach 144.
std::string join_path(const std::string& directory, const std::string& name);
// 0 done or nothing to do, 3 the directory could not be entered.
int change_dir(const std::string& path);

// Resolves every path of the state from KAVRIN (the current directory
// when it is unset) and the editor option.
void resolve_paths(zj_state& s, const char* kavrin);
