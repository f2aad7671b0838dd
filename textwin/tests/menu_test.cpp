// Menus: the bar with its pull-downs, the menu keys, action results, the
// letter handler; menu2.
#include "textwin/form.h"
#include "textwin/headless.h"
#include "textwin/memfile.h"
#include "textwin/menu.h"
#include "textwin/trace.h"

#include <gtest/gtest.h>

namespace {

// A bar of four titles at row 1 with a pull-down under each; every action
// records its name and returns `result`.
struct menus {
    tw::headless h;
    tw::window bar_w{1, 1, 1, 48};
    tw::window files_w{2, 1, 5, 21, tw::border::single};
    tw::window editor_w{2, 12, 4, 24, tw::border::single};
    tw::window res_w{2, 24, 3, 30, tw::border::single};
    tw::window setup_w{2, 40, 3, 31, tw::border::single};
    tw::menu bar, files, editor, res, setup;
    std::vector<std::string> ran;
    int result = 1;

    tw::menu_item item(int row, const char* text, const char* prompt) {
        tw::menu_item it;
        it.row = row;
        it.text = text;
        it.prompt = prompt;
        it.help = std::to_string(600 + row);
        std::string name = text;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        it.action = [this, name] {
            ran.push_back(name);
            return result;
        };
        return it;
    }

    explicit menus(const char* script) : h(script) {
        bar.win = &bar_w;
        bar.bar = true;
        bar.leave_on_esc = true;
        const char* titles[] = {"FILES", "EDITOR", "RESOLUTION", "SETUP"};
        const int cols[] = {1, 12, 24, 40};
        tw::menu* downs[] = {&files, &editor, &res, &setup};
        tw::window* wins[] = {&files_w, &editor_w, &res_w, &setup_w};
        for (int i = 0; i < 4; ++i) {
            tw::menu_item t;
            t.col = cols[i];
            t.text = titles[i];
            t.pulldown = downs[i];
            bar.items.push_back(t);
            downs[i]->win = wins[i];
            downs[i]->hotkeys = true;
        }
        files.opens_itself = true;
        files.items = {item(0, "Get next input file", "Pick the next file"), item(1, "Merge files        ", ""),
                       item(2, "Save               ", "")};
        editor.items = {item(0, "Edit a file           ", ""), item(1, "View the output buffer", "")};
        res.items = {item(0, "Resolve detectable conflicts", "")};
        setup.items = {item(0, "Options              ", "")};
    }
    int run() { return tw::mn_proc(0, bar); }
    std::string open_pulldown() const {
        for (auto* m : {&files, &editor, &res, &setup})
            if (m->win->shown()) return m->items[0].text.substr(0, 4);
        return "none";
    }
};

TEST(Menu, TheFirstPullDownOpensAndLeftRightWrapAndReopen) {
    struct {
        const char* script;
        const char* open_at_last_key;  // pull-down shown when the last key was read
        int bar_item;
    } cases[] = {
        {"Esc", "Get ", 0},
        {"Right Esc", "Edit", 1},
        {"Left Esc", "Opti", 3},          // FILES wraps to SETUP
        {"Left Right Esc", "Get ", 0},    // SETUP wraps to FILES
        {"Right Right Right Esc", "Opti", 3},
        {"End Esc", "Save", 0},           // End and Home work inside the open pull-down
        {"Right End Esc", "View", 1},
    };
    for (const auto& c : cases) {
        menus m(c.script);
        m.run();
        EXPECT_EQ(m.bar.current, c.bar_item) << c.script;
        EXPECT_EQ(m.open_pulldown(), "none") << c.script;  // everything closed on leaving
        // row 3 (first pull-down row, or the row of its current item) while
        // the last key was read
        std::string seen = m.h.text_at(m.h.reads() - 1, 3) + m.h.text_at(m.h.reads() - 1, 4) + m.h.text_at(m.h.reads() - 1, 5);
        EXPECT_NE(seen.find(c.open_at_last_key), std::string::npos) << c.script;
    }
}

TEST(Menu, PullDownsOnTheScreenWhileKeysAreRead) {
    menus m("Right Esc");
    m.run();
    // read 0: FILES open under the bar; read 1: EDITOR open instead
    // the bar window starts at column 1, its titles at its columns 1, 12,
    // 24 and 40
    EXPECT_EQ(m.h.text_at(0, 1), "  FILES      EDITOR      RESOLUTION      SETUP");
    EXPECT_EQ(m.h.text_at(0, 3), " │Get next input file│");
    EXPECT_EQ(m.h.text_at(1, 3), std::string(12, ' ') + "│Edit a file           │");
    // the current item is highlighted, pull-down items carry a hot-key mark
    // in attribute 6 on their first character; the prompt is on the bottom line
    EXPECT_EQ(m.h.text_at(0, 24), "Pick the next file");
}

TEST(Menu, AttributesOfTheHighlightAndTheHotKeyMark) {
    menus m("Down Esc");
    m.run();
    // read 0: the bar title and the first item in the highlight, the other
    // items with their hot-key mark (attribute 6) on the first character
    EXPECT_EQ(m.h.attr_at(0, 1, 2), 0x70);
    EXPECT_EQ(m.h.attr_at(0, 1, 13), 0x07);
    EXPECT_EQ(m.h.attr_at(0, 3, 2), 0x70);
    EXPECT_EQ(m.h.attr_at(0, 4, 2), 0x06);
    EXPECT_EQ(m.h.attr_at(0, 4, 3), 0x07);
    // read 1: the highlight moved down, the first item got its mark back
    EXPECT_EQ(m.h.attr_at(1, 3, 2), 0x06);
    EXPECT_EQ(m.h.attr_at(1, 4, 2), 0x70);
    // a prompt that begins with a number puts the hot key there
    tw::menu_item it;
    it.text = "Get next";
    it.prompt = "4Pick";
    EXPECT_EQ(tw::menu_hotkey(it), 'n');
    it.prompt = "Pick";
    EXPECT_EQ(tw::menu_hotkey(it), 'G');
    // after leaving everything is restored
    EXPECT_EQ(m.h.text(3), "");
}

TEST(Menu, KeysWithinAPullDownAndActionResults) {
    struct {
        const char* script;
        int result;
        std::vector<std::string> ran;
        int files_item;
    } cases[] = {
        {"Down Enter Esc", 1, {"Merge files"}, 1},
        {"s Esc", 1, {"Save"}, 2},                    // the letter key runs it
        {"S Esc", 1, {"Save"}, 2},
        {"Down Down Down Enter Esc", 1, {"Save"}, 2},  // no wrap at the end
        {"Up Enter Esc", 1, {"Get next input file"}, 0},
        {"End Enter Esc", 1, {"Save"}, 2},
        {"Enter", -2, {"Get next input file"}, 0},     // -2 leaves the menu
        {"Enter Enter Esc", 0, {"Get next input file", "Get next input file"}, 0},  // 0 stays
        {"z Esc", 1, {}, 0},
    };
    for (const auto& c : cases) {
        menus m(c.script);
        m.result = c.result;
        EXPECT_EQ(m.run(), 1);
        EXPECT_EQ(m.ran, c.ran) << c.script;
        EXPECT_EQ(m.files.current, c.files_item) << c.script;
        EXPECT_EQ(m.h.keys_left(), 0) << c.script;
    }
}

TEST(Menu, AfterAnActionThePullDownClosesAndTheBarIsCurrent) {
    menus m("Enter Right Esc");
    m.run();
    EXPECT_EQ(m.ran, std::vector<std::string>{"Get next input file"});
    // Right on the bar after the close moved to EDITOR and opened it
    EXPECT_EQ(m.bar.current, 1);
    EXPECT_EQ(m.h.text_at(1, 3), "");  // while Right was read no pull-down was open
}

TEST(Menu, EscWithoutLeaveOptionAndAQuitHandler) {
    menus m("Esc Esc");
    m.bar.leave_on_esc = false;
    auto old = tw::menu_keys().bind(tw::key::f10, [](tw::menu_run&, int) { return tw::mexit_leave; });
    m.h.keys("F10");
    m.run();
    EXPECT_EQ(m.h.keys_left(), 0);
    tw::menu_keys().bind(tw::key::f10, old);
    // a quit handler on Esc that asks first: "N" stays where it was
    menus q("Right Esc Esc");
    int asked = 0;
    tw::menu_keys().bind(tw::key::esc, [&](tw::menu_run&, int) { return ++asked == 2 ? tw::mexit_leave : tw::mexit_stay; });
    q.run();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(q.bar.current, 1);
}

TEST(Menu, KitErrorsAndTheTraceOfTheHandlers) {
    menus m("Enter");
    m.files.items[0].action = nullptr;
    m.h.keys("Esc");
    tw::kit_error_clear();
    m.run();
    EXPECT_EQ(tw::kit_errno(), 61);
    EXPECT_EQ(tw::kit_error_trace(), (std::vector<std::string>{"mn_proc", "kmsel"}));
    EXPECT_EQ(tw::mn_proc(4, m.bar), -1);
    EXPECT_EQ(tw::kit_errno(), 64);
    EXPECT_EQ(tw::trace_depth(), 0);
}

TEST(Menu, HelpOfTheCurrentItem) {
    menus m("Down F1 Esc");
    std::string help;
    tw::menu_keys().bind(tw::key::f1, [&](tw::menu_run&, int) {
        help = tw::current_help();
        return tw::mexit_stay;
    });
    m.run();
    EXPECT_EQ(help, "601");
}

// The message line and the prompts share the bottom row: a message shown
// without waiting (by a key handler or an item's action) stays while the
// next key is read, then the prompt written next takes the row again.
TEST(Menu, TheNextPromptReplacesAMessage) {
    struct {
        const char* script;
        int read;          // the key read whose screen is looked at
        const char* row24;
    } cases[] = {
        {"F1 Down Esc", 0, "Pick the next file"},
        {"F1 Down Esc", 1, " No help for this item"},  // F1's message (from column 1) while Down is read
        {"F1 Down Esc", 2, "Merge the input"},        // the next item's prompt
        {"F1 z Esc", 2, "Pick the next file"},        // a key that moves nothing: the same prompt
        {"F1 F1 Esc", 2, " No help for this item"},    // shown again by the second F1
        {"Enter Right Esc", 1, " Input loaded"},       // an action's message while Right is read
        {"Enter Right Esc", 2, "Edit a file"},        // EDITOR's first prompt
    };
    for (const auto& c : cases) {
        menus m(c.script);
        m.files.items[0].action = [] {
            tw::message("Input loaded", 1);
            return 1;
        };
        m.files.items[1].prompt = "Merge the input";
        m.editor.items[0].prompt = "Edit a file";
        auto old = tw::menu_keys().bind(tw::key::f1, [](tw::menu_run&, int) {
            tw::message("No help for this item", 1);
            return tw::mexit_stay;
        });
        m.run();
        tw::menu_keys().bind(tw::key::f1, old);
        ASSERT_GT(m.h.reads(), c.read) << c.script;
        EXPECT_EQ(m.h.text_at(c.read, 24), c.row24) << c.script << " read " << c.read;
    }
}

TEST(Menu2, MovesPagesAndReturnsTheRow) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) lines.push_back("line " + std::to_string(i));
    lines[6] = "Seven";
    tw::memfile rows = tw::memfile::from_rows(lines, 80);
    struct {
        const char* script;
        bool letters;
        int result;
    } cases[] = {
        {"Enter", false, 1},
        {"Down Down Enter", false, 3},
        {"PgDn Enter", false, 11},          // 10 rows shown: the cursor keeps its screen row
        {"Down PgDn PgDn PgDn Enter", false, 22},  // the last page keeps the screen row too
        {"End Enter", false, 30},
        {"End Home Enter", false, 1},
        {"Esc", false, 0},
        {"s", true, 7},                      // letter select: first row starting with s or S
        {"s Enter", false, 1},               // without it the letter beeps
    };
    for (const auto& c : cases) {
        tw::headless h(c.script);
        tw::settings().letter_select = c.letters;
        tw::window w(5, 4, 12, 20, tw::border::single);
        EXPECT_EQ(tw::menu2(rows, 18, w, 1), c.result) << c.script;
    }
    tw::headless h("Enter");
    tw::window w(5, 4, 12, 20, tw::border::single);
    EXPECT_EQ(tw::menu2(rows, 18, w, 25), 25);
    EXPECT_EQ(h.text_at(0, 6), "    │line 21           │");  // the last page shown
}

} // namespace
