// Memory files: text read whole into rows of a fixed width.
#include "textwin/memfile.h"

#include "platform/files.h"

#include <cstdio>

namespace tw {

std::optional<memfile> memfile::parse(std::string_view bytes, std::size_t max_rows, std::size_t width,
                                      overflow on_overflow, load_error* why) {
    if (why) *why = load_error::none;
    memfile m;
    m.width_ = width;
    std::string line;
    // Decides whether text after the last line feed makes a row: "a\n" gives one row, "a\nb" two.
    bool in_line = false;  // characters (or a cut) seen since the last line end
    auto end_line = [&]() -> bool {
        // A full table refuses the line and keeps the rows it has, which is what overflow::cut
        // returns.
        if (m.rows_.size() >= max_rows) return false;
        m.rows_.push_back(line);
        line.clear();
        in_line = false;
        return true;
    };
    std::size_t column = 0;  // column of the next character, tabs expanded
    bool overflowed = false;
    for (std::size_t i = 0; i < bytes.size() && !overflowed; ++i) {
        char c = bytes[i];
        if (c == '\x1A') break;
        if (c == '\n') {
            if (!end_line()) overflowed = true;
            column = 0;
            continue;
        }
        in_line = true;
        if (c == '\t') {
            // The next stop is strictly ahead: column 3 goes to 8, column 8 to 16.
            std::size_t next = (column / 8 + 1) * 8;
            while (column < next) {
                // The column goes on counting past the width while the row stops growing, so cut
                // text needs no special case.
                if (line.size() < width) line += ' ';
                ++column;
            }
            continue;
        }
        // Only a carriage return directly before a line feed is dropped; elsewhere it is kept as a
        // character.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (line.size() < width) line += c;
        ++column;
    }
    // A last line without a line feed, or one cut off by Ctrl-Z, still needs a free row and can
    // overflow.
    if (!overflowed && in_line && !end_line()) overflowed = true;
    if (overflowed) {
        if (on_overflow == overflow::fail) {
            if (why) *why = load_error::too_many_rows;
            return std::nullopt;
        }
    }
    return m;
}

std::optional<memfile> memfile::load(const std::string& path, std::size_t max_rows, std::size_t width,
                                     overflow on_overflow, load_error* why) {
    file_ptr f = os_open_input(path, "rb");
    if (!f) {
        if (why) *why = load_error::cannot_open;
        return std::nullopt;
    }
    std::string bytes;
    char buf[4096];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.append(buf, got);
    // A read error partway discards what was read and reports cannot_open, so a partial text is
    // not taken for the whole file.
    if (std::ferror(f.get())) {
        if (why) *why = load_error::cannot_open;
        return std::nullopt;
    }
    return parse(bytes, max_rows, width, on_overflow, why);
}

memfile memfile::from_rows(std::vector<std::string> rows, std::size_t width) {
    memfile m;
    // The longest row sets the width, so nothing is cut then: rows of 2 and 4 characters give
    // width 4.
    if (width == 0)
        for (const auto& r : rows) width = std::max(width, r.size());
    for (auto& r : rows)
        if (r.size() > width) r.resize(width);
    m.rows_ = std::move(rows);
    m.width_ = width;
    return m;
}

// The comparison starts at the asterisk, so the key must include it: "*AB" finds "*ABC", "AB"
// finds nothing. With several matches the first row wins.
std::optional<std::size_t> memfile::find_label(std::string_view key) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const std::string& r = rows_[i];
        if (!r.empty() && r[0] == '*' && r.size() >= key.size() && r.compare(0, key.size(), key) == 0) return i;
    }
    return std::nullopt;
}

std::vector<std::string> memfile::items(std::string_view key) const {
    std::vector<std::string> out;
    auto at = find_label(key);
    if (!at) return out;
    // Empty rows count as items; only a row starting with an asterisk ends the list.
    for (std::size_t i = *at + 1; i < rows_.size() && (rows_[i].empty() || rows_[i][0] != '*'); ++i)
        out.push_back(rows_[i]);
    return out;
}

} // namespace tw
