// Menus: a bar with pull-downs, driven by mn_proc through the menu key
// table; and menu2, the one-column list of a memory file in a window.
#pragma once

#include "textwin/keys.h"
#include "textwin/keytable.h"
#include "textwin/window.h"

#include <functional>
#include <string>
#include <vector>

namespace tw {

class memfile;
struct menu;

// Exit codes of the menu key handlers.
inline constexpr int mexit_moved = 0;    // the cursor moved within the menu
inline constexpr int mexit_stay = 5;     // nothing changed
inline constexpr int mexit_opened = 10;  // a pull-down was opened and is current
inline constexpr int mexit_leave = 11;   // leave the menu
inline constexpr int mexit_redraw = 12;  // the menu changed: draw it again

// Results of a menu action: 0 leaves the menu as it is; -1 closes the
// open pull-downs and goes on at the menu reached; -2 closes them and
// leaves the menu; n >= 1 closes up to n pull-downs; -999 a failure.
inline constexpr int maction_stay = 0;
inline constexpr int maction_close_all = -1;
inline constexpr int maction_leave = -2;
inline constexpr int maction_failed = -999;

struct menu_item {
    int row = 0, col = 0;         // place in the menu window's interior
    std::string text;             // as drawn (padded by the caller)
    std::string prompt;           // on the status line while current; a leading
                                  // number is the hot-key position in text (from 0)
    std::string help;             // help reference (current_help())
    std::function<int()> action;  // run by kmsel
    menu* pulldown = nullptr;     // opened by kmsel instead
};

struct menu {
    window* win = nullptr;
    std::vector<menu_item> items;
    bool bar = false;           // a horizontal bar: Left and Right move on it
    bool hotkeys = false;       // pull-down: hot-key marks and the letter handler
    bool leave_on_esc = false;  // bar: Esc on it (or in a pull-down right under it) leaves
    bool opens_itself = false;  // pull-down: opened at once when its bar title is the first item
    bool no_redraw = false;     // exit code 12 does not draw the menu again
    int attr = attr_normal;     // items
    int high_attr = attr_reverse;  // the current item
    int hot_attr = 0x06;           // hot-key marks
    int current = 0;
};

// The hot-key character of an item: text[n] for a prompt beginning with
// the number n, else the first character (0 when the text is too short).
char menu_hotkey(const menu_item& item);

// The state the menu key handlers work on: the open menus, the bar (or
// the menu mn_proc was given) first, the current one last.
struct menu_run {
    std::vector<menu*> open;
    menu& current() { return *open.back(); }
    menu_item& item() { return current().items.at(static_cast<std::size_t>(current().current)); }
    menu* parent() { return open.size() > 1 ? open[open.size() - 2] : nullptr; }
};
// The run under way (nullptr outside mn_proc).
menu_run* current_menu_run();

using menu_key = std::function<int(menu_run&, int key)>;
key_table<menu_key>& menu_keys();
// Binds the default menu keys again: F1 kmnone, Left kmleft, Right
// kmright, Up kdup, Down kddn, Enter kmsel, Esc kmesc, Home kmfirst, End
// kmlast, every other key kmletter.
void reset_menu_keys();

int kmsel(menu_run&, int);
int kmesc(menu_run&, int);
int kmleft(menu_run&, int);
int kmright(menu_run&, int);
int kdup(menu_run&, int);
int kddn(menu_run&, int);
int kmfirst(menu_run&, int);
int kmlast(menu_run&, int);
int kmletter(menu_run&, int);   // the letter-key handler
int kmnone(menu_run&, int);     // does nothing (mexit_stay)

// The menu driver. Checks the first item (out of range: kit error 64,
// result -1); saves the kit state and restores it on leaving; shows the
// menu and runs keys until a handler gives mexit_leave. Returns 1.
int mn_proc(int first_item, menu& m);
// Draws a menu's items (hot-key marks in pull-downs); 0 or a kit error.
int fm_upd(menu& m);

// One-column list of a memory file's rows in a window, `width`
// characters of each row, the cursor on row `first_row` (from 1).
// Arrows, PgUp, PgDn, Home and End move; Enter returns the row (from 1),
// Esc 0; with settings().letter_select a letter key returns the first row
// starting with it (case-blind), else it beeps.
int menu2(const memfile& rows, int width, window& w, int first_row = 1);

} // namespace tw
