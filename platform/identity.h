// File identity of open streams (device and inode), and outputs opened so
// that they can be compared with the inputs before anything in them is
// lost.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/files.h"

struct file_identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const file_identity&, const file_identity&) = default;
};

// The identity of the file behind an open stream; none when it cannot be
// had.
std::optional<file_identity> os_identity(std::FILE* f);

// True when the open stream is a directory (which opens for reading on
// POSIX but is no file to read).
bool os_is_folder(std::FILE* f);

// Opens an output of exactly the given name for writing, creating it when
// it is absent but leaving an existing file's contents alone, so that its
// identity can be checked first; os_truncate_output then empties it.
file_ptr os_open_output_unchanged(const std::string& name);

// Empties a regular file opened by os_open_output_unchanged; other kinds
// (devices, pipes) are left as they are. False when that fails.
bool os_truncate_output(std::FILE* f);
