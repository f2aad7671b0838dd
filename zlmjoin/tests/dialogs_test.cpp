// The conflict dialogs, driven by key scripts on the kit's headless screen.
#include <gtest/gtest.h>

#include "textwin/headless.h"
#include "textwin/window.h"
#include "zlmjoin/conflicts.h"
#include "zlmjoin/dialogs.h"
#include "zlmjoin/tests/pins.h"

namespace {

// A screen row with the border's line drawing taken one column each.
std::string columns(std::string line) {
    // The box character takes three bytes in UTF-8 but one column on screen, so replacing three
    // bytes by one makes string offsets equal to columns. Each pass removes one occurrence, which
    // is what ends the loop.
    for (std::size_t i; (i = line.find("\u2502")) != std::string::npos;) line.replace(i, 3, "|");
    return line;
}

// Keeps the message numbers in the order they are raised, so a test can compare the whole
// sequence, and still sends the formatted text through tw::message. Yes/no questions are always
// answered yes.
struct record_ui : zj_ui {
    std::vector<int> shown;
    void message(int, int n, const std::vector<msg_value>& v) override {
        shown.push_back(n);
        tw::message(msg_format(msg_text(n), v), 1);
    }
    void status_message(int) override {}
    bool ask_yes_no(const std::string&) override { return true; }
    void show_log(const std::string&) override {}
    void show_status() override {}
};

struct dialog : ::testing::Test {
    zj_state s;
    record_ui ui;
    void SetUp() override {
        msgin_text("34 same name\n38 in use: no action\n41 none\n42 bound: %d\n43 in use\n46 bad name\n67 no esc\n");
        s.flags.input_loaded = true;
        // Without this flag the dialogs refuse to open; NotAvailable clears it and gets messages
        // 40 and 39 instead.
        s.flags.output_changed = true;
    }
    void TearDown() override { free_all(s); }
};

TEST(DialogTexts, DeclarationsAndChangeNote) {
    item_list l{item_pin};
    item* a = add_pin(l, "CLK", 1, kind_pin, pol_low, st_reg);
    item* b = add_pin(l, "ND", 0, kind_node);
    // A pair is held by pointers in both directions, since each declaration names its partner
    // through its own pointer.
    a->a = b;
    b->a = a;
    pin_rename(b, "N2");
    // The partner appears under the name it was read with, followed by the new one in brackets, so
    // renaming ND to N2 gives "ND (N2)".
    EXPECT_EQ(pin_declaration(a, view_effective), "PIN  1 /CLK REG PAIR ND (N2)");
    // Number 0 is written as a question mark, and the read view ignores the rename.
    EXPECT_EQ(pin_declaration(b, view_read), "NODE ?  ND  PAIR CLK");
    EXPECT_EQ(change_note(b), "     'NODE ?  ND  PAIR CLK' to 'NODE ?  N2  PAIR CLK'");
    // A name may have at most 14 characters: A to N is accepted, A to O with 15 is not.
    for (const char* ok : {"A", "A_1[2]", "ABCDEFGHIJKLMN"}) EXPECT_TRUE(valid_pin_name(ok)) << ok;
    for (const char* bad : {"", "A-B", "ABCDEFGHIJKLMNO", "A B"}) EXPECT_FALSE(valid_pin_name(bad)) << bad;
    // This list is local and belongs to no zj_state, so free_all would not reach its items.
    remove_items(l, 0xFFFF);
}

TEST_F(dialog, RowValidation) {
    item* o = add_pin(s.out_pins, "CLK", 1, kind_pin, pol_high, st_reg);
    item* i = add_pin(s.in_pins, "clk", 2, kind_pin, pol_low, st_reg);
    add_pin(s.in_pins, "TAKEN", 5);
    detect_conflicts(s);
    item* c = s.conflicts.first;
    ASSERT_EQ(c->state, 4);
    // The rows run in order on the same conflict, so each starts from what the one before left.
    // "refused" is the message number returned, 0 when the row is accepted. A refused row changes
    // neither the state nor the effective name and leaves the typed substitute alone. The row
    // after BIND therefore starts from state 3, and its empty substitute is filled with the
    // generated name clk_002.
    struct {
        std::string action, substitute;
        int refused, state;
        std::string effective, sub_after;
    } cases[] = {
        {"rename input", "clk", 34, 4, "clk", "clk"},          // the old name
        {"RENAME INPUT", "TAKEN", 43, 4, "clk", "TAKEN"},      // another input pin's
        {"RENAME INPUT", "A-B", 46, 4, "clk", "A-B"},
        {"RENAME INPUT", "NEWCLK", 0, 4, "NEWCLK", "NEWCLK"},
        {"BIND", "", 0, 3, "CLK", "CLK"},                       // takes the output pin's attributes
        {"RENAME INPUT", "", 0, 4, "clk_002", "clk_002"},      // from a bind: a fresh name
        {"WILDCARD", "", 0, 0, "clk", ""},                     // not of this pair
        {"RENAME INPUT", "CLK2", 0, 4, "CLK2", "CLK2"},        // the pair is kept after that
    };
    for (auto& k : cases) {
        // resolve_row writes the resulting substitute back into its argument, so it gets a copy
        // and the table keeps its input for the failure messages.
        std::string sub = k.substitute;
        EXPECT_EQ(resolve_row(s, c, k.action, sub), k.refused) << k.action << "/" << k.substitute;
        EXPECT_EQ(c->state, k.state) << k.action;
        EXPECT_EQ(get_name_str(i, view_effective), k.effective) << k.action;
        EXPECT_EQ(sub, k.sub_after) << k.action;
    }
    std::string sub;
    // The last row of the table left a rename, so the pair is bound again here. Only the effective
    // view takes number 1 and active high from the output pin; the read view stays "PIN  2 /clk
    // REG", which the information lines below depend on.
    ASSERT_EQ(resolve_row(s, c, "BIND", sub), 0);
    EXPECT_EQ(pin_number(i, view_effective), 1);
    EXPECT_EQ(pin_polarity(i, view_effective), pol_high);
    std::string lines[4];
    resolve_info(s, c, lines);
    EXPECT_EQ(lines[0], "PIN  1  CLK REG");
    EXPECT_EQ(lines[1], "PIN  2 /clk REG");
    EXPECT_EQ(lines[2], "BIND (equations OR'd together) -- In input file change");
    EXPECT_EQ(lines[3], "     'PIN  2 /clk REG' to 'PIN  1  CLK REG'");
    (void)o;
}

TEST_F(dialog, WildcardAndIdenticalRemarks) {
    add_pin(s.out_pins, "A", 3);
    item* b = add_pin(s.in_pins, "B", 3);
    detect_conflicts(s);
    item* c = s.conflicts.first;
    // Here the names differ and only the number 3 is shared, unlike the conflict of state 4 in
    // RowValidation, where the names match and the numbers differ.
    ASSERT_EQ(c->state, 6);
    std::string sub = "x";
    EXPECT_EQ(resolve_row(s, c, "BIND", sub), 0);
    EXPECT_EQ(get_name_str(b, view_effective), "A");
    EXPECT_EQ(pin_number(b, view_effective), 3);
    // The wildcard also undoes the bind: the effective name goes from A back to B, the number
    // drops from 3 to 0 and the substitute is cleared.
    EXPECT_EQ(resolve_row(s, c, "WILDCARD", sub), 0);
    EXPECT_EQ(pin_number(b, view_effective), 0);
    EXPECT_EQ(get_name_str(b, view_effective), "B");
    EXPECT_EQ(sub, "");
    // The state is set by hand to reach this remark. The change line is empty for state 1,
    // although the wildcard still leaves the effective number at 0 against 3 as read.
    c->state = 1;
    std::string lines[4];
    resolve_info(s, c, lines);
    EXPECT_EQ(lines[2], "BIND -- pin definitions are identical");
    EXPECT_EQ(lines[3], "");
}

TEST_F(dialog, ResolutionByKeys) {
    add_pin(s.out_pins, "CLK", 1, kind_pin, pol_high, st_reg);
    item* in = add_pin(s.in_pins, "clk", 1, kind_pin, pol_high, st_reg);
    detect_conflicts(s);
    // Pins that agree in number and attributes and differ only in the case of their names still
    // count as a conflict to resolve.
    ASSERT_EQ(s.m1.pins_nodes, 1);
    // Esc does not leave; the pick list gives BIND; Enter validates; F10 ends.
    tw::headless h("Esc F2 Home Enter Enter F10");
    resolve_screen(s, ui);
    EXPECT_EQ(ui.shown, (std::vector<int>{67, 42}));
    EXPECT_EQ(h.text_at(0, 0).find("CONFLICT RESOLUTION") != std::string::npos, true);
    // A bound pair leaves the conflict list and its count and appears in the list of binds, with
    // the input pin as b and marked 1.
    EXPECT_EQ(s.conflicts.first, nullptr);
    EXPECT_EQ(s.m1.pins_nodes, 0);
    ASSERT_NE(s.binds.first, nullptr);
    EXPECT_EQ(s.binds.first->b, in);
    EXPECT_EQ(pin_mark(in), 1);
    // Identical pins: the proposed rename is undone and the merge
    // dissolves the input pin into the output pin by their equal names.
    EXPECT_EQ(in->pin->changes, 0);
    EXPECT_TRUE(s.flags.resolution_done);
}

// One conflict a line, from row 2 of the dialog on, the four columns at
// 3, 19, 35 and 51 (the screen adds the border's row and column); the
// information lines stay clear of the rows.
TEST_F(dialog, RowsFollowLineByLine) {
    add_pin(s.out_pins, "A", 1);
    add_pin(s.out_pins, "B", 2);
    add_pin(s.out_pins, "C", 3);
    add_pin(s.in_pins, "A", 1);
    add_pin(s.in_pins, "B", 2);
    add_pin(s.in_pins, "C", 3);
    detect_conflicts(s);
    ASSERT_EQ(s.m1.pins_nodes, 3);
    // F10 comes first, so the rows are checked just as the dialog proposes them, before any
    // editing.
    tw::headless h("F10");
    resolve_screen(s, ui);
    const char* names[] = {"A", "B", "C"};
    for (int r = 0; r < 3; ++r) {
        const std::string line = columns(h.text_at(0, 3 + r));
        // The last column starts at 52 and is 14 wide, so a complete row reaches at least 66
        // columns; a shorter one stops the test before the substr calls.
        ASSERT_GE(line.size(), 66u) << r;
        // Offset 4 is dialog column 3 plus the border. One letter and 13 blanks fill the 14
        // columns of the longest name, so leftovers from another row would show up.
        EXPECT_EQ(line.substr(4, 14), std::string(names[r]) + std::string(13, ' ')) << r;
        EXPECT_EQ(line.substr(20, 14), std::string(names[r]) + std::string(13, ' ')) << r;
        EXPECT_EQ(line.substr(36, 14), "RENAME INPUT  ") << r;
        // Only the first characters of the proposed name are compared, which leaves its last digit
        // open.
        EXPECT_EQ(line.substr(52, 4), std::string(names[r]) + "_00") << r;
    }
    EXPECT_NE(h.text_at(0, 18).find("PIN  1  A"), std::string::npos); // information line 1
}

// The typed names are padded to seven characters to overwrite a whole proposal such as clk_002.
// After the refusal the cursor is still in SUBSTITUTE, so Home and the second name go into the
// same field.
TEST_F(dialog, RefusedRowKeepsTheCursor) {
    add_pin(s.out_pins, "CLK", 1);
    item* in = add_pin(s.in_pins, "clk", 1);
    detect_conflicts(s);
    // To SUBSTITUTE, type the old name: refused (34); then a new one.
    tw::headless h("Enter \"clk    \" Enter Home \"CLKIN  \" Enter F10");
    resolve_screen(s, ui);
    EXPECT_EQ(ui.shown, std::vector<int>{34});
    EXPECT_EQ(get_name_str(in, view_effective), "CLKIN");
    ASSERT_NE(s.conflicts.first, nullptr); // a rename stays a conflict until the merge
    EXPECT_EQ(s.binds.first, nullptr);
}

TEST_F(dialog, NotAvailable) {
    tw::headless h("");
    // The missing output change is found first, giving 40 from one dialog and 39 from the other.
    // With the flag set again, resolution gets past that check and stops at 41, because no
    // conflict was ever detected.
    s.flags.output_changed = false;
    msgin_text("39 no bind\n40 no resolve\n41 none\n");
    resolve_screen(s, ui);
    bind_screen(s, ui);
    s.flags.output_changed = true;
    resolve_screen(s, ui);
    EXPECT_EQ(ui.shown, (std::vector<int>{40, 39, 41}));
}

TEST_F(dialog, BindByKeys) {
    add_pin(s.out_pins, "A", 1, kind_pin, pol_low, st_reg);
    item* b = add_pin(s.in_pins, "B", 2);
    add_pin(s.in_pins, "C", 3);
    tw::headless h("\"A\" Enter \"B\" Enter Enter Down F10");
    bind_screen(s, ui);
    ASSERT_NE(s.binds.first, nullptr);
    EXPECT_EQ(s.binds.first->b, b);
    // The pin C was not named in the dialog, so exactly one bind is expected.
    EXPECT_EQ(s.binds.first->next, nullptr);
    // The bind takes over name, number, polarity and storage together: B with number 2 now reads
    // as A with number 1, active low and registered.
    EXPECT_EQ(get_name_str(b, view_effective), "A");
    EXPECT_EQ(pin_number(b, view_effective), 1);
    EXPECT_EQ(pin_polarity(b, view_effective), pol_low);
    EXPECT_EQ(pin_storage(b, view_effective), st_reg);
    EXPECT_TRUE(s.flags.bind_done);
}

// Binding B to A would give two input pins the effective name A. Message 38 is raised and nothing
// is half done: no bind is listed, and B keeps its name and its mark of 0.
TEST_F(dialog, BindRefusedWhenTheNameIsTaken) {
    add_pin(s.out_pins, "A", 1);
    item* b = add_pin(s.in_pins, "B", 2);
    add_pin(s.in_pins, "A", 3); // an input pin already named A
    tw::headless h("\"A\" Enter \"B\" Enter Enter Down F10");
    bind_screen(s, ui);
    EXPECT_EQ(ui.shown, std::vector<int>{38});
    EXPECT_EQ(s.binds.first, nullptr);
    EXPECT_EQ(get_name_str(b, view_effective), "B");
    EXPECT_EQ(pin_mark(b), 0);
}

} // namespace
