// Text files as the merger reads and writes them: LF or CR LF line ends,
// a final Ctrl-Z ends the file; outputs are written beside their names and
// renamed into place.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The whole file (opened through the case-blind lookup); false when it
// cannot be opened or read.
bool read_text_file(const std::string& path, std::string& text);
// The bytes of a file, unchanged.
bool read_binary_file(const std::string& path, std::string& bytes);
// Calls fn for each line without its line end; a Ctrl-Z ends the text.
void for_each_line(std::string_view text, const std::function<void(std::string_view)>& fn);
// The first `max` words of a line, separated by blanks and tabs.
std::vector<std::string_view> split_words(std::string_view line, std::size_t max);
// Writes the text beside path and renames it into place, checking every
// write and the close; false (and no file left behind) on any failure.
bool write_text_beside(const std::string& path, const std::string& text);
