/*
 * Keeps lists of keys with texts and searches them in either direction, the first match winning.
 * One shared table holds the devices. It is filled from a counted section of a text file and
 * sorted by text, or from two fixed entries when the file cannot be read. Each fill replaces the
 * whole table, so pointers to its entries do not outlast it.
 */
#include "zlmjoin/choice.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/text.h"
#include "zlmjoin/model.h"
#include "zlmjoin/textfile.h"

std::optional<std::string> choice_find(const choice_table& t, int key) {
    for (const choice_entry& e : t.entries)
        if (e.key == key) return e.text;
    return std::nullopt;
}

std::string choice_get(const choice_table& t, int key) {
    if (auto s = choice_find(t, key)) return *s;
    return choice_missing;
}

int choice_key(const choice_table& t, std::string_view text) {
    if (text.empty()) return 0;
    for (const choice_entry& e : t.entries)
        if (e.has_text && equal_blind(e.text, text)) return e.key;
    return 0;
}

// The width never shrinks, even when a shorter text replaces the longest one. Key 0 must do
// nothing, since entries choice_build has yet to fill still carry it.
void choice_set(choice_table& t, int key, std::string_view text) {
    if (key == 0 || text.empty()) return;
    for (choice_entry& e : t.entries) {
        if (e.key != key) continue;
        e.text = std::string(text);
        e.has_text = true;
        t.width = std::max<int>(t.width, static_cast<int>(text.size()));
        return;
    }
}

choice_table choice_build(const std::vector<std::pair<int, std::string>>& items) {
    choice_table t;
    t.entries.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        t.entries[i].key = static_cast<std::int16_t>(items[i].first);
        choice_set(t, items[i].first, items[i].second);
    }
    return t;
}

std::vector<std::string> choice_texts(const choice_table& t, bool empty_first) {
    std::vector<std::string> v;
    if (empty_first) v.emplace_back();
    for (const choice_entry& e : t.entries) v.push_back(e.text);
    return v;
}

choice_table& device_table() {
    static choice_table t;
    return t;
}

void device_builtin() {
    device_table() = choice_build({{221, "VEXA110"}, {222, "VEXA210"}});
    // Set after the build, which would leave 7, the length of both names.
    device_table().width = 11;
}

namespace {

int number16(std::string_view w) {
    std::string s(w);
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    // Text after the digits is ignored, so "12x" gives 12; no digits, or a value beyond 16 bits,
    // gives 0.
    if (errno || end == s.c_str() || v < INT16_MIN || v > INT16_MAX) return 0;
    return static_cast<int>(v);
}

} // namespace

void kvlin_text(std::string_view text) {
    std::vector<std::pair<int, std::string>> items;
    bool in_section = false;
    long remaining = 0;
    for_each_line(text, [&](std::string_view line) {
        // Indented lines do not use up the section's count. An empty line does, and becomes an
        // entry with key 0 and no text.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) return;
        const std::vector<std::string_view> w = split_words(line, 4);
        if (!in_section) {
            if (w.size() >= 3 && w[0] == "#" && equal_blind(w[1], "KVLS")) {
                in_section = true;
                remaining = std::max(0, number16(w[2]));
            }
            return;
        }
        if (remaining <= 0) return;
        items.emplace_back(w.empty() ? 0 : number16(w[0]), w.size() > 1 ? std::string(w[1]) : std::string());
        --remaining;
    });
    // The order ignores case, and equal texts keep their file order.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return lower_text(a.second) < lower_text(b.second);
    });
    device_table() = choice_build(items);
}

void kvlin(const std::string& path) {
    std::string text;
    if (!read_text_file(path, text)) {
        device_builtin();
        return;
    }
    // A readable file without the section leaves the table empty; the built-in list is not used
    // then.
    kvlin_text(text);
}
