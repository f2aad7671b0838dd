// Services of the running process: its own executable, its environment,
// and new files created only when no file of that name exists.
#pragma once

#include <optional>
#include <string>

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
