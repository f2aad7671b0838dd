// Replacing the running program by another, as DOS overlaid one program
// with the next: the same process, the environment inherited.
#pragma once

#include <string>
#include <vector>

// Replaces the process image by `program` (looked up along PATH when it
// holds no '/') with the argument vector `args`; args[0] stands in the
// program-name slot. Returns only when the program cannot be started,
// with -1.
int os_exec_replace(const std::string& program, const std::vector<std::string>& args);
