// Identity of an output with another file of a run. An output is created
// under its exact name, so its identity is that of the exact name; the file
// it is compared with is found as inputs are (case-blind where needed).
#pragma once

#include <string>

// True when the output name exists and is the same file (device and inode)
// as the other name.
bool os_output_is(const std::string& output, const std::string& other);
