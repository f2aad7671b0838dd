// The pin list editor: its row checks, and a run by keys.
#include <gtest/gtest.h>

#include "textwin/headless.h"
#include "textwin/window.h"
#include "zlmjoin/choice.h"
#include "zlmjoin/pinlist.h"

namespace {

// A screen row with the border's line drawing taken one column each.
std::string columns(std::string line) {
    for (std::size_t i; (i = line.find("\u2502")) != std::string::npos;) line.replace(i, 3, "|");
    return line;
}

struct record_ui : zj_ui {
    std::vector<int> shown;
    void message(int, int n, const std::vector<msg_value>&) override { shown.push_back(n); }
    void status_message(int) override {}
    bool ask_yes_no(const std::string&) override { return true; }
    void show_log(const std::string&) override {}
    void show_status() override {}
};

item* add_pin(item_list& l, const char* name, int number, int refs = 0) {
    item* p = new_pin_item();
    p->pin->name_read = name;
    p->pin->number_read = static_cast<std::int16_t>(number);
    p->pin->refs = static_cast<std::int16_t>(refs);
    list_insert(l, p);
    return p;
}

std::string names(const item_list& l) {
    std::string r;
    for (const item* p = l.first; p; p = p->next) r += get_name_str(p, view_effective) + ",";
    return r;
}

struct pinlist : ::testing::Test {
    zj_state s;
    record_ui ui;
    void TearDown() override { free_all(s); }
};

TEST_F(pinlist, RowOrders) {
    add_pin(s.out_pins, "b", 3);
    add_pin(s.out_pins, "A", 0);
    add_pin(s.out_pins, "C", 1);
    const std::pair<int, std::string> cases[] = {{1, "b,A,C,"}, {2, "C,A,b,"}, {3, "C,b,A,"}, {4, "A,b,C,"}};
    for (const auto& [order, expected] : cases) {
        s.sort_order = order;
        std::string got;
        for (const item* p : pin_rows_in_order(s)) got += get_name_str(p, view_read) + ",";
        EXPECT_EQ(got, expected) << order;
    }
    EXPECT_EQ(names(s.out_pins), "b,A,C,"); // the list keeps its order
}

TEST_F(pinlist, RowChecks) {
    item* a = add_pin(s.out_pins, "A", 1, 2);
    add_pin(s.out_pins, "B", 2);
    struct {
        std::vector<std::string> texts;
        int result;
        bool keep;
        std::string name_after, number_after;
    } cases[] = {
        {{"PUN", "1", " A", "", ""}, 63, false, " A", "1"},
        {{"PIN", "1x", " A", "", ""}, 63, false, " A", "1x"},
        {{"PIN", "1", "/A-B", "", ""}, 63, false, "/A-B", "1"},
        {{"PIN", "1", "", "", ""}, 71, false, " A", "1"},   // referenced: the name comes back
        {{"PIN", "1", " b", "", ""}, 64, false, " A", "1"}, // another pin's name
        {{"node", "???", "/AX", "LATCHED", "c"}, 0, true, "/AX", "???"},
        {{"PIN", "2", " AX", "", ""}, 65, true, " AX", "?"}, // B has 2
    };
    for (auto& c : cases) {
        pin_row row{a, false, true};
        std::vector<std::string> t = c.texts;
        row.keep = true;
        EXPECT_EQ(pin_row_check(s, row, t, false), c.result) << c.texts[0] << c.texts[1] << c.texts[2];
        if (c.result == 63) EXPECT_FALSE(row.keep);
        EXPECT_EQ(t[2], c.name_after) << c.texts[2];
        EXPECT_EQ(t[1], c.number_after) << c.texts[1];
    }
    EXPECT_EQ(get_name_str(a, view_effective), "AX");
    EXPECT_EQ(pin_number(a, view_effective), 0);
    EXPECT_EQ(get_name_str(a, view_read), "A"); // pending until the end
}

TEST_F(pinlist, EditByKeys) {
    kvlin(std::string(SAMPLE_DIR) + "/dat/parse.msg");
    s.header.chip = "U1";
    s.header.device = "KVL20V8";
    add_pin(s.out_pins, "A", 1);    // blanked: removed
    add_pin(s.out_pins, "B", 2, 1); // referenced, kept
    // Through the eight header fields into the table; blank A's name;
    // on the third row (the first empty one) a new pin that takes B's
    // number; accept.
    tw::headless h("Enter Enter Enter Enter Enter Enter Enter Enter "
                   "Enter Enter \"               \" Enter Enter Enter "
                   "Down Down Home \"PIN\" Enter \"2\" Enter \"NEWPIN\" Enter F10");
    pin_list_editor(s, ui);
    EXPECT_EQ(names(s.out_pins), "B,NEWPIN,");
    EXPECT_EQ(ui.shown, std::vector<int>{65});
    const item* n = s.out_pins.last;
    EXPECT_EQ(pin_number(n, view_read), 0);
    EXPECT_EQ(n->pin->changes, 0);
    EXPECT_TRUE(s.flags.pin_list_edited);
    EXPECT_TRUE(s.flags.changed_since_save);
    EXPECT_TRUE(s.flags.header_present);
    EXPECT_EQ(s.header.chip, "U1");
}

// The table stands at row 11, column 5 of the form, one pin a line, the
// columns at 2 (P/N), 8 (Number) and 16 (Name); the screen adds the
// border's row and column.
TEST_F(pinlist, TableRowsLineByLine) {
    kvlin(std::string(SAMPLE_DIR) + "/dat/parse.msg");
    s.header.chip = "U1";
    s.header.device = "KVL20V8";
    add_pin(s.out_pins, "A", 1);
    add_pin(s.out_pins, "B", 2);
    add_pin(s.out_pins, "C", 3);
    tw::headless h("F10");
    pin_list_editor(s, ui);
    const char* names[] = {"A", "B", "C"};
    for (int r = 0; r < 3; ++r) {
        const std::string line = columns(h.text_at(0, 12 + r));
        ASSERT_GE(line.size(), 24u) << r;
        EXPECT_EQ(line.substr(8, 4), "PIN ") << r;
        EXPECT_EQ(line.substr(14, 2), std::to_string(r + 1) + " ") << r;
        EXPECT_EQ(line.substr(22, 3), std::string(" ") + names[r] + " ") << r;
    }
}

TEST_F(pinlist, HeaderChecks) {
    kvlin(std::string(SAMPLE_DIR) + "/dat/parse.msg");
    // An empty chip name (66), then a device not in the list (62).
    tw::headless h("Enter Enter Enter Enter Enter Enter Enter \"U-1\" Enter Home \"U1 \" Enter \"NOSUCH\" Enter "
                   "Home \"vexa236   \" F10");
    pin_list_editor(s, ui);
    EXPECT_EQ(ui.shown, (std::vector<int>{66, 66, 62}));
    EXPECT_EQ(s.header.chip, "U1");
    EXPECT_EQ(s.header.device, "vexa236");
    EXPECT_EQ(s.out_pins.first, nullptr); // the unused empty rows leave no pins
}

} // namespace
