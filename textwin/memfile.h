// Memory files: a text file read whole into rows of a fixed width, or
// rows built in memory; the source of pick lists, help texts and the
// one-column list viewer.
//
// Reading rules: a line ends at a line feed (a carriage return before it
// is dropped); a Ctrl-Z ends the file; tabs become blanks up to the next
// multiple of 8 columns; a longer line is cut to the width and the rest of
// it skipped. A file of more rows than allowed fails to load (or, with
// overflow::cut, keeps the first ones).
//
// Label lines begin with '*'. The list (or topic) named K is found at the
// first label line whose text begins with K (over the length of K, case
// significant); its items are the lines after it up to the next label
// line or the end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class memfile {
public:
    enum class overflow { fail, cut };
    enum class load_error { none, cannot_open, too_many_rows };

    memfile() = default;
    // Reads a file (opened through platform/ as an input).
    static std::optional<memfile> load(const std::string& path, std::size_t max_rows, std::size_t width,
                                       overflow on_overflow = overflow::fail, load_error* why = nullptr);
    // Reads the same from bytes in memory.
    static std::optional<memfile> parse(std::string_view bytes, std::size_t max_rows, std::size_t width,
                                        overflow on_overflow = overflow::fail, load_error* why = nullptr);
    // Rows built in memory; each is cut to the width (0: the longest row).
    static memfile from_rows(std::vector<std::string> rows, std::size_t width = 0);

    const std::vector<std::string>& rows() const { return rows_; }
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const std::string& row(std::size_t i) const { return rows_.at(i); }
    std::size_t width() const { return width_; }

    // The row index of the label line of K, if there is one.
    std::optional<std::size_t> find_label(std::string_view key) const;
    // The items of the list or topic K: empty when it is missing or empty.
    std::vector<std::string> items(std::string_view key) const;
    bool has_items(std::string_view key) const { return !items(key).empty(); }

private:
    std::vector<std::string> rows_;
    std::size_t width_ = 0;
};

} // namespace tw
