// Data-entry forms: fields and text items in a window, read with the form
// key table; scrolling forms (a row template over N rows, H of them
// shown); the line editor; pick lists beside a field; the help window and
// the one-character answer box.
//
// Field values are kept as wide as their picture (fixed characters in
// place, blanks after the text); get() gives them with trailing blanks
// removed, set() pads or cuts.
#pragma once

#include "textwin/keys.h"
#include "textwin/keytable.h"
#include "textwin/window.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class form;
class memfile;

enum class field_type { text, date };

// Field options.
namespace fopt {
// protect: typing refused, values come from lists or hooks; a protected
// field with a pick list is emptied by Del or Backspace, one without stays
// as it is (read only).
inline constexpr unsigned protect = 1;
inline constexpr unsigned skip = 2;         // the cursor never stops on it
inline constexpr unsigned display = 4;      // shown only: never entered, never checked
inline constexpr unsigned no_validate = 8;  // its check is never run
inline constexpr unsigned required = 16;    // an empty value is refused
inline constexpr unsigned menu_item = 32;   // a menu item (the field-exit test passes it)
} // namespace fopt

// A move from one field to another, as the hooks and checks see it.
enum class move {
    none,        // stay (the key did its work in place)
    next, prev,  // Enter, Tab / Shift-Tab (PgDn / PgUp unless rebound)
    up, down,    // the field above or below; in a table the row above or below
    page_up, page_down,     // a table's page
    leave_up, leave_down,   // leave a table upward / downward (Ctrl-Home, Ctrl-End)
    accept,      // F10
    abort,       // Esc
};

enum class check_result { accept, refuse, skip };  // skip counts as accept

// How a form's read ended.
enum class form_end { accepted, aborted, left_up, left_down };

// What a check or hook is given.
struct field_event {
    form& f;
    int field;           // the field (in a table: the column), from 0
    int row;             // a table's row, from 0; 0 in a plain form
    move how;
    int target;          // the field the cursor goes to (-1: it leaves the form)
    int target_row;      // in a table: the row it goes to (-1: it leaves the table)
    std::optional<form_end> end;  // an exit hook may end the form here

    // Values of the form (in a table: of the event's row), trailing blanks
    // removed.
    std::string value(int field) const;
    void set_value(int field, std::string_view v) const;
    // The move goes backward: Shift-Tab (or any previous-field move), or a
    // move to a lower field index that is not a forward move (so wrapping
    // on from the last field, or Up and Down between the rows of a table,
    // are not backward).
    bool backward() const {
        if (how == move::prev) return true;
        if (how == move::next || how == move::down || how == move::page_down || how == move::leave_down ||
            how == move::accept)
            return false;
        return target >= 0 && target < field;
    }
};

using check_fn = std::function<check_result(field_event&)>;
using hook_fn = std::function<void(field_event&)>;

// Where a field's pick list comes from: the items of a list of a memory
// file (label empty: all its rows), else the given items.
struct choices {
    const memfile* file = nullptr;
    std::string label;
    std::vector<std::string> items;
    bool present() const { return file != nullptr || !items.empty(); }
};

struct field {
    int row = 0, col = 0;      // prompt place in the window's interior
    std::string prompt;
    int value_col = 0;         // the value stands on the prompt's row from here
    std::string picture;       // 'X' any, '!' upper case, '9' digit, 'A' letter, others fixed
    field_type type = field_type::text;
    std::string status;        // shown on the status line while the field is current
    std::string help;          // help reference: "*TOPIC", a text, or a program's key
    unsigned options = 0;      // fopt::
    check_fn check;            // run when the field is left (and for F10)
    hook_fn on_entry, on_exit;
    choices list;
    int prompt_attr = -1, value_attr = -1;  // -1: the form's
    std::string value;         // a plain form's value, as wide as the picture

    std::size_t width() const { return picture.size(); }
    bool has(unsigned opt) const { return (options & opt) != 0; }
};

// A text item of a form or a box; col -1 centres it in the window.
struct text_item {
    int row = 0, col = 0;
    std::string text;
    int attr = -1;
};

class form {
public:
    // A plain form in a window (a form without window is kit error 71).
    explicit form(window* w);
    // A scrolling form: the fields are the row template, repeated over
    // `rows` rows of which `shown` are drawn (row r of the template at
    // interior row field.row + (r - top) * row height).
    form(window* w, int rows, int shown);
    form(const form&) = delete;
    form& operator=(const form&) = delete;

    window* win;
    std::vector<field> fields;
    std::vector<text_item> texts;

    // Settings.
    bool exit_past_last = false;  // moving on from the last field: true accepts, false wraps
    std::string help_topic;       // F1 inside the help window shows this topic ("*DATA HELP")
    check_fn exit_test;           // the field-exit test; empty: default_exit_test
    hook_fn row_entry, row_exit;  // a table's row hooks (field = the column)
    // A table's pick lists row by row: when set and it gives items for the
    // current row and column, choose() offers those instead of the field's.
    std::function<std::vector<std::string>(int row, int field)> row_choices;
    int text_attr = -1;           // text items; -1: the window's
    int prompt_attr = -1;         // prompts; -1: the window's
    int value_attr = attr_reverse;
    int active_attr = 0x1F;       // the current field's value

    bool table() const { return rows_ > 0; }
    int rows() const { return rows_; }
    int shown() const { return shown_; }
    int row_height() const;

    // Values (trailing blanks removed) and their setting (padded, cut).
    std::string get(int field) const;             // plain form; table: current row
    std::string get(int row, int field) const;
    void set(int field, std::string_view v);      // plain form; table: current row
    void set(int row, int field, std::string_view v);
    const std::string& raw(int row, int field) const;  // as wide as the picture

    // Cursor: current field (column) and, in a table, row and top row.
    int current() const { return current_; }
    int current_row() const { return row_; }
    int top_row() const { return top_; }
    // Sets where the next read() starts.
    void go(int field, int row = -1);

    // Reads the form from the current place, keeping its values, until it
    // ends; returns the ending. A date field of a plain form that is blank
    // when the read starts gets today's date. Entry hooks run on arrival, checks and exit
    // hooks on leaving a field (not for F10 and Esc; F10 runs every check
    // and, when one refuses, puts the cursor on the first failing field).
    form_end read();
    // The last key read() took.
    int last_key() const { return last_key_; }
    // Ends the read under way (from a hook or key handler) with an ending.
    void end_with(form_end how);

    // The line editor's place in the current value (an index into the
    // picture) and insert mode.
    std::size_t edit_pos = 0;
    bool insert = false;

    // Internal: the move machinery of read(); public for the key handlers.
    bool move_to(move how);
    void draw_field(int row, int field, bool active);
    std::optional<form_end> pending_end;

private:
    void ensure_cells();
    int rows_ = 0, shown_ = 0;
    int current_ = 0, row_ = 0, top_ = 0;
    int last_key_ = 0;
    std::vector<std::vector<std::string>> cells_;  // tables: [row][column]
    friend int fm_upd(form&);
};

// The form being read (nullptr outside read()).
form* current_form();

// Draws a form: its text items, then each field (kit error 71 for a form
// without window, 62 for a field type without display routine); refreshes
// the window at the end when settings().immediate_refresh is on. Returns 0
// or the kit error.
int fm_upd(form& f);

// The kit's field-exit test: every exit but Esc runs the field's check,
// except for display and no-validate fields; a required field must not be
// empty; a date field must hold a real month/day/year date.
check_result default_exit_test(field_event& ev);
// The menu program's field-exit test: a menu item, an exit by Esc and a
// no-validate field pass; leaving with PgDn, Down, PgUp or Up passes
// without validation; otherwise the check and, for a required field, the
// adjustment must pass.
check_result _feval(field_event& ev);

// Form keys. A handler is given the form and the key and returns the move
// it asks for (move::none: stay).
using form_key = std::function<move(form&, int key)>;
key_table<form_key>& form_keys();
// Binds the default form keys again: Enter, Tab next; Shift-Tab previous;
// Up, Down; PgUp previous, PgDn next; Ctrl-Home, Ctrl-End leave a table;
// F10 accept; Esc abort; F1 fk_help; F2 fk_choose; other keys fk_edit.
void reset_form_keys();

move fk_next(form&, int);
move fk_prev(form&, int);
move fk_up(form&, int);
move fk_down(form&, int);
move fk_page_up(form&, int);
move fk_page_down(form&, int);
move fk_leave_up(form&, int);
move fk_leave_down(form&, int);
move fk_accept(form&, int);
move fk_abort(form&, int);
move fk_help(form&, int);    // help window for the current field's reference
move fk_choose(form&, int);  // the plain choice handler: choose()
move fk_edit(form&, int);    // the line editor (Left, Right, Home, End, Ins, Del, BS, characters)
move fk_none(form&, int);    // does nothing

// Today's date as month/day/year ("12/31/99").
std::string today_mdy();
// True for a real month/day/year date in "99/99/99" form.
bool valid_mdy(std::string_view text);

// Pick lists.
// The items of a field's list.
std::vector<std::string> field_choices(const field& f);
// A list window whose top left corner is near (row, col), moved to fit
// the screen; the cursor starts on item `first`. Returns the index taken
// with Enter, nothing for Esc (or an empty list).
std::optional<std::size_t> pick_at(const std::vector<std::string>& items, int row, int col,
                                   std::size_t first = 0);
// The plain choice handler: opens the current field's list beside it;
// Enter puts the item's text into the field, Esc keeps the value.
// "No choices available" on the message line when the field has no list
// or it is missing or empty. True when an item was taken.
bool choose(form& f);

// Help. The help file is a memory file of topics (label lines).
void set_help_file(const memfile* file, std::string title = " HELP ");
// Shows help for a reference: "*TOPIC" shows that topic of the help file
// (nothing when it is missing), another text is shown as it stands, an
// empty reference shows "No help available". The window is titled,
// scrolls with the cursor keys and PgUp/PgDn, and is closed by Enter or
// Esc; F1 in it shows `f1_topic` when one is given.
void help_window(std::string_view ref, std::string_view f1_topic = {});
// The help reference of the current menu item or form field.
std::string current_help();

// The one-character answer box: a bordered, titled window with text lines
// and a prompt, and a one-letter answer (picture " A ") preset to `preset`.
struct answer_box_layout {
    int row = 10, col = 20, height = 5, width = 35;
    std::string title;
    std::vector<text_item> lines;   // interior places
    int prompt_row = 2, prompt_col = 4;
    std::string prompt = "Are You Sure? Y/N";
    int answer_col = 23;            // interior column of the answer field
    std::string picture = "A";      // the answer's picture (" A ": a blank each side)
    border frame = border::single;
    std::string status;             // status line text while it waits
    char preset = 'N';
    int attr = attr_normal;
};
// Returns the answer letter as typed (F10 or Enter takes it; Esc gives the
// preset).
char answer_box(const answer_box_layout& layout);
// The same on the message line: the question, "? [Y/N]" is the caller's,
// and a one-letter answer after it.
char answer_line(std::string_view question, char preset = 'N');

} // namespace tw
