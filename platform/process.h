// Services of the running process: its own executable and environment,
// replacing the running program, running a program as a child and waiting
// for it, the current directory, and new files created only when no file
// of that name exists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

// The full path of the running executable as the kernel gives it (not
// argv[0]); empty when it cannot be had.
std::string os_self_path();

// The value of an environment variable; nothing when it is unset.
std::optional<std::string> os_env(const char* name);

// Sets or removes an environment variable (tests point KAVRIN elsewhere).
void os_set_env(const char* name, const std::string& value);
void os_unset_env(const char* name);

// Creates a file that did not exist before (never opening an existing
// file or following a link); null when that fails.
file_ptr os_create_new(const std::string& name, const char* mode = "wb");

// The size of a regular file in bytes, or -1.
long long os_file_size(const std::string& name);

// Replaces the running image with the program at `path`, in the same
// process, with the given argument vector (args[0] stands in the
// program-name slot) and the current environment. Returns -1 only when the
// program could not be started.
int os_exec_replace(const std::string& path, const std::vector<std::string>& args);

// The same, but a program name without '/' is looked up along PATH (a '\'
// in the name is read as '/').
int os_exec_search(const std::string& program, const std::vector<std::string>& args);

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
