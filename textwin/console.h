// The console of a teletype-style program: the base layer written at a
// cursor, rows 0 to 23 scrolling as a terminal, row 24 left alone for a
// status line (rows and columns from 0).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tw::con {

inline constexpr int scroll_last = 23;  // the last row that scrolls

// Blanks the whole screen and puts the cursor at (0, 0).
void clear();
// Cursor place (clipped to the screen) and position.
void locate(int row, int col);
int row();
int col();

// Writes at a place without moving the console cursor (row 24 included).
void write_at(int row, int col, std::string_view text, int attr = 0x07);

// Teletype output at the cursor: printable characters advance it (past
// column 79 to the next line); CR goes to column 0; LF to the next row;
// 8 and 29 move one column left without erasing; 7 rings the bell; moving
// below row 23 scrolls rows 0 to 23 up by one. On row 24 text is written
// but never scrolls. Other control characters show as their PC glyphs.
void print(std::string_view text);
// print() followed by CR LF.
void print_line(std::string_view text);

// A typed line at the cursor: characters echoed, Backspace erases the last
// one, Enter ends it (the cursor then goes to the next line); at most max
// characters. Esc from a closed input ends it as it stands.
std::string read_line(std::size_t max = 78);

} // namespace tw::con
