// The online help: the index LOOKUP.HLP (8 bytes per topic: a 4-byte base
// name of a page file and the 32-bit little-endian offset of the topic's
// first page in it) and the page files "<base>.dbf" beside it, and the
// page viewer's logic (pages, links, marks, history). Drawing and keys
// reach the screen through the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct help_link {
    int row = 0;   // page line, from 1
    int topic = 0;
};

struct help_page {
    std::vector<help_link> links;
    int page_count = 0;
    int pgup_row = -1; // line (from 1) of the "...PgUp for Previous" mark; negative: none
    int pgdn_row = -1;
    std::vector<std::string> lines;
    std::size_t size = 0; // bytes of the page in its file
};

// Reads a page at offset; false when it lies outside the format (more than
// 12 links, more than 21 lines, a line longer than 79) or past the end.
bool help_parse_page(std::string_view bytes, std::size_t offset, help_page& page);

// One index entry; false for a topic outside 1 to 4095 or past the index.
bool help_index_entry(std::string_view index, int topic, std::string& base, std::uint32_t& offset);

inline constexpr int help_history_max = 49;
inline constexpr const char* help_pgup_mark = "...PgUp for Previous";
inline constexpr const char* help_pgdn_mark = "PgDn for More...";

// Key codes the viewer knows (DOS codes, extended keys negative).
enum : int { hk_enter = 13, hk_esc = 27, hk_up = -72, hk_down = -80, hk_pgup = -73, hk_pgdn = -81,
             hk_f10 = -68 };

// Where the viewer's cursor stands: a link index, or one of the marks.
inline constexpr int help_on_pgup = -1;
inline constexpr int help_on_pgdn = -2;

struct help_cell_run {
    int row = 0, col = 0;
    std::string text;
    int attr = 0;
};

class help_viewer {
public:
    // show(message number, wait mode) shows a message; beep() beeps when
    // the bell is on.
    help_viewer(std::string index_path, std::string doc_dir, std::function<void(int, int)> show,
                std::function<void()> beep);

    bool index_open() const { return index_ok_; }
    // Loads the topic's first page; false when it cannot (the viewer then
    // does not start).
    bool start(int topic);
    // One key; false when the viewer ends.
    bool key(int code);
    // What the window shows: the page lines and the marks, with attributes.
    std::vector<help_cell_run> draw() const;

    int topic() const { return topic_; }
    int page_number() const { return page_no_; }
    int cursor() const { return cursor_; }
    std::size_t history_size() const { return history_.size(); }
    const help_page& page() const { return page_; }

private:
    struct entry {
        int topic, page;
        std::size_t offset;
        int link;
    };
    bool load(int topic, int mode, std::size_t offset);
    bool push();
    void page_down();
    void page_up();
    bool escape();
    void default_cursor();

    std::string index_path_, doc_dir_;
    std::string index_;
    bool index_ok_ = false;
    std::function<void(int, int)> show_;
    std::function<void()> beep_;
    std::string file_base_ = "    ";
    std::string file_bytes_;
    help_page page_;
    int topic_ = 0, page_no_ = 1, cursor_ = 0;
    std::size_t offset_ = 0;
    std::vector<entry> history_;
};
