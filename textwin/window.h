// Windows: rectangles of cells over the base layer, kept on a stack.
// Showing a window puts it on top; hiding it gives back what lay under it
// (the screen is composed from the base layer and the shown windows, so a
// window can be hidden whatever its place in the stack). A window keeps
// its contents while hidden.
#pragma once

#include "textwin/screen.h"

#include <string>
#include <string_view>
#include <vector>

namespace tw {

enum class border { none, single, double_line };

class form;

class window {
public:
    // Outer place and size on the screen (the border, if any, is part of
    // it). The window may stand partly off the screen: what lies off it is
    // not shown.
    window(int row, int col, int height, int width, border b = border::none,
           int attr = attr_normal, std::string title = {});
    ~window();  // hides the window
    window(const window&) = delete;
    window& operator=(const window&) = delete;

    void show();          // on top of the stack, drawn
    void hide();          // off the stack
    bool shown() const;

    // Outer geometry.
    int row() const { return row_; }
    int col() const { return col_; }
    int height() const { return height_; }
    int width() const { return width_; }
    void move(int row, int col);
    // Interior (inside the border): the place text coordinates count from.
    int rows() const;
    int cols() const;
    int inner_row() const;  // screen row of interior row 0
    int inner_col() const;  // screen column of interior column 0

    border frame() const { return border_; }
    void set_border(border b, int attr = -1);  // -1: the window's attribute
    const std::string& title() const { return title_; }
    void set_title(std::string title);         // centred on the top border
    int attr() const { return attr_; }
    void set_attr(int attr);                   // for later writes and clear()

    // Interior writes, clipped to the interior.
    void clear();                              // blanks in the window's attribute
    void clear_row(int r);
    void put(int r, int c, std::string_view text, int attr = -1);
    void put_cell(int r, int c, unsigned char ch, int attr = -1);
    void set_attrs(int r, int c, int n, int attr);  // recolours n cells
    cell at(int r, int c) const;               // interior cell
    // Puts the hardware cursor at an interior place.
    void cursor(int r, int c) const;

    // The outer cell at (r, c) of the window (border included); what the
    // screen composition reads.
    cell outer_cell(int r, int c) const { return cells_[static_cast<std::size_t>(r * width_ + c)]; }

private:
    void frame_draw();
    int row_, col_, height_, width_;
    border border_;
    int attr_;
    int border_attr_;
    std::string title_;
    std::vector<cell> cells_;
};

// The stack of shown windows, bottom first.
const std::vector<window*>& window_stack();
window* top_window();

// The kit's state as a whole: the screen's base layer, the window stack
// and the current form, saved and put back (a menu or a dialog saves it
// on entry and restores it on leaving). Windows destroyed meanwhile are
// left out when it is restored.
struct kit_state {
    std::vector<cell> base;
    std::vector<window*> stack;
    form* current_form = nullptr;
    int cursor_row = 0, cursor_col = 0;
    bool cursor_visible = true;
};
kit_state save_state();
void restore_state(const kit_state& s);

// Message and status lines: one row each (by default both the bottom row
// 24, columns 0-79, attribute 0x70), shown on top of every window while
// they hold text. Texts are cut to the line's width.
void set_message_line(int row, int col = 0, int width = screen_cols, int attr = attr_reverse);
void set_status_line(int row, int col = 0, int width = screen_cols, int attr = attr_reverse);
void message(std::string_view text, int col = 0);  // clears the line first
void message_clear();
void status(std::string_view text, int col = 0);
void status_clear();
std::string message_text();  // what the message line holds, trailing blanks removed
std::string status_text();
window& message_window();
window& status_window();

} // namespace tw
