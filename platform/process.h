// Processes and directories: replacing the running program, running a
// program as a child and waiting for it, the current directory.
#pragma once

#include <string>
#include <vector>

// Replaces the running image with the program at path, in the same
// process, with the given argument vector (argv[0] included) and the
// current environment. Returns only when the program could not be
// started.
void os_exec_replace(const std::string& path, const std::vector<std::string>& args);

// Runs a program as a child (looked up on PATH when the name has no '/'),
// with the given argument vector, and waits for it. Never through a
// shell. Returns the child's exit status, or -1 when it could not be run.
int os_run_wait(const std::vector<std::string>& args);

// The current directory (empty when it cannot be read).
std::string os_current_dir();
// Makes a directory current; false when it cannot be entered.
bool os_change_dir(const std::string& dir);

bool os_is_dir(const std::string& path);
bool os_is_file(const std::string& path);
// The absolute form of an existing path (symbolic links resolved); the
// path unchanged when it cannot be resolved.
std::string os_full_path(const std::string& path);
