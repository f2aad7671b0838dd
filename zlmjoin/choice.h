// Choice tables (a key and a text per entry) and the device list read
// from parse.msg's "# KVLS" section.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct choice_entry {
    std::int16_t key = 0;
    std::string text;
    bool has_text = false;
};

struct choice_table {
    int width = 0;
    std::vector<choice_entry> entries;
};

inline constexpr const char* choice_missing = "choice_get: ERROR: key not found";

// The text of the first entry with the key, or choice_missing.
std::string choice_get(const choice_table& t, int key);
// The same, none when no entry has the key.
std::optional<std::string> choice_find(const choice_table& t, int key);
// The key of the first entry whose text equals text (case-blind); 0 for
// an empty or absent text.
int choice_key(const choice_table& t, std::string_view text);
// Puts the text into the first entry with the key and widens the table;
// nothing for key 0 or an empty text.
void choice_set(choice_table& t, int key, std::string_view text);
// Builds a table from (key, text) pairs in the given order.
choice_table choice_build(const std::vector<std::pair<int, std::string>>& items);
// The table's texts in order (optionally headed by an empty line).
std::vector<std::string> choice_texts(const choice_table& t, bool empty_first);

// The device list.
choice_table& device_table();
// Reads the "# KVLS" section of parse.msg's text into the device table.
void kvlin_text(std::string_view text);
// Reads it from the file; the built-in list when it cannot be opened.
void kvlin(const std::string& path);
void device_builtin();
