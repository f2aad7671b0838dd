// What handoff needs of the screen and the keyboard: cells of the 80 by
// 25 text screen, the cursor, the bell, keys without waiting, and one wait
// for a key or the port. The program draws through tty_screen below; the
// real terminal and the tests each give a display of their own.
#pragma once

#include <array>
#include <string>
#include <string_view>

inline constexpr int screen_rows = 25;
inline constexpr int screen_cols = 80;
inline constexpr int status_row = 25;
inline constexpr int text_rows = 24;   // rows 1 to 24 scroll

// DOS key codes: a character code, or the negative scan code of an
// extended key.
inline constexpr int key_f1 = -59;
inline constexpr int key_f2 = -60;
inline constexpr int key_f3 = -61;
inline constexpr int key_f4 = -62;
inline constexpr int key_f5 = -63;
inline constexpr int key_f9 = -67;
inline constexpr int key_f10 = -68;
inline constexpr int key_enter = 13;
inline constexpr int key_backspace = 8;

class hand_display {
public:
    virtual ~hand_display() = default;
    // Rows and columns count from 1.
    virtual void put_cell(int row, int col, unsigned char ch) = 0;
    virtual unsigned char get_cell(int row, int col) const = 0;
    virtual void set_cursor(int row, int col) = 0;
    virtual void bell() = 0;
    // Shows what was drawn.
    virtual void refresh() = 0;
    // A key without waiting: 0 when none.
    virtual int read_key() = 0;
    // True when the keyboard has ended for good (no more keys can come).
    virtual bool keys_ended() const = 0;
    // Waits until a key can be read or the descriptor is ready (for
    // reading, or with for_write for writing only), at most timeout_ms
    // (-1: no limit). fd -1 waits for keys alone.
    enum class woke { key, fd, timeout };
    virtual woke wait(int fd, bool for_write, int timeout_ms) = 0;
    // A pause of the program, drawn before it starts.
    virtual void pause_ms(int ms) = 0;
};

// The BIOS text screen as the program prints on it: a cursor, rows 1 to
// 24 that scroll, row 25 left alone.
class tty_screen {
public:
    explicit tty_screen(hand_display& d) : d_(d) {}
    hand_display& display() { return d_; }

    void clear();
    void locate(int row, int col);
    int row() const { return row_; }
    int col() const { return col_; }
    // One byte as the terminal shows it: carriage return ends the line,
    // 29 moves left without erasing, 7 rings, any other byte is one cell.
    void put(unsigned char c);
    void print(std::string_view text);
    // Ends the line: column 1 of the next row, scrolling at row 24.
    void newline();
    // Writes text at a place without moving the cursor or scrolling.
    void write_at(int row, int col, std::string_view text);
    void bell() { d_.bell(); }
    void show();

private:
    void scroll();
    hand_display& d_;
    int row_ = 1;
    int col_ = 1;
};
