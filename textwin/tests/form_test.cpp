// Forms: pictures and the line editor, moves with their checks and hooks,
// F10 and Esc, protected fields and their pick lists, scrolling tables.
#include "textwin/form.h"
#include "textwin/headless.h"
#include "textwin/memfile.h"

#include <gtest/gtest.h>

namespace {

tw::field text_field(int row, const char* prompt, int value_col, const char* picture) {
    tw::field f;
    f.row = row;
    f.col = 1;
    f.prompt = prompt;
    f.value_col = value_col;
    f.picture = picture;
    return f;
}

// One field read with a script; the value it ends with.
std::string typed(const char* picture, const char* start, const char* script, int* bells = nullptr) {
    tw::headless h(script);
    tw::window w(0, 0, 5, 40);
    tw::form f(&w);
    f.fields.push_back(text_field(1, "V", 5, picture));
    f.set(0, start);
    f.read();
    if (bells) *bells = h.bells();
    return f.raw(0, 0);
}

TEST(LineEditor, PicturesAndEditingKeys) {
    struct {
        const char* picture;
        const char* start;
        const char* script;
        const char* value;
    } cases[] = {
        {"XXXXX", "", "\"ab\" F10", "ab   "},
        {"!!!!", "", "\"ab1\" F10", "AB1 "},
        {"99999", "", "\"1a2\" F10", "12   "},          // a letter refused in a digit place
        {"AAAA", "", "\"a1b\" F10", "ab  "},             // a digit refused in a letter place
        {"99/99/99", "", "\"122626\" F10", "12/26/26"},  // fixed characters are stepped over
        {" A ", "N", "y F10", " y "},
        {"XXXXX", "abcde", "Home x F10", "xbcde"},         // overwrite
        {"XXXXX", "abc", "Home Ins x F10", "xabc "},       // insert
        {"XXXXX", "abcd", "Home Ins x F10", "xabcd"},
        {"XXXXX", "abcde", "Home Ins x F10", "abcde"},     // full: insert refused
        {"XXXXX", "abc", "End x F10", "abcx "},
        {"XXXXX", "abc", "End BS F10", "ab   "},
        {"XXXXX", "abc", "Home Del F10", "bc   "},
        {"XXXXX", "abc", "Home Right Right Left Del F10", "ac   "},
        {"99/99/99", "12/26/26", "End BS BS F10", "12/26/  "},
        {"XXX", "abc", "End y F10", "abc"},                // full: refused, no move on
        {"XXX", "", "\"abcd\" F10", "abc"},
        {"XXX", "", "\"abc\" BS BS \"x\" F10", "ax "},      // Backspace from past the end
        {"XXXXX", "a c", "Home Right Ins b F10", "ab c "},
        {"XXXXX", "abc", "End Left Left BS F10", "bc   "},
    };
    for (const auto& c : cases) EXPECT_EQ(typed(c.picture, c.start, c.script), c.value) << c.script;
    int bells = 0;
    typed("999", "", "\"x\" F10", &bells);
    EXPECT_EQ(bells, 1);
    typed("XX", "", "\"abc\" F10", &bells);
    EXPECT_EQ(bells, 1);
}

TEST(Values, SetPadsAndGetTrims) {
    tw::headless h;
    tw::window w(0, 0, 5, 40);
    tw::form f(&w);
    f.fields.push_back(text_field(0, "", 0, "XXXXXX"));
    f.fields.push_back(text_field(1, "", 0, "99/99/99"));
    f.fields.push_back(text_field(2, "", 0, "!!!"));
    f.set(0, "  ab");
    f.set(1, "01/02/03");
    f.set(2, "abcdef");
    EXPECT_EQ(f.raw(0, 0), "  ab  ");
    EXPECT_EQ(f.get(0), "  ab");
    EXPECT_EQ(f.get(1), "01/02/03");
    EXPECT_EQ(f.get(2), "ABC");
}

// Three fields on rows 1, 2 and 4; which field ends current after a script.
struct three {
    tw::headless h;
    tw::window w{0, 0, 8, 40};
    tw::form f{&w};
    std::vector<std::string> seen;  // "exit N how target" and "entry N"
    explicit three(const char* script) : h(script) {
        const int rows[3] = {1, 2, 4};
        for (int i = 0; i < 3; ++i) {
            tw::field fl = text_field(rows[i], "F", 5, "XXX");
            fl.on_exit = [this, i](tw::field_event& ev) {
                seen.push_back("exit " + std::to_string(i) + " " + std::to_string(static_cast<int>(ev.how)) + " " +
                               std::to_string(ev.target));
            };
            fl.on_entry = [this, i](tw::field_event&) { seen.push_back("entry " + std::to_string(i)); };
            f.fields.push_back(fl);
        }
    }
};

TEST(Moves, NextPreviousUpDownAndWrap) {
    struct {
        const char* script;
        bool past_last_accepts;
        int current;
        tw::form_end end;
    } cases[] = {
        {"Enter F10", false, 1, tw::form_end::accepted},
        {"Tab Tab F10", false, 2, tw::form_end::accepted},
        {"Enter Enter Enter F10", false, 0, tw::form_end::accepted},  // wraps
        {"BTab F10", false, 2, tw::form_end::accepted},               // wraps backward
        {"Down Down Up F10", false, 1, tw::form_end::accepted},
        {"Up F10", false, 0, tw::form_end::accepted},                 // nothing above
        {"PgDn PgDn PgUp Esc", false, 1, tw::form_end::aborted},
        {"Enter Enter Enter", true, 2, tw::form_end::accepted},       // exit past the last field accepts
    };
    for (const auto& c : cases) {
        three t(c.script);
        t.f.exit_past_last = c.past_last_accepts;
        EXPECT_EQ(t.f.read(), c.end) << c.script;
        EXPECT_EQ(t.f.current(), c.current) << c.script;
    }
}

TEST(Moves, HooksSeeTheMoveAndTheTargetButNotF10OrEsc) {
    three t("Enter BTab Down F10");
    t.f.read();
    std::vector<std::string> want = {"entry 0",   "exit 0 1 1", "entry 1", "exit 1 2 0",
                                     "entry 0",   "exit 0 4 1", "entry 1"};
    EXPECT_EQ(t.seen, want);
    three e("Esc");
    e.f.read();
    EXPECT_EQ(e.seen, std::vector<std::string>{"entry 0"});
}

TEST(Moves, AnExitHookSteersOrEndsTheForm) {
    three t("Enter Enter F10");
    t.f.fields[1].on_exit = [](tw::field_event& ev) { ev.target = 0; };  // always back to the first
    t.f.fields[0].on_exit = nullptr;
    t.f.read();
    EXPECT_EQ(t.f.current(), 0);
    three e("Enter Enter x");
    e.f.fields[1].on_exit = [](tw::field_event& ev) { ev.end = tw::form_end::left_down; };
    EXPECT_EQ(e.f.read(), tw::form_end::left_down);
    EXPECT_EQ(e.h.keys_left(), 1);
}

TEST(Checks, RefusalKeepsTheCursorAndF10GoesToTheFirstFailingField) {
    three t("Enter \"bad\" Enter Home \"ok \" Enter Up F10 Home \"fin\" F10");
    auto refuse_bad = [](tw::field_event& ev) {
        return ev.value(ev.field) == "bad" ? tw::check_result::refuse : tw::check_result::accept;
    };
    t.f.fields[1].check = refuse_bad;
    t.f.fields[2].check = [](tw::field_event& ev) {
        return ev.value(ev.field) == "fin" || ev.how != tw::move::accept ? tw::check_result::accept
                                                                          : tw::check_result::refuse;
    };
    // "bad" is refused on Enter; "ok " is typed over it from the start
    // (typing goes on where the cursor stands); Up from field 2
    // passes; F10 finds field 2 failing and puts the cursor there.
    EXPECT_EQ(t.f.read(), tw::form_end::accepted);
    EXPECT_EQ(t.f.get(1), "ok");
    EXPECT_EQ(t.f.get(2), "fin");
    EXPECT_EQ(t.h.bells(), 2);
}

TEST(Checks, RequiredDateAndTheMenuProgramsExitTest) {
    struct {
        bool feval;
        const char* script;
        const char* date;
        int current;
    } cases[] = {
        {false, "Enter F10", "02/30/26", 0},   // not a real date
        {false, "Enter F10", "02/29/24", 1},
        {false, "Down F10", "13/01/26", 0},    // the kit's test checks Down too
        {true, "Down F10", "13/01/26", 0},      // _feval lets Down pass, F10 still checks
        {true, "Down", "13/01/26", 1},
    };
    for (const auto& c : cases) {
        tw::headless h(c.script);
        tw::window w(0, 0, 5, 40);
        tw::form f(&w);
        tw::field d = text_field(0, "Date", 6, "99/99/99");
        d.type = tw::field_type::date;
        f.fields.push_back(d);
        f.fields.push_back(text_field(1, "Name", 6, "XXXX"));
        if (c.feval) f.exit_test = tw::_feval;
        f.set(0, c.date);
        f.read();
        EXPECT_EQ(f.current(), c.current) << c.script << " " << c.date;
    }
    EXPECT_TRUE(tw::valid_mdy(tw::today_mdy()));
    {
        // a blank date field starts with today's date
        tw::headless h("F10");
        tw::window w(0, 0, 5, 40);
        tw::form f(&w);
        tw::field d = text_field(0, "Date", 6, "99/99/99");
        d.type = tw::field_type::date;
        f.fields.push_back(d);
        EXPECT_EQ(f.read(), tw::form_end::accepted);
        EXPECT_EQ(f.get(0), tw::today_mdy());
    }
    tw::headless h("Enter \"x\" Enter F10");
    tw::window w(0, 0, 5, 40);
    tw::form f(&w);
    tw::field r = text_field(0, "Req", 6, "XXX");
    r.options = tw::fopt::required;
    f.fields.push_back(r);
    f.fields.push_back(text_field(1, "Other", 6, "XXX"));
    f.read();
    EXPECT_EQ(f.get(0), "x");
    EXPECT_EQ(f.current(), 1);
}

TEST(Protected, TypingRefusedValuesFromTheList) {
    tw::headless h("\"Q\" F2 Down Down Enter F10");
    tw::memfile lists = tw::memfile::from_rows({"*PIN_NODE", "PIN", "NODE", "*OTHER", "x"}, 13);
    tw::window w(0, 0, 5, 40);
    tw::form f(&w);
    tw::field p = text_field(1, "P/N", 5, "XXXX");
    p.options = tw::fopt::protect;
    p.list.file = &lists;
    p.list.label = "*PIN_NODE";
    f.fields.push_back(p);
    f.read();
    EXPECT_EQ(f.get(0), "NODE");  // Down at the list's end stays on NODE
    EXPECT_EQ(h.bells(), 1);
    EXPECT_NE(tw::message_text().find("protected"), std::string::npos);
}

// Del and Backspace take a chosen value back: a protected field with a
// pick list is emptied whole (never a part of a choice left), typing is
// still refused, and a protected field without a list stays read only.
TEST(Protected, DelAndBackspaceEmptyAFieldWithAList) {
    tw::memfile lists = tw::memfile::from_rows({"*PIN_NODE", "PIN", "NODE"}, 13);
    enum class choices { file, items, none };
    struct {
        choices list;
        const char* script;
        const char* value;
        int bells;
    } cases[] = {
        {choices::file, "Del F10", "", 0},
        {choices::file, "End BS F10", "", 0},
        {choices::file, "Home Right Del F10", "", 0},  // not "NDE"
        {choices::file, "Right BS F10", "", 0},        // not "ODE"
        {choices::items, "Del F10", "", 0},
        {choices::file, "Del \"x\" F10", "", 1},       // typing into it stays refused
        {choices::file, "Del F2 Enter F10", "PIN", 0}, // emptied, then chosen again
        {choices::none, "Del F10", "NODE", 1},
        {choices::none, "End BS F10", "NODE", 1},
    };
    for (const auto& c : cases) {
        tw::headless h(c.script);
        tw::window w(0, 0, 5, 40);
        tw::form f(&w);
        tw::field p = text_field(1, "P/N", 5, "XXXX");
        p.options = tw::fopt::protect;
        if (c.list == choices::file) p.list = {&lists, "*PIN_NODE", {}};
        if (c.list == choices::items) p.list.items = {"PIN", "NODE"};
        f.fields.push_back(p);
        f.set(0, "NODE");
        f.read();
        EXPECT_EQ(f.raw(0, 0), (std::string(c.value) + "    ").substr(0, 4)) << c.script;
        EXPECT_EQ(h.bells(), c.bells) << c.script;
    }
}

TEST(Protected, EscKeepsTheValueAndAMissingListSaysSo) {
    tw::memfile lists = tw::memfile::from_rows({"*newDEVICEs", "*moreDEVICEs", "KV16"}, 13);
    for (const char* label : {"*newDEVICEs", "*absent"}) {
        tw::headless h("F2 F10");
        tw::window w(0, 0, 5, 40);
        tw::form f(&w);
        tw::field d = text_field(1, "Device", 10, "!!!!!!");
        d.list = {&lists, label, {}};
        f.fields.push_back(d);
        f.set(0, "OLD");
        f.read();
        EXPECT_EQ(f.get(0), "OLD");
        EXPECT_EQ(tw::message_text(), "No choices available") << label;
    }
    tw::headless h("F2 Down Esc F10");
    tw::window w(0, 0, 5, 40);
    tw::form f(&w);
    tw::field d = text_field(1, "Device", 10, "!!!!!!");
    d.list.items = {"A1", "B2"};
    f.fields.push_back(d);
    f.set(0, "OLD");
    f.read();
    EXPECT_EQ(f.get(0), "OLD");
}

TEST(Protected, TheListOpensBesideTheField) {
    tw::headless h("F2 Down Enter F10");
    tw::window w(2, 3, 5, 40, tw::border::single);
    w.show();
    tw::form f(&w);
    tw::field d = text_field(1, "Dev", 5, "XXXX");
    d.list.items = {"PIN", "NODE"};
    f.fields.push_back(d);
    f.read();
    EXPECT_EQ(f.get(0), "NODE");
    // while Down was read: the field at screen row 4, columns 9-12, the
    // list right of it from column 14, its first item current
    const std::string right = std::string(22, ' ') + "│";
    EXPECT_EQ(h.text_at(1, 4), "   │ Dev      ┌────┐" + right);
    EXPECT_EQ(h.text_at(1, 5), "   │" + std::string(10, ' ') + "│PIN │" + right);
    // it reaches over the window's bottom border
    auto rule = [](int n) { std::string r; for (int i = 0; i < n; ++i) r += "─"; return r; };
    EXPECT_EQ(h.text_at(1, 6), "   └" + rule(10) + "│NODE│" + rule(22) + "┘");
    EXPECT_EQ(h.text_at(1, 7), std::string(14, ' ') + "└────┘");
    // the list is gone afterwards
    EXPECT_EQ(h.text(5), "   │" + std::string(38, ' ') + "│");
}

TEST(Drawing, AFormOnTheScreen) {
    tw::headless h;
    tw::window w(1, 2, 5, 30, tw::border::double_line, 0x07, " Box ");
    w.show();
    tw::form f(&w);
    f.texts.push_back({0, -1, "Head", -1});
    f.fields.push_back(text_field(1, "Name", 8, "XXXXX"));
    f.fields.push_back(text_field(2, "Date", 8, "99/99/99"));
    f.set(0, "ab");
    EXPECT_EQ(tw::fm_upd(f), 0);
    // columns 2 to 31: the title centred on the border, the text item
    // centred in the 28 columns inside
    auto dbl = [](int n) { std::string r; for (int i = 0; i < n; ++i) r += "═"; return r; };
    const std::string want[] = {
        "",
        "  ╔" + dbl(11) + " Box " + dbl(12) + "╗",
        "  ║" + std::string(12, ' ') + "Head" + std::string(12, ' ') + "║",
        "  ║ Name   ab" + std::string(18, ' ') + "║",
        "  ║ Date     /  /" + std::string(14, ' ') + "║",
        "  ╚" + dbl(28) + "╝",
    };
    for (int r = 0; r < 6; ++r) EXPECT_EQ(h.text(r), want[r]) << r;
    EXPECT_EQ(h.attr(3, 11), 0x70);  // the value in reverse
    EXPECT_EQ(h.attr(3, 16), 0x07);
    tw::form none(nullptr);
    EXPECT_EQ(tw::fm_upd(none), 71);
}

// A table of 6 rows, 3 shown, columns A (0), B (5), row number (10, skipped).
struct table {
    tw::headless h;
    tw::window w{0, 0, 5, 20, tw::border::single};
    tw::form f{&w, 6, 3};
    std::vector<std::string> rows_seen;
    explicit table(const char* script) : h(script) {
        w.show();
        f.fields.push_back(text_field(0, "", 0, "XXXX"));
        f.fields.push_back(text_field(0, "", 5, "XXXX"));
        tw::field n = text_field(0, "", 10, "XXX");
        n.options = tw::fopt::protect | tw::fopt::skip;
        f.fields.push_back(n);
        for (int r = 0; r < 6; ++r) f.set(r, 2, std::to_string(r + 1));
        f.row_entry = [this](tw::field_event& ev) { rows_seen.push_back("in " + std::to_string(ev.row)); };
        f.row_exit = [this](tw::field_event& ev) { rows_seen.push_back("out " + std::to_string(ev.row)); };
    }
};

TEST(Table, MovesKeepTheColumnPageAndLeave) {
    struct {
        const char* script;
        tw::form_end end;
        int row, col, top;
    } cases[] = {
        {"Tab Down Down F10", tw::form_end::accepted, 2, 1, 0},
        {"Tab Tab F10", tw::form_end::accepted, 1, 0, 0},        // past the row's last field: next row
        {"Down Down Down F10", tw::form_end::accepted, 3, 0, 1},  // scrolls by one
        {"PgDn F10", tw::form_end::accepted, 3, 0, 3},
        {"PgDn PgDn PgDn F10", tw::form_end::accepted, 5, 0, 3},
        {"PgDn PgUp F10", tw::form_end::accepted, 0, 0, 0},
        {"BTab", tw::form_end::left_up, 0, 0, 0},                // off the first field
        {"C-Home", tw::form_end::left_up, 0, 0, 0},
        {"Down C-End", tw::form_end::left_down, 1, 0, 0},
        {"PgDn PgDn Tab Tab", tw::form_end::left_down, 5, 1, 3},  // off the last field
        {"Up F10", tw::form_end::accepted, 0, 0, 0},
    };
    for (const auto& c : cases) {
        table t(c.script);
        tw::form_keys().bind(tw::key::pgdn, tw::fk_page_down);
        tw::form_keys().bind(tw::key::pgup, tw::fk_page_up);
        EXPECT_EQ(t.f.read(), c.end) << c.script;
        EXPECT_EQ(t.f.current_row(), c.row) << c.script;
        EXPECT_EQ(t.f.current(), c.col) << c.script;
        EXPECT_EQ(t.f.top_row(), c.top) << c.script;
    }
}

TEST(Table, RowsShownRowHooksAndValuesOfTheSameRow) {
    table t("\"ab\" Tab \"cd\" Down Down Down F10");
    std::string other;
    t.f.fields[1].check = [&](tw::field_event& ev) {
        if (ev.row == 0) other = ev.value(ev.field - 1);  // the row's first column
        return tw::check_result::accept;
    };
    t.f.read();
    EXPECT_EQ(other, "ab");
    EXPECT_EQ(t.f.get(0, 0), "ab");
    EXPECT_EQ(t.f.get(0, 1), "cd");
    std::vector<std::string> want = {"in 0", "out 0", "in 1", "out 1", "in 2", "out 2", "in 3"};
    EXPECT_EQ(t.rows_seen, want);
    // rows 1 to 3 are shown after the scroll
    // the row number column at window column 10, screen column 11
    EXPECT_EQ(t.h.text(1), "│          2       │");
    EXPECT_EQ(t.h.text(3), "│          4       │");
}

TEST(Table, AHookTurnsUpOnTheFirstRowIntoLeavingUpward) {
    table t("Down Up Up");
    t.f.fields[0].on_exit = [](tw::field_event& ev) {
        if (ev.how == tw::move::up && ev.value(2) == "1") ev.end = tw::form_end::left_up;
    };
    EXPECT_EQ(t.f.read(), tw::form_end::left_up);
    EXPECT_EQ(t.h.keys_left(), 0);
}

TEST(Table, AHookSteersTheLastMoveBackIntoTheTable) {
    // moving on from the last field of the last row would leave downward;
    // the exit hook sends the cursor to column 1 of the same row instead
    table t("PgDn PgDn Tab Tab F10");
    tw::form_keys().bind(tw::key::pgdn, tw::fk_page_down);
    t.f.fields[1].on_exit = [](tw::field_event& ev) {
        if (ev.target_row < 0) ev.target = 0;
    };
    EXPECT_EQ(t.f.read(), tw::form_end::accepted);
    EXPECT_EQ(t.f.current_row(), 5);
    EXPECT_EQ(t.f.current(), 0);
}

TEST(Table, PickListsRowByRow) {
    table t("F2 Down Enter Down F2 Enter Down F2 Enter F10");
    t.f.fields[0].list.items = {"PLN"};
    t.f.row_choices = [](int row, int field) -> std::vector<std::string> {
        if (field != 0 || row == 2) return {};
        return {"R" + std::to_string(row) + "A", "R" + std::to_string(row) + "B"};
    };
    EXPECT_EQ(t.f.read(), tw::form_end::accepted);
    EXPECT_EQ(t.f.get(0, 0), "R0B");
    EXPECT_EQ(t.f.get(1, 0), "R1A");
    EXPECT_EQ(t.f.get(2, 0), "PLN");  // no list of its own: the field's
}

// In a table a protected cell with the table's list for its row is emptied
// by Del, and its check sees the empty value; a cell without a list stays.
TEST(Table, DelEmptiesAProtectedCellWithARowList) {
    table t("Del Down Del F10");
    t.f.fields[0].options = tw::fopt::protect;
    t.f.row_choices = [](int row, int field) -> std::vector<std::string> {
        if (field != 0 || row != 0) return {};
        return {"PIN", "NODE"};
    };
    t.f.set(0, 0, "PIN");
    t.f.set(1, 0, "NODE");
    std::vector<std::string> checked;
    t.f.fields[0].check = [&](tw::field_event& ev) {
        checked.push_back(ev.value(0));
        return tw::check_result::accept;
    };
    EXPECT_EQ(t.f.read(), tw::form_end::accepted);
    EXPECT_EQ(t.f.get(0, 0), "");
    EXPECT_EQ(t.f.get(1, 0), "NODE");
    EXPECT_EQ(checked, (std::vector<std::string>{"", "NODE"}));
}

TEST(Answer, PresetTypedAndEsc) {
    struct {
        const char* script;
        char answer;
    } cases[] = {{"Enter", 'N'}, {"y Enter", 'y'}, {"Y F10", 'Y'}, {"y Esc", 'N'}, {"1 Enter", 'N'}};
    for (const auto& c : cases) {
        tw::headless h(c.script);
        tw::answer_box_layout s;
        s.title = " Abort! ";
        s.status = "Quitting 'New Design File' option.";
        EXPECT_EQ(tw::answer_box(s), c.answer) << c.script;
        // the box while the first key was read
        auto rule = [](int n) { std::string r; for (int i = 0; i < n; ++i) r += "─"; return r; };
        EXPECT_EQ(h.text_at(0, 10), std::string(20, ' ') + "┌" + rule(12) + " Abort! " + rule(13) + "┐");
        EXPECT_EQ(h.text_at(0, 13), std::string(20, ' ') + "│    Are You Sure? Y/N  N" + std::string(9, ' ') + "│");
        EXPECT_EQ(h.text_at(0, 24), "Quitting 'New Design File' option.");
        EXPECT_EQ(h.text(13), "");
    }
}

TEST(Answer, OnTheMessageLine) {
    struct {
        const char* script;
        char answer;
    } cases[] = {{"Enter", 'N'}, {"y Enter", 'y'}, {"Esc", 'N'}};
    for (const auto& c : cases) {
        tw::headless h(c.script);
        tw::window under(20, 0, 5, 80, tw::border::single);
        under.show();
        EXPECT_EQ(tw::answer_line("Merge anyway? [Y/N]"), c.answer) << c.script;
        EXPECT_EQ(h.text_at(0, 24), "Merge anyway? [Y/N] N");
        EXPECT_EQ(h.attr_at(0, 24, 20), 0x70);
        EXPECT_EQ(h.text(24).substr(0, 3), "└");  // the line gone afterwards
    }
}

TEST(Help, TopicTextAndNone) {
    tw::memfile hf = tw::memfile::from_rows({"*TITLE", "The design's title.", "*DATA HELP", "Fill the form.", "*E"}, 80);
    struct {
        const char* ref;
        int col;           // the window's left column
        const char* top;   // its top border
        const char* line;  // its text row
    } cases[] = {
        {"*TITLE", 29, "╔══════ HELP ═══════╗", "║The design's title.║"},
        {"Plain words", 33, "╔══ HELP ═══╗", "║Plain words║"},
        {"", 30, "╔═════ HELP ══════╗", "║No help available║"},
    };
    for (const auto& c : cases) {
        tw::headless h("Esc");
        tw::set_help_file(&hf);
        tw::help_window(c.ref);
        EXPECT_EQ(h.text_at(0, 2), std::string(static_cast<std::size_t>(c.col), ' ') + c.top) << c.ref;
        EXPECT_EQ(h.text_at(0, 3), std::string(static_cast<std::size_t>(c.col), ' ') + c.line) << c.ref;
        EXPECT_EQ(h.text(3), "") << c.ref;
    }
    // a missing topic shows nothing and reads no key
    tw::headless h("x");
    tw::set_help_file(&hf);
    tw::help_window("*MISSING");
    EXPECT_EQ(h.keys_left(), 1);
    // F1 in the window shows the form's topic, scrolling keys stay inside
    tw::headless g("Down F1 Esc Enter");
    tw::set_help_file(&hf);
    tw::help_window("*TITLE", "*DATA HELP");
    // the topic's window (columns 32 to 47) over the first one
    EXPECT_NE(g.text_at(2, 3).find("Th║Fill the form.║"), std::string::npos);
}

} // namespace
