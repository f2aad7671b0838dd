// Keys as the DOS-era programs see them: the character code of a key that
// has one (its PC code), otherwise minus the BIOS scan code; -1 for a key
// with neither. On a terminal they come from ncurses; in tests from a key
// script (textwin/headless.h).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

namespace key {
inline constexpr int f1 = -59, f2 = -60, f3 = -61, f4 = -62, f5 = -63;
inline constexpr int f6 = -64, f7 = -65, f8 = -66, f9 = -67, f10 = -68;
inline constexpr int home = -71, up = -72, pgup = -73, left = -75, right = -77;
inline constexpr int end = -79, down = -80, pgdn = -81, ins = -82, del = -83;
inline constexpr int btab = -15;        // Shift-Tab
inline constexpr int ctrl_end = -117;
inline constexpr int ctrl_home = -119;
inline constexpr int enter = 13, esc = 27, backspace = 8, tab = 9;
inline constexpr int ctrl_c = 3;
inline constexpr int other = -1;        // a key with no code of its own
// F1..F10 as a code: fkey(1) == f1.
constexpr int fkey(int n) { return -58 - n; }
} // namespace key

// The key script ran out (a test read more keys than it scripted, or the
// input of the terminal ended): thrown by the 100th read past the end.
struct keys_exhausted : std::runtime_error {
    keys_exhausted() : std::runtime_error("key input ended") {}
};

// Reads one key, waiting for it. End of input or a read error reads as
// Esc; the 100th such read in a row throws keys_exhausted, so nothing can
// wait for ever. A terminal made too small shows a message and holds the
// keys until it fits again.
int get_key();

// A key when one is waiting, else nothing; never waits.
std::optional<int> poll_key();

// The next key, waiting for it, left for the next reader.
int peek_key();

// Discards every key that waits.
void flush_keys();

// Waits for a key or for a descriptor to become readable, at most
// timeout_ms milliseconds (negative: no limit; a key script never waits for
// ever). A key found is left for get_key().
enum class wait_result { key, ready, timeout };
wait_result wait_key_or_fd(int fd, int timeout_ms);

// Key script of the tests: words separated by blanks.
//   F1..F10, Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del,
//   BTab, C-Home, C-End, Enter, Esc, BS, Tab, Space  the named keys
//   C-A .. C-Z     control letters (C-C is 3)
//   #n             the code n (#-1, #65)
//   "text"         each character of the text ("" inside for a quote)
//   Idle           one read without waiting finds no key; a timed wait then
//                  waits on its descriptor only (Idle:n for n of them)
//   any other single character: that character
// Throws std::invalid_argument for a word it does not know.
struct script_key {
    int code = 0;
    bool idle = false;
};
std::vector<script_key> parse_key_script(std::string_view script);

// The name of a key as the script writes it ("F1", "C-Home", "a", "#200").
std::string key_name(int code);

} // namespace tw
