// File services of the host, in the shape the DOS-era programs expect:
// case-blind lookup of inputs, DOS wildcards, rename that refuses an
// existing target, free disk space.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct file_closer {
    void operator()(std::FILE* f) const;
};
// An open stream that closes itself; release() it to close by hand and
// check the result of fclose.
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// A path from a DOS-era source with every '\' read as '/'.
std::string os_dos_path(std::string_view path);

// The path an input of this name is found under: the name itself when it
// exists, else the unique case-blind match of each path component; the
// name unchanged when there is none (so that an open then fails).
std::string os_find_input(const std::string& name);

// Opens an input for reading (mode "r" or "rb"), through os_find_input.
// A folder is no input: it cannot be opened (errno EISDIR).
file_ptr os_open_input(const std::string& name, const char* mode = "r");

// Creates or truncates an output with exactly the given name.
file_ptr os_create(const std::string& name, const char* mode = "w");

// Creates a new file of exactly the given name for writing: whatever
// stands there (a file, a symbolic or hard link) is removed first, and the
// new file is made with O_EXCL and O_NOFOLLOW, so that nothing is ever
// written through a link found there. A folder of that name is left alone
// and the call fails.
file_ptr os_create_fresh(const std::string& name, const char* mode = "w");

// Reads a whole stream into text, at most limit bytes of it; false when
// the stream holds more (an installation file that large is none, and an
// endless device never ends).
bool os_read_all(std::FILE* f, std::size_t limit, std::string& text);

// Closes a stream and reports whether the close (and the flush) worked.
bool os_close(file_ptr& f);

bool os_exists(const std::string& name);          // through os_find_input
bool os_remove(const std::string& name);          // true when deleted
// Renames; with refuse_existing a target that exists is left alone and
// the call fails.
bool os_rename(const std::string& from, const std::string& to, bool refuse_existing);

// True when both names exist and denote the same file (device and inode).
bool os_same_file(const std::string& a, const std::string& b);

// Free bytes on the file system that holds the directory.
std::uint64_t os_free_space(const std::string& directory);

// DOS wildcard match, blind to case: '*' any run of characters, '?' one.
bool os_wild_match(std::string_view pattern, std::string_view name);

// The names of the regular files of a directory that match a DOS
// wildcard pattern, blind to case, sorted by name. The pattern may hold a
// directory part; the names returned carry it as given.
std::vector<std::string> os_find_files(const std::string& pattern);
