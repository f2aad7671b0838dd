/*
 * Keeps a one-based cursor over a grid of character cells and turns bytes into cell writes on the
 * display. Printed text goes through put, which wraps at the right edge and scrolls the text rows,
 * while write_at draws without moving the cursor. The display is refreshed only in show.
 */
#include "handoff/display.h"
#include "handoff/settings.h"

void tty_screen::clear() {
    for (int r = 1; r <= screen_rows; ++r)
        for (int c = 1; c <= screen_cols; ++c) d_.put_cell(r, c, ' ');
    locate(1, 1);
}

void tty_screen::locate(int row, int col) {
    row_ = row < 1 ? 1 : row > screen_rows ? screen_rows : row;
    col_ = col < 1 ? 1 : col > screen_cols ? screen_cols : col;
    d_.set_cursor(row_, col_);
}

void tty_screen::scroll() {
    for (int r = 1; r < text_rows; ++r)
        for (int c = 1; c <= screen_cols; ++c) d_.put_cell(r, c, d_.get_cell(r + 1, c));
    for (int c = 1; c <= screen_cols; ++c) d_.put_cell(text_rows, c, ' ');
}

void tty_screen::newline() {
    if (row_ >= text_rows) {
        // Printing on the status row moves up into the text rows.
        if (row_ == text_rows) scroll();
        row_ = text_rows;
    } else {
        ++row_;
    }
    col_ = 1;
    d_.set_cursor(row_, col_);
}

void tty_screen::put(unsigned char c) {
    switch (c) {
    case ch_cr: newline(); return;
    case ch_left:
        if (col_ > 1) --col_;
        d_.set_cursor(row_, col_);
        return;
    case ch_bell: d_.bell(); return;
    default: break;
    }
    d_.put_cell(row_, col_, c);
    // Filling the last column wraps at once, so a character put there on the last text row also
    // scrolls the screen.
    if (col_ < screen_cols) {
        ++col_;
        d_.set_cursor(row_, col_);
    } else {
        newline();
    }
}

void tty_screen::print(std::string_view text) {
    for (char c : text) put(static_cast<unsigned char>(c));
}

// Text past the right edge is cut, not wrapped.
void tty_screen::write_at(int row, int col, std::string_view text) {
    for (char c : text) {
        if (col > screen_cols) break;
        d_.put_cell(row, col++, static_cast<unsigned char>(c));
    }
}

void tty_screen::show() {
    d_.set_cursor(row_, col_);
    d_.refresh();
}
