// The text screen of the window kit: a logical PC screen of 25 rows by 80
// columns of cells (PC character, attribute byte), rows and columns from 0,
// drawn through ncurses on a terminal or kept by the headless backend in
// tests. Everything the kit shows ends up here: windows are composed over
// the base layer, which the console writes into directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tw {

inline constexpr int screen_rows = 25;
inline constexpr int screen_cols = 80;

// One cell of the PC text screen. The attribute byte is the PC one: bits
// 0-3 foreground (bit 3 bright), bits 4-6 background, bit 7 blink.
struct cell {
    unsigned char ch = ' ';
    unsigned char attr = 0x07;
    bool operator==(const cell&) const = default;
};

// Common attributes.
inline constexpr int attr_normal = 0x07;   // light grey on black
inline constexpr int attr_reverse = 0x70;  // black on light grey
inline constexpr int attr_bright = 0x0F;   // white on black

// The Unicode code point that a PC character (code page 437) stands for.
char32_t pc_to_unicode(unsigned char ch);
// The same as UTF-8 text.
std::string pc_to_utf8(unsigned char ch);
// A plain ASCII stand-in for a PC character (box characters as + - |),
// for terminals without UTF-8 or line drawing.
char pc_to_ascii(unsigned char ch);

// Kit settings; they may be changed at any time.
struct settings_t {
    bool bell = true;               // false: bell() rings nothing
    bool colour = true;             // false: attributes drawn as reverse and bold only
    bool immediate_refresh = false; // fm_upd refreshes its window at the end
    bool letter_select = false;     // menu2: a letter key selects the row it starts
    bool insert_mode = false;       // line editor starts in insert mode (Ins toggles)
};
settings_t& settings();

// Starting and ending the kit on the terminal. start() checks that
// standard input and output are a terminal of at least 80x25; otherwise it
// draws nothing, writes a message naming the sizes needed and found on
// standard error and ends the process with exit code 1. It installs the
// handlers that restore the terminal on every way out (normal end, exit,
// an uncaught exception, SIGINT, SIGTERM, SIGHUP, SIGQUIT and the crash
// signals; a signal then ends the program by that same signal).
// Raw mode: Ctrl-C is the key 3, not a signal.
void start();
// Restores the terminal; the kit may be started again afterwards.
void end();
// True between start() (or a headless session) and end().
bool started();
// True when the kit runs on the headless backend.
bool headless_mode();

// Draws what changed since the last refresh. Key reads refresh by
// themselves; call it before a long computation to show its state.
void refresh();
// Draws everything again (after the terminal was disturbed).
void redraw();

// Rings the bell when settings().bell is on.
void bell();

// The hardware cursor, in screen coordinates.
void cursor_at(int row, int col);
void cursor_show(bool visible);
int cursor_row();
int cursor_col();
bool cursor_visible();

// The base layer, under all windows. Writes are clipped to the screen.
void screen_clear(int attr = attr_normal);
void screen_put(int row, int col, std::string_view text, int attr = attr_normal);
void screen_put_cell(int row, int col, cell c);
cell screen_base_cell(int row, int col);
// What the screen shows at a place: the base layer with every shown
// window over it.
cell screen_cell(int row, int col);

// Scrolls the rows first..last of the base layer up by one; the new last
// row is blank in the attribute.
void screen_scroll_up(int first, int last, int attr = attr_normal);

// Leaving the terminal to another program. suspend() gives the terminal
// back in the modes it had before start() (the screen's contents are kept
// by the kit); resume() takes it again and draws everything.
void suspend();
void resume();
// suspend() for the life of the object.
class suspended {
public:
    suspended() { suspend(); }
    ~suspended() { resume(); }
    suspended(const suspended&) = delete;
    suspended& operator=(const suspended&) = delete;
};
// Runs a call that replaces the running image (an execv through
// platform/): the terminal is given back first; when the call returns
// (the replacement failed) the terminal is taken again and redrawn.
void exec_guard(const std::function<void()>& replace_image);
// Runs a child and waits for it (through platform/) with the terminal
// given back meanwhile; returns what the call returns.
int child_guard(const std::function<int()>& run_child);

} // namespace tw
