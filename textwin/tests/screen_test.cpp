// The screen, the key script, windows and the headless dump.
#include "textwin/console.h"
#include "textwin/headless.h"
#include "textwin/keys.h"
#include "textwin/trace.h"
#include "textwin/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

TEST(KeyScript, NamesCodesAndTexts) {
    struct {
        const char* script;
        // Character keys give their own code and the named keys without a character a negative
        // one, so Tab is 9 but BTab is -15. The case of the letter after C- doesn't count, and a
        // doubled quote inside a quoted text stands for one quote.
        std::vector<int> codes;
    } cases[] = {
        {"F1 F10 BTab C-Home C-End", {-59, -68, -15, -119, -117}},
        {"Home Up PgUp Left Right End Down PgDn Ins Del", {-71, -72, -73, -75, -77, -79, -80, -81, -82, -83}},
        {"Enter Esc BS Tab Space", {13, 27, 8, 9, 32}},
        {"#-1 #3 #200 C-C C-a", {-1, 3, 200, 3, 1}},
        {"\"ab c\" x \"say \"\"hi\"\"\"", {'a', 'b', ' ', 'c', 'x', 's', 'a', 'y', ' ', '"', 'h', 'i', '"'}},
    };
    for (const auto& c : cases) {
        std::vector<int> got;
        for (const auto& k : tw::parse_key_script(c.script)) got.push_back(k.code);
        EXPECT_EQ(got, c.codes) << c.script;
    }
    // A script with one bad word must throw as a whole rather than give the keys before it.
    for (const char* bad : {"F11", "\"open", "#x", "#999", "Idle:0"})
        EXPECT_THROW(tw::parse_key_script(bad), std::invalid_argument) << bad;
}

TEST(KeyScript, PastTheEndEveryReadIsEscAndTheHundredthThrows) {
    tw::headless h("a");
    EXPECT_EQ(tw::get_key(), 'a');
    // These 99 reads and the one after them make the hundred. The throw ends a loop that would
    // otherwise take Esc for ever.
    for (int i = 0; i < 99; ++i) ASSERT_EQ(tw::get_key(), tw::key::esc) << i;
    EXPECT_THROW(tw::get_key(), tw::keys_exhausted);
}

TEST(KeyScript, PeekLeavesTheKeyAndIdleIsNoKeyForAPoll) {
    tw::headless h("x Idle y");
    EXPECT_EQ(tw::peek_key(), 'x');
    // The peek left x in place, so this poll takes it. The next one uses up Idle and reports no
    // key, which lets the third reach y.
    EXPECT_EQ(tw::poll_key(), std::optional<int>('x'));
    EXPECT_EQ(tw::poll_key(), std::nullopt);
    EXPECT_EQ(tw::poll_key(), std::optional<int>('y'));
    EXPECT_EQ(tw::wait_key_or_fd(-1, 10), tw::wait_result::key);  // past the end: the read gives Esc
}

TEST(KeyScript, ATimedWaitSeesTheDescriptor) {
    tw::headless h("Idle Idle k");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The pipe is empty and the first Idle means no key, so the time runs out.
    EXPECT_EQ(tw::wait_key_or_fd(fds[0], 20), tw::wait_result::timeout);
    ASSERT_EQ(::write(fds[1], "z", 1), 1);
    EXPECT_EQ(tw::wait_key_or_fd(fds[0], 20), tw::wait_result::ready);
    // The z is still unread in the pipe, yet the answer is key: a waiting key goes before a ready
    // descriptor. The wait doesn't take the key, so get_key still finds k.
    EXPECT_EQ(tw::wait_key_or_fd(fds[0], 20), tw::wait_result::key);
    EXPECT_EQ(tw::get_key(), 'k');
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(Windows, BorderTitleAndWhatLayUnderComesBack) {
    tw::headless h;
    // The digits make each column of row 2 recognizable, so the checks show exactly which cells a
    // window covers and gives back.
    tw::screen_put(2, 0, "0123456789", 0x07);
    {
        tw::window w(1, 2, 4, 8, tw::border::double_line, 0x1E, " T ");
        w.show();
        w.put(0, 0, "hello world");  // cut at the interior
        EXPECT_EQ(h.text(1), "  ╔═ T ══╗");  // columns 2 to 9
        EXPECT_EQ(h.text(2), "01║hello ║");
        EXPECT_EQ(h.text(4), "  ╚══════╝");
        EXPECT_EQ(h.attr(2, 3), 0x1E);
        // Covers columns 5 to 7 of rows 2 to 4, inside the first window, so hiding that one has to
        // redraw around it.
        tw::window s(2, 5, 3, 3, tw::border::single, 0x70);
        s.show();
        EXPECT_EQ(h.text(2), "01║he┌─┐ ║");
        w.hide();  // the lower window goes: the upper one stays
        EXPECT_EQ(h.text(2), "01234┌─┐89");
        EXPECT_EQ(h.text(3), "     │ │");
    }
    // Neither window is shown any more: s was never hidden by a call, so its destructor took it
    // off the screen.
    EXPECT_EQ(h.text(2), "0123456789");
    EXPECT_EQ(h.text(1), "");
}

TEST(Windows, StateSavedAndRestored) {
    tw::headless h;
    tw::window a(0, 0, 3, 10, tw::border::single);
    a.show();
    tw::kit_state s = tw::save_state();
    tw::window b(0, 0, 3, 10, tw::border::double_line);
    b.show();
    // Written after the save, so the restore has to take back plain screen text as well as the
    // window. Both windows cover the same cells, and the single line in row 0 tells that a is on
    // top again.
    tw::screen_put(10, 0, "base");
    EXPECT_EQ(tw::window_stack().size(), 2u);
    tw::restore_state(s);
    EXPECT_EQ(tw::window_stack().size(), 1u);
    EXPECT_EQ(h.text(0), "┌────────┐");
    EXPECT_EQ(h.text(10), "");
}

TEST(Dump, TextAttributesCursorAndBells) {
    tw::headless h;
    tw::screen_put(0, 0, "A\xB3", 0x4F);
    tw::cursor_at(3, 7);
    tw::bell();
    tw::settings().bell = false;
    // With the setting off this call must not count, so the dump ends with one bell.
    tw::bell();
    std::string d = h.dump();
    // row 0: the two written cells, then the default attribute
    std::string row0 = "4F4F";
    for (int c = 2; c < 80; ++c) row0 += "07";
    // The dump is 25 text lines without their trailing blanks, then 25 lines of attributes with
    // two hex digits a cell, then the cursor and the bell count.
    std::string want = "A│\n" + std::string(24, '\n') + row0 + "\n";
    for (int i = 0; i < 24; ++i) {
        std::string row;
        for (int c = 0; c < 80; ++c) row += "07";
        want += row + "\n";
    }
    want += "cursor 3 7 on\nbells 1\n";
    EXPECT_EQ(d, want);
}

TEST(Lines, MessageAndStatusStandOverWindows) {
    tw::headless h;
    // Rows 20 to 24 put the bottom border on the row that messages and the status use.
    tw::window w(20, 0, 5, 80, tw::border::single);
    w.show();
    tw::status("Enter Header Data.");
    EXPECT_EQ(h.text(24), "Enter Header Data.");
    EXPECT_EQ(h.attr(24, 0), 0x70);
    tw::message("No choices available", 1);
    EXPECT_EQ(h.text(24), " No choices available");
    EXPECT_EQ(tw::message_text(), " No choices available");
    // Clearing uncovers one layer at a time: first the status under the message, then the window's
    // border.
    tw::message_clear();
    EXPECT_EQ(h.text(24), "Enter Header Data.");
    tw::status_clear();
    EXPECT_EQ(h.text(24), "└" + [] { std::string s; for (int i = 0; i < 78; ++i) s += "─"; return s; }() + "┘");
}

TEST(Console, TeletypeScrollsRowsZeroToTwentyThree) {
    tw::headless h;
    tw::con::clear();
    tw::con::write_at(24, 0, "F1-Send file");
    for (int i = 0; i < 25; ++i) tw::con::print_line("line " + std::to_string(i));
    EXPECT_EQ(h.text(0), "line 2");
    EXPECT_EQ(h.text(22), "line 24");
    EXPECT_EQ(h.text(23), "");
    EXPECT_EQ(h.text(24), "F1-Send file");
    // The literal is split because C would otherwise be read as another hex digit of the escape.
    // The cursor steps back onto B, and C replaces it.
    tw::con::print("AB\x1D" "C\a");  // 29 moves left without erasing
    EXPECT_EQ(h.text(23), "AC");
    EXPECT_EQ(h.bells(), 1);
}

TEST(Console, TypedLineEchoesAndTakesBackspace) {
    tw::headless h("\"abx\" BS \"c\" Enter");
    tw::con::clear();
    tw::con::print("Name? ");
    EXPECT_EQ(tw::con::read_line(), "abc");
    EXPECT_EQ(h.text(0), "Name? abc");
    // Enter ends the line and also moves the cursor down from row 0.
    EXPECT_EQ(tw::con::row(), 1);
}

} // namespace

namespace {

TEST(Trace, PushedPoppedBoundedAndShownWithTheError) {
    tw::headless h("Enter");
    {
        tw::trace_scope a("mn_proc");
        {
            tw::trace_scope b("kmsel");
            EXPECT_EQ(tw::trace(), (std::vector<std::string>{"mn_proc", "kmsel"}));
            // The error keeps the trace as it stands now. Both scopes have ended by the time
            // error_window shows it, so the live trace would be empty.
            tw::kit_error(tw::kerr::bad_item);
        }
        EXPECT_EQ(tw::trace(), std::vector<std::string>{"mn_proc"});
    }
    EXPECT_EQ(tw::trace_depth(), 0);
    tw::error_window();
    // the window while it waited: code, text and the trace, innermost first
    EXPECT_NE(h.text_at(0, 5).find("Error 64: Menu item out of range"), std::string::npos);
    EXPECT_NE(h.text_at(0, 7).find("kmsel"), std::string::npos);
    EXPECT_NE(h.text_at(0, 8).find("mn_proc"), std::string::npos);
    EXPECT_EQ(h.text(5), "");
    {
        // The pointers let the test end the scopes newest first with pop_back, an order the
        // vector's own destructor doesn't promise.
        std::vector<std::unique_ptr<tw::trace_scope>> deep;
        for (int i = 0; i < tw::trace_max + 8; ++i) deep.push_back(std::make_unique<tw::trace_scope>("deep"));
        EXPECT_EQ(static_cast<int>(tw::trace().size()), tw::trace_max);
        // The depth goes on counting past the limit while the stored names stop at trace_max, so
        // the pops still bring it back to 0.
        EXPECT_EQ(tw::trace_depth(), tw::trace_max + 8);
        while (!deep.empty()) deep.pop_back();
    }
    EXPECT_EQ(tw::trace_depth(), 0);
    EXPECT_TRUE(tw::trace().empty());
}

} // namespace
