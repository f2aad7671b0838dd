// The screen state of the kit, the PC character set, composition of the
// windows over the base layer, and the hand-over of the terminal.
#include "textwin/kit.h"
#include "textwin/window.h"

#include <algorithm>

namespace tw {

namespace {

// Code page 437 as Unicode; 0 shows as a blank.
constexpr char32_t cp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640,
    0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193,
    0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026,
    0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033,
    0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040,
    0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D,
    0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A,
    0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074,
    0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC,
    0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4,
    0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF,
    0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C,
    0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584,
    0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398,
    0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7,
    0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Guards the index row * screen_cols + col used throughout this file. The column test matters as
// much as the row test: row 3, column 80 would give 320, which is row 4, column 0, so text running
// off the right edge would wrap round.
bool on_screen(int r, int c) { return r >= 0 && r < screen_rows && c >= 0 && c < screen_cols; }

} // namespace

char32_t pc_to_unicode(unsigned char ch) { return cp437[ch]; }

// Three bytes are enough because no entry of the table goes above 0xFFFF. For example 0xB3 maps to
// 0x2502, which takes the last branch and becomes E2 94 82.
std::string pc_to_utf8(unsigned char ch) {
    char32_t u = cp437[ch];
    std::string out;
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}

char pc_to_ascii(unsigned char ch) {
    if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
    // Both of these are blanks in the table too (a space and a no-break space).
    if (ch == 0 || ch == 0xFF) return ' ';
    switch (ch) {
    case 0xB3: case 0xBA: return '|';
    case 0xC4: case 0xCD: return '-';
    case 0xB0: case 0xB1: case 0xB2: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE:
        return '#';
    default: break;
    }
    // Has to come after the switch: 0xBA, 0xC4 and 0xCD lie inside this range and would otherwise
    // turn into '+' instead of '|' or '-'.
    if (ch >= 0xB4 && ch <= 0xDA) return '+';
    if (ch == 0x18 || ch == 0x1E) return '^';
    if (ch == 0x19 || ch == 0x1F) return 'v';
    if (ch == 0x1A || ch == 0x10) return '>';
    if (ch == 0x1B || ch == 0x11) return '<';
    if (ch == 0x07 || ch == 0xF9 || ch == 0xFA) return '.';
    // Whatever is left, accented letters for instance, still yields exactly one character, so
    // columns stay aligned.
    return '?';
}

settings_t& settings() { return detail::kit().set; }

// The backend pointer doubles as the started flag; drawing, bell and suspend calls here do nothing
// while it is null.
bool started() { return detail::kit().be != nullptr; }
bool headless_mode() { return detail::kit().headless; }

void refresh() {
    auto& k = detail::kit();
    if (!k.be) return;
    k.be->draw(detail::compose(), k.cur_row, k.cur_col, k.cur_visible, k.full_redraw);
    // The request for a full draw holds for one draw only. If redraw() is called without a
    // backend, refresh() returns before this line and the request stays set for the first draw
    // that happens.
    k.full_redraw = false;
}

void redraw() {
    detail::kit().full_redraw = true;
    refresh();
}

void bell() {
    auto& k = detail::kit();
    if (k.set.bell && k.be) k.be->beep();
}

// Out-of-range positions are moved to the nearest edge, not ignored as cell writes are: (30, -1)
// becomes (24, 0).
void cursor_at(int row, int col) {
    auto& k = detail::kit();
    k.cur_row = std::clamp(row, 0, screen_rows - 1);
    k.cur_col = std::clamp(col, 0, screen_cols - 1);
}
void cursor_show(bool visible) { detail::kit().cur_visible = visible; }
int cursor_row() { return detail::kit().cur_row; }
int cursor_col() { return detail::kit().cur_col; }
bool cursor_visible() { return detail::kit().cur_visible; }

void screen_clear(int attr) {
    for (auto& c : detail::kit().base) c = cell{' ', static_cast<unsigned char>(attr)};
}

// Clipping is done cell by cell, so a negative column cuts the start of the text: "abcd" at column
// -2 shows "cd" in columns 0 and 1.
void screen_put(int row, int col, std::string_view text, int attr) {
    for (std::size_t i = 0; i < text.size(); ++i)
        screen_put_cell(row, col + static_cast<int>(i),
                        cell{static_cast<unsigned char>(text[i]), static_cast<unsigned char>(attr)});
}

void screen_put_cell(int row, int col, cell c) {
    if (on_screen(row, col)) detail::kit().base[static_cast<std::size_t>(row * screen_cols + col)] = c;
}

cell screen_base_cell(int row, int col) {
    if (!on_screen(row, col)) return cell{};
    return detail::kit().base[static_cast<std::size_t>(row * screen_cols + col)];
}

// Composes the whole screen to read a single cell, so it is costly in a loop; call
// detail::compose() once there instead.
cell screen_cell(int row, int col) {
    if (!on_screen(row, col)) return cell{};
    return detail::compose()[static_cast<std::size_t>(row * screen_cols + col)];
}

void screen_scroll_up(int first, int last, int attr) {
    auto& b = detail::kit().base;
    first = std::max(first, 0);
    last = std::min(last, screen_rows - 1);
    if (first > last) return;
    // Goes from the top down so that each row is read before it is overwritten. With first 1 and
    // last 3, row 1 takes row 2, row 2 takes row 3, and row 3 is then blanked. When first equals
    // last, nothing is copied and the row is only blanked.
    for (int r = first; r < last; ++r)
        for (int c = 0; c < screen_cols; ++c)
            b[static_cast<std::size_t>(r * screen_cols + c)] = b[static_cast<std::size_t>((r + 1) * screen_cols + c)];
    for (int c = 0; c < screen_cols; ++c)
        b[static_cast<std::size_t>(last * screen_cols + c)] = cell{' ', static_cast<unsigned char>(attr)};
}

void suspend() {
    auto& k = detail::kit();
    if (k.be) k.be->suspend();
}

void resume() {
    auto& k = detail::kit();
    if (!k.be) return;
    k.be->resume();
    // The other program may have written over the terminal, so drawing only the differences would
    // leave its output standing.
    redraw();
}

void exec_guard(const std::function<void()>& replace_image) {
    suspend();
    replace_image();
    resume();
}

int child_guard(const std::function<int()>& run_child) {
    // The destructor takes the terminal back after the result has been computed, and also when
    // run_child throws.
    suspended s;
    return run_child();
}

namespace detail {

// Built on the first call, so the state exists whichever kit function is used first.
kit_t& kit() {
    static kit_t k;
    return k;
}

std::vector<cell> compose() {
    auto& k = kit();
    // Works on a copy. The base layer is never changed by windows, so hiding one brings back what
    // lay beneath without any saving and restoring.
    std::vector<cell> out = k.base;
    auto lay = [&](const window& w) {
        for (int r = 0; r < w.height(); ++r)
            for (int c = 0; c < w.width(); ++c) {
                int sr = w.row() + r, sc = w.col() + c;
                // Windows may hang partly off the screen; only the cells that fall on it are laid.
                if (on_screen(sr, sc)) out[static_cast<std::size_t>(sr * screen_cols + sc)] = w.outer_cell(r, c);
            }
    };
    // Later windows overwrite earlier ones, so the end of the stack is the top.
    for (const window* w : k.stack) lay(*w);
    // The status and message lines go over every stacked window, the message last so that it wins
    // where the two overlap. With empty text a line is not laid, and whatever is under it shows
    // through.
    if (k.status_win && !k.status_text.empty()) lay(*k.status_win);
    if (k.msg_win && !k.msg_text.empty()) lay(*k.msg_win);
    return out;
}

} // namespace detail
} // namespace tw
