// Windows, the window stack, the kit state and the message lines.
#include "textwin/window.h"

#include "textwin/kit.h"

#include <algorithm>

namespace tw {

namespace {
// Draws windows into their own cell buffers and keeps their stacking order, the saved kit state
// and the two one-row text lines. Text writes go through put_cell, which clips them to the
// interior; the frame is written to the buffer directly. show and hide change just the shared
// stack in detail::kit(), which holds bare pointers, and the alive set beside it tells
// restore_state which windows still exist. The message and status lines are borderless windows
// owned by the kit, and nothing here puts them on that stack.
constexpr unsigned char single_box[6] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};  // corners, -, |
constexpr unsigned char double_box[6] = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
} // namespace

// Sizes are raised to at least 1, so a size of 0 still gives a cell. cells_ is sized from height_
// and width_, which the class declares before it and which are therefore set first.
window::window(int row, int col, int height, int width, border b, int attr, std::string title)
    : row_(row), col_(col), height_(std::max(height, 1)), width_(std::max(width, 1)), border_(b), attr_(attr),
      border_attr_(attr), title_(std::move(title)),
      cells_(static_cast<std::size_t>(height_ * width_), cell{' ', static_cast<unsigned char>(attr)}) {
    detail::kit().alive.insert(this);
    frame_draw();
}

// Leaves the stack first, since the stack holds bare pointers and would otherwise keep one to a
// dead window.
window::~window() {
    hide();
    detail::kit().alive.erase(this);
}

// Taking the window out before adding it keeps it on the stack once; showing a shown window raises
// it to the top.
void window::show() {
    auto& st = detail::kit().stack;
    st.erase(std::remove(st.begin(), st.end(), this), st.end());
    st.push_back(this);
}

void window::hide() {
    auto& st = detail::kit().stack;
    st.erase(std::remove(st.begin(), st.end(), this), st.end());
}

bool window::shown() const {
    const auto& st = detail::kit().stack;
    return std::find(st.begin(), st.end(), this) != st.end();
}

void window::move(int row, int col) {
    row_ = row;
    col_ = col;
}

int window::rows() const { return border_ == border::none ? height_ : std::max(height_ - 2, 0); }
int window::cols() const { return border_ == border::none ? width_ : std::max(width_ - 2, 0); }
int window::inner_row() const { return row_ + (border_ == border::none ? 0 : 1); }
int window::inner_col() const { return col_ + (border_ == border::none ? 0 : 1); }

void window::set_border(border b, int attr) {
    bool had = border_ != border::none;
    border_ = b;
    border_attr_ = attr < 0 ? attr_ : attr;
    // Blanking is needed just when a frame goes away, as a new frame overwrites the same edge
    // cells. Going from none to a frame loses what stood on the edge.
    if (had && b == border::none) {
        // the old frame becomes interior: blank it
        for (int c = 0; c < width_; ++c) {
            cells_[static_cast<std::size_t>(c)] = cell{' ', static_cast<unsigned char>(attr_)};
            cells_[static_cast<std::size_t>((height_ - 1) * width_ + c)] = cell{' ', static_cast<unsigned char>(attr_)};
        }
        for (int r = 0; r < height_; ++r) {
            cells_[static_cast<std::size_t>(r * width_)] = cell{' ', static_cast<unsigned char>(attr_)};
            cells_[static_cast<std::size_t>(r * width_ + width_ - 1)] = cell{' ', static_cast<unsigned char>(attr_)};
        }
    }
    frame_draw();
}

// Redrawing the whole frame also wipes a longer old title. Without a border the title is kept and
// is drawn once set_border adds one.
void window::set_title(std::string title) {
    title_ = std::move(title);
    frame_draw();
}

void window::set_attr(int attr) { attr_ = attr; }

void window::frame_draw() {
    if (border_ == border::none) return;
    const unsigned char* box = border_ == border::single ? single_box : double_box;
    auto at = [&](int r, int c) -> cell& { return cells_[static_cast<std::size_t>(r * width_ + c)]; };
    unsigned char a = static_cast<unsigned char>(border_attr_);
    for (int c = 0; c < width_; ++c) {
        at(0, c) = cell{box[4], a};
        at(height_ - 1, c) = cell{box[4], a};
    }
    for (int r = 0; r < height_; ++r) {
        at(r, 0) = cell{box[5], a};
        at(r, width_ - 1) = cell{box[5], a};
    }
    at(0, 0) = cell{box[0], a};
    at(0, width_ - 1) = cell{box[1], a};
    at(height_ - 1, 0) = cell{box[2], a};
    at(height_ - 1, width_ - 1) = cell{box[3], a};
    if (!title_.empty() && width_ > 2) {
        std::string t = title_.substr(0, static_cast<std::size_t>(width_ - 2));
        // Centres the title: 5 characters in a width of 20 start at column 7. The cut to width - 2
        // keeps the corners free.
        int start = (width_ - static_cast<int>(t.size())) / 2;
        for (std::size_t i = 0; i < t.size(); ++i) at(0, start + static_cast<int>(i)) = cell{static_cast<unsigned char>(t[i]), a};
    }
}

void window::clear() {
    for (int r = 0; r < rows(); ++r) clear_row(r);
}

void window::clear_row(int r) {
    for (int c = 0; c < cols(); ++c) put_cell(r, c, ' ', attr_);
}

void window::put(int r, int c, std::string_view text, int attr) {
    for (std::size_t i = 0; i < text.size(); ++i)
        put_cell(r, c + static_cast<int>(i), static_cast<unsigned char>(text[i]), attr);
}

// Places outside the interior are dropped, so callers need not cut their text. The shift for the
// border is added here: in a framed window 60 wide, interior (0, 1) is outer (1, 2), which is cell
// 62.
void window::put_cell(int r, int c, unsigned char ch, int attr) {
    if (r < 0 || c < 0 || r >= rows() || c >= cols()) return;
    int orow = r + (inner_row() - row_), ocol = c + (inner_col() - col_);
    cells_[static_cast<std::size_t>(orow * width_ + ocol)] = cell{ch, static_cast<unsigned char>(attr < 0 ? attr_ : attr)};
}

void window::set_attrs(int r, int c, int n, int attr) {
    for (int i = 0; i < n; ++i) {
        cell x = at(r, c + i);
        put_cell(r, c + i, x.ch, attr);
    }
}

cell window::at(int r, int c) const {
    if (r < 0 || c < 0 || r >= rows() || c >= cols()) return cell{};
    int orow = r + (inner_row() - row_), ocol = c + (inner_col() - col_);
    return cells_[static_cast<std::size_t>(orow * width_ + ocol)];
}

void window::cursor(int r, int c) const { cursor_at(inner_row() + r, inner_col() + c); }

const std::vector<window*>& window_stack() { return detail::kit().stack; }

window* top_window() {
    auto& st = detail::kit().stack;
    return st.empty() ? nullptr : st.back();
}

kit_state save_state() {
    auto& k = detail::kit();
    return kit_state{k.base, k.stack, k.cur_form, k.cur_row, k.cur_col, k.cur_visible};
}

void restore_state(const kit_state& s) {
    auto& k = detail::kit();
    // A base of another size does not fit the current layer, which then stays as it is. The saved
    // stack pointers are looked up in the alive set and not followed, since a saved window may be
    // gone.
    if (s.base.size() == k.base.size()) k.base = s.base;
    k.stack.clear();
    for (window* w : s.stack)
        if (k.alive.count(w)) k.stack.push_back(w);
    k.cur_form = s.current_form;
    k.cur_row = s.cursor_row;
    k.cur_col = s.cursor_col;
    k.cur_visible = s.cursor_visible;
}

namespace {
// The held text is read back from the cells, so it is already cut to the width and includes the
// blanks before col: Hi at column 3 is held as three blanks and Hi. Without a line window the call
// does nothing.
void line_write(std::unique_ptr<window>& w, std::string& held, std::string_view text, int col) {
    if (!w) return;
    w->clear();
    w->put(0, col, text);
    std::string t;
    for (int c = 0; c < w->cols(); ++c) t += static_cast<char>(w->at(0, c).ch);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    // A line that was written stays shown, even with blanks only.
    held = t.empty() ? std::string(" ") : t;
}
// Turns the single blank held for a blank line back into an empty text.
std::string line_text(const std::string& held) {
    std::string t = held;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}
} // namespace

// Replaces the line's window, so a reference taken earlier from message_window() is no longer
// valid.
void set_message_line(int row, int col, int width, int attr) {
    auto& k = detail::kit();
    k.msg_win = std::make_unique<window>(row, col, 1, width, border::none, attr);
    k.msg_text.clear();
}

void set_status_line(int row, int col, int width, int attr) {
    auto& k = detail::kit();
    k.status_win = std::make_unique<window>(row, col, 1, width, border::none, attr);
    k.status_text.clear();
}

void message(std::string_view text, int col) {
    auto& k = detail::kit();
    line_write(k.msg_win, k.msg_text, text, col);
}

void message_clear() {
    auto& k = detail::kit();
    if (k.msg_win) k.msg_win->clear();
    k.msg_text.clear();
}

void status(std::string_view text, int col) {
    auto& k = detail::kit();
    line_write(k.status_win, k.status_text, text, col);
}

void status_clear() {
    auto& k = detail::kit();
    if (k.status_win) k.status_win->clear();
    k.status_text.clear();
}

std::string message_text() { return line_text(detail::kit().msg_text); }
std::string status_text() { return line_text(detail::kit().status_text); }

window& message_window() {
    auto& k = detail::kit();
    if (!k.msg_win) set_message_line(screen_rows - 1);
    return *k.msg_win;
}

window& status_window() {
    auto& k = detail::kit();
    if (!k.status_win) set_status_line(screen_rows - 1);
    return *k.status_win;
}

} // namespace tw
