/*
 * Checks how an input pin is compared with an output pin, how a replacement name is made, and how
 * detect_conflicts turns both into a list of conflicts with pending changes on the input pins. The
 * first three tests call the helpers directly with tables of cases. The detect tests fill out_pins
 * and in_pins, run the detection, and read back conflict states, effective values and the
 * pins_nodes counter.
 */
#include <gtest/gtest.h>

#include "zlmjoin/conflicts.h"
#include "zlmjoin/dialogs.h"
#include "zlmjoin/tests/pins.h"

namespace {

// Expected bits follow from which fields agree. 0x80 appears when the names match and 0x08 when
// only one of name and number matches, so CLK with number 2 gives 0x88 and X with number 1 and
// other polarity gives 0x08 + 0x20 = 0x28. When neither matches the result is 0, even if the
// storage differs.
TEST(Conflicts, CompareBits) {
    item_list l{item_pin};
    item* o = add_pin(l, "CLK", 1, kind_pin, pol_high, st_reg);
    struct {
        const char* name;
        int number, kind, pol, storage, bits;
    } cases[] = {
        {"clk", 1, kind_pin, pol_high, st_reg, 0x80},
        {"CLK", 2, kind_pin, pol_high, st_reg, 0x88},
        {"CLK", 1, kind_node, pol_low, st_reg, 0xA4},
        {"CLK", 1, kind_pin, pol_high, st_comb, 0x180},
        {"X", 1, kind_pin, pol_low, st_reg, 0x28},
        {"X", 2, kind_pin, pol_high, st_comb, 0},
        {"X", 0, kind_pin, pol_high, st_reg, 0},
    };
    for (auto& c : cases) {
        item* i = add_pin(l, c.name, c.number, c.kind, c.pol, c.storage);
        EXPECT_EQ(pin_compare_bits(o, i), c.bits) << c.name << c.number;
    }
    remove_items(l, 0xFFFF);
}

TEST(Conflicts, Kinds) {
    // Rows are the output pin's storage and columns the input's, both from 1 to 4. Storages 2 and
    // 3 are interchangeable, and 4 paired with any other gives 6.
    const int expected[4][4] = {{1, 5, 5, 6}, {5, 7, 7, 6}, {5, 7, 7, 6}, {6, 6, 6, 1}};
    item_list l{item_pin};
    for (int o = 1; o <= 4; ++o)
        for (int i = 1; i <= 4; ++i) {
            item* out = add_pin(l, "O", 1, kind_pin, pol_high, o);
            item* in = add_pin(l, "I", 1, kind_pin, pol_high, i);
            EXPECT_EQ(conflict_kind(in, out), expected[o - 1][i - 1]) << o << i;
        }
    // An output storage outside 1 to 4 gives 9.
    item* out = add_pin(l, "O", 1, kind_pin, pol_high, 9);
    item* in = add_pin(l, "I", 1);
    EXPECT_EQ(conflict_kind(in, out), 9);
    remove_items(l, 0xFFFF);
}

TEST(Conflicts, NewNames) {
    // One state serves all the cases, so their order matters: each call advances the counter even
    // if the template has no '#', which is why the fourth case ends in 004. There the old name is
    // cut to 10 characters so that the whole stays at 14.
    zj_state s;
    struct {
        std::string templ, old, name;
    } cases[] = {
        {"$_#", "clk", "clk_001"},
        {"$$_#", "DATA", "DATADATA_002"},
        {"ABCDEFGHIJKLMN", "DATA", "ABCDEFGHIJKLMN"}, // no '$': the old name not used
        {"$_#", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJ_004"}, // the room rule
        {"X#", "A", "X005"},
        {"$", "A", "A"},
        {"$_#", "", "ERROR"},
        {"$ _#", "A", "A _008"},                      // blanks inside kept until trimmed
    };
    for (auto& c : cases) EXPECT_EQ(make_new_name(s, c.templ, c.old), c.name) << c.templ;
}

struct detect : ::testing::Test {
    zj_state s;
    void TearDown() override { free_all(s); }
    // Joins the conflict states in list order, so "46" means a state-4 conflict followed by a
    // state-6 one.
    std::string states() const {
        std::string r;
        for (const item* c = s.conflicts.first; c; c = c->next) r += std::to_string(c->state);
        return r;
    }
};

TEST_F(detect, SameNameIdentical) {
    add_pin(s.out_pins, "CLK", 1, kind_pin, pol_high, st_reg);
    item* in = add_pin(s.in_pins, "clk", 1, kind_pin, pol_high, st_reg);
    detect_conflicts(s);
    EXPECT_EQ(states(), "2");
    EXPECT_EQ(get_name_str(in, view_effective), "clk_001");
    EXPECT_EQ(s.m1.pins_nodes, 1);
    EXPECT_EQ(pin_mark(in), 0);
    // Detected again, the conflict stays and no second one is made.
    detect_conflicts(s);
    EXPECT_EQ(states(), "2");
    EXPECT_EQ(s.m1.pins_nodes, 1);
}

TEST_F(detect, SameNameOtherNumber) {
    add_pin(s.out_pins, "CLK", 1, kind_pin, pol_high, st_reg);
    item* in = add_pin(s.in_pins, "clk", 2, kind_pin, pol_high, st_reg);
    detect_conflicts(s);
    EXPECT_EQ(states(), "46");
    EXPECT_EQ(s.m1.pins_nodes, 2);
    EXPECT_EQ(pin_number(in, view_effective), 2);
    // Detected again, the state-4 conflict stays and marks its input pin,
    // so the state-6 conflict is dropped and not made anew.
    detect_conflicts(s);
    EXPECT_EQ(states(), "4");
    EXPECT_EQ(s.m1.pins_nodes, 1);
}

TEST_F(detect, NumberClash) {
    add_pin(s.out_pins, "A", 3);
    item* in = add_pin(s.in_pins, "B", 3);
    detect_conflicts(s);
    EXPECT_EQ(states(), "6");
    // The pending change hides the clashing number as 0, while the number as read stays 3.
    EXPECT_EQ(pin_number(in, view_effective), 0);
    EXPECT_EQ(pin_number(in, view_read), 3);
}

TEST_F(detect, RenameAvoidsTakenNames) {
    add_pin(s.out_pins, "A", 1);
    add_pin(s.out_pins, "A_001", 2);
    add_pin(s.in_pins, "A_002", 5);
    item* in = add_pin(s.in_pins, "A", 1);
    detect_conflicts(s);
    // A_001 is taken by an output pin and A_002 by another input pin, so both lists are searched
    // and the third try wins.
    EXPECT_EQ(get_name_str(in, view_effective), "A_003");
}

TEST_F(detect, RenameGivesUpWithoutNumber) {
    // Without '$' or '#' every try yields the same taken name, so retrying cannot help.
    s.name_template = "FIXED";
    add_pin(s.out_pins, "FIXED", 1);
    item* in = add_pin(s.in_pins, "FIXED", 1);
    detect_conflicts(s);
    EXPECT_EQ(states(), "2");
    EXPECT_EQ(in->pin->changes & ch_name, 0); // no free name: none pending
    // RENAME INPUT is refused with 43 until a free name is typed.
    item* c = s.conflicts.first;
    std::string sub = "FIXED";
    EXPECT_EQ(resolve_row(s, c, "RENAME INPUT", sub), 43);
    sub = "FREE";
    EXPECT_EQ(resolve_row(s, c, "RENAME INPUT", sub), 0);
    EXPECT_EQ(get_name_str(in, view_effective), "FREE");
}

TEST_F(detect, BoundPinsAreLeftAlone) {
    add_pin(s.out_pins, "A", 1);
    item* in = add_pin(s.in_pins, "A", 1);
    // Without this mark the equal name and number would give a state-2 conflict, as in
    // SameNameIdentical.
    pin_set_mark(in, 1);
    detect_conflicts(s);
    EXPECT_EQ(states(), "");
}

} // namespace
