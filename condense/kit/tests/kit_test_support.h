// Helpers of the kit's tests: covers written as row texts, and a fatal
// route that records what the kit reported before it unwinds.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/unwind.h"
#include "condense/kit/cover.h"

// While alive, the kit's fatal call-back records the number and the text
// and throws main_unwind; the kit's default hooks come back afterwards.
class fatal_capture {
public:
    fatal_capture() {
        kit_hooks h = kit_default_hooks();
        h.fatal = record;
        kit_set_hooks(h);
        number() = 0;
        text().clear();
    }
    ~fatal_capture() { kit_set_hooks(kit_default_hooks()); }
    fatal_capture(const fatal_capture&) = delete;
    fatal_capture& operator=(const fatal_capture&) = delete;

    static int& number() {
        static int n = 0;
        return n;
    }
    static std::string& text() {
        static std::string t;
        return t;
    }

private:
    static void record(int n, const std::string& t) {
        number() = n;
        text() = t;
        throw main_unwind{};
    }
};

// A cube from a row text: one of "?01-" per input (field 0 to 3), a
// blank, then one of "01" per output part.
inline void cube_from_text(const cube_desc& d, set_word* cube, const std::string& row) {
    set_clear(cube, d.words);
    ASSERT_EQ(row.size(), static_cast<std::size_t>(d.inputs + 1 + d.outputs)) << row;
    for (int k = 0; k < d.inputs; ++k) {
        const auto field = std::string("?01-").find(row[static_cast<std::size_t>(k)]);
        ASSERT_NE(field, std::string::npos) << row;
        cube_set_var(cube, k, static_cast<int>(field));
    }
    for (int j = 0; j < d.outputs; ++j)
        cube_set_output(d, cube, j, row[static_cast<std::size_t>(d.inputs + 1 + j)] == '1');
}

inline cover_ptr cover_of(const cube_desc& d, const std::vector<std::string>& rows) {
    cover_ptr c = cover_new(d, 4);
    for (const std::string& row : rows) cube_from_text(d, cover_add_empty(*c), row);
    return c;
}

inline std::vector<std::string> rows_of(const cube_desc& d, const cover& c) {
    std::vector<std::string> rows;
    for (int i = 0; i < c.count; ++i) rows.push_back(cube_text(d, cover_cube(c, i)));
    return rows;
}

// A stream over a text, closed at the end.
struct text_stream {
    explicit text_stream(const std::string& text) : data(text) { file = fmemopen(data.data(), data.size(), "r"); }
    ~text_stream() {
        if (file) std::fclose(file);
    }
    text_stream(const text_stream&) = delete;
    text_stream& operator=(const text_stream&) = delete;
    std::string data;
    std::FILE* file = nullptr;
};
