// The teletype console over the base layer.
#include "textwin/console.h"

#include "textwin/keys.h"
#include "textwin/kit.h"

#include <algorithm>

namespace tw::con {

namespace {
// col may equal screen_cols after a full line: the wrap is still pending then, and the cursor is
// shown one column to the left.
struct console_state {
    int row = 0, col = 0;
};
console_state& st() {
    static console_state s;
    return s;
}
void place_cursor() { cursor_at(st().row, st().col); }

void line_feed() {
    auto& s = st();
    if (s.row == screen_rows - 1) return;  // the status row never scrolls
    // Rows above 23 just move down; on 23 the text scrolls and the row stays.
    if (s.row >= scroll_last)
        screen_scroll_up(0, scroll_last);
    else
        ++s.row;
}
} // namespace

void clear() {
    screen_clear();
    st() = console_state{};
    place_cursor();
}

void locate(int row, int col) {
    st().row = std::clamp(row, 0, screen_rows - 1);
    st().col = std::clamp(col, 0, screen_cols - 1);
    place_cursor();
}

int row() { return st().row; }
int col() { return st().col; }

void write_at(int row, int col, std::string_view text, int attr) { screen_put(row, col, text, attr); }

void print(std::string_view text) {
    auto& s = st();
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case 13: s.col = 0; break;
        case 10: line_feed(); break;
        case 7: bell(); break;
        case 8:
        case 29:
            if (s.col > 0) --s.col;
            break;
        default:
            // Wrapping waits for the next character. After 80 characters from column 0, col is 80,
            // and a CR LF then moves down one row without leaving a blank line. On row 24
            // line_feed does nothing, so the text goes on from column 0 of that same row.
            if (s.col >= screen_cols) {
                s.col = 0;
                line_feed();
            }
            screen_put_cell(s.row, s.col, cell{c, attr_normal});
            ++s.col;
            break;
        }
    }
    // A full line leaves the cursor on its last column until the next
    // character wraps it.
    cursor_at(s.row, std::min(s.col, screen_cols - 1));
}

void print_line(std::string_view text) {
    print(text);
    print("\r\n");
}

std::string read_line(std::size_t max) {
    std::string line;
    auto& s = st();
    for (;;) {
        place_cursor();
        int k = get_key();
        if (k == key::enter) break;
        // A closed input is told from a typed Esc by eof_reads; without this exit the loop could
        // wait for an Enter that never comes.
        if (k == key::esc && detail::kit().eof_reads > 0) break;  // input ended
        if (k == key::backspace || k == 127) {
            if (!line.empty()) {
                line.pop_back();
                // After a full line col is 80, so the step back gives 79, where the last character
                // stands.
                if (s.col > 0) --s.col;
                screen_put_cell(s.row, s.col, cell{' ', attr_normal});
            }
            continue;
        }
        // Codes outside 32 to 255 and characters beyond max are dropped without echo, so screen
        // and line stay in step.
        if (k < 32 || k > 255 || line.size() >= max) continue;
        line += static_cast<char>(k);
        // Echoing through print gives typed text the same wrapping and scrolling as output.
        print(std::string(1, static_cast<char>(k)));
    }
    print("\r\n");
    return line;
}

} // namespace tw::con
