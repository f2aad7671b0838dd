// The headless backend: the kit without a terminal, for tests. Keys come
// from a key script (textwin/keys.h); the screen can be dumped as text.
//
//   tw::headless h("Down \"abc\" Enter F10");
//   ... run a form ...
//   EXPECT_EQ(h.text(3), "  Name  abc");
//
// Past the script's end each read is Esc; the 100th such read throws
// tw::keys_exhausted.
#pragma once

#include <string>
#include <string_view>

namespace tw {

class headless {
public:
    // Starts the kit on the headless backend with a cleared screen, default
    // settings, empty window stack and the default key tables.
    explicit headless(std::string_view key_script = {});
    ~headless();  // ends the kit
    headless(const headless&) = delete;
    headless& operator=(const headless&) = delete;

    // Appends keys to the script.
    void keys(std::string_view key_script);
    // Keys of the script not yet read (idle steps included).
    int keys_left() const;

    // The whole screen: 25 text lines (UTF-8, trailing blanks removed),
    // 25 lines of attributes (80 two-digit hex values each), the cursor
    // ("cursor R C on|off") and the bells ("bells N").
    std::string dump() const;
    // One screen row as text (UTF-8 of the PC characters), trailing blanks
    // removed.
    std::string text(int row) const;
    // One screen row's attributes, 160 hex digits.
    std::string attrs(int row) const;
    // The attribute at one place.
    int attr(int row, int col) const;
    // The bells rung so far.
    int bells() const;

    // The screen as it stood when a key was read: text_at(n, row) is the
    // row when the n-th key (from 0, idle steps not counted) was taken, so
    // a test can look into a window that is gone by the time it returns.
    std::string text_at(int read, int row) const;
    int reads() const;
    int attr_at(int read, int row, int col) const;

    // Descriptor wait in the script: a timed wait with no key scripted
    // (an Idle step) waits on its descriptor for at most this long.
    void set_idle_wait_ms(int ms);
};

} // namespace tw
