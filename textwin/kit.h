// Inside the window kit: its one state struct and the backend interface
// that the terminal and the headless backend implement. Not for programs.
#pragma once

#include "textwin/keys.h"
#include "textwin/screen.h"

#include <array>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tw {
class window;
class form;
struct menu_run;
}

namespace tw::detail {

struct read_result {
    enum kind_t { key, none, eof } kind = none;
    int code = 0;
};

class backend {
public:
    virtual ~backend() = default;
    // Shows the composed screen and the cursor.
    virtual void draw(const std::vector<cell>& cells, int cursor_row, int cursor_col, bool cursor_visible,
                      bool full) = 0;
    // A key within timeout_ms (0: only one already waiting; negative: wait).
    virtual read_result read_key(int timeout_ms) = 0;
    // Waits for a key or the descriptor; a key found is not consumed.
    virtual wait_result wait(int fd, int timeout_ms) = 0;
    virtual void beep() = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
};

std::unique_ptr<backend> make_curses_backend();  // exits 1 when it cannot start

struct kit_t {
    std::unique_ptr<backend> be;
    bool headless = false;
    settings_t set;
    std::vector<cell> base = std::vector<cell>(screen_rows * screen_cols);
    std::vector<window*> stack;
    std::set<window*> alive;
    form* cur_form = nullptr;
    menu_run* cur_menu = nullptr;
    int cur_row = 0, cur_col = 0;
    bool cur_visible = true;
    std::deque<int> pending;  // keys looked at but not taken
    int eof_reads = 0;
    bool full_redraw = true;
    // message and status lines
    std::unique_ptr<window> msg_win, status_win;
    std::string msg_text, status_text;
    // help
    const void* help_file = nullptr;
    std::string help_title = " HELP ";
};

kit_t& kit();
void kit_reset();  // default state (screen, stack, settings, key tables)

// The composed screen: the base layer, the shown windows, the lines.
std::vector<cell> compose();

// A key from the backend, with the end-of-input rule (Esc, and the 100th
// in a row throws).
int next_key_blocking();

// The help reference of the current menu item.
std::string menu_current_help();

} // namespace tw::detail
