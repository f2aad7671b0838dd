// The symbol table: names and buckets, pages, references, placement from
// pin and node numbers, short names, pairs, bit sets and refused pages.
#include "placer/msg.h"
#include "placer/reports.h"
#include "placer/symtab.h"
#include "placer/tables.h"
#include "placer/tests/fixture.h"

namespace placer::test {
namespace {

// Pins down how symbols are stored and looked up, how pages fill, and how placements, pairs and
// bit sets are worked out from them. Sym_init must run before the first Add_Sym; after that,
// symbols get numbers from 0 and are found by name through Fnd_Sym or by number through Idx_sym.
// Many expected values are the table's own markers: -98 for a field not yet set, -99 for signal_no
// and -1 for place_state. Tests of Pin_loc and Far_blocks work on a bare local sym instead, since
// those routines need just the pointer and the device figures in R.
class symtab : public placer_test {
protected:
    void SetUp() override {
        placer_test::SetUp();
        open_db_and_report();
        Sym_init();
    }
};

// The bucket is length plus character codes modulo 32, with letters folded to upper case and
// brackets left out of both parts. "AB" gives 2 + 65 + 66 = 133, so bucket 5.
TEST_F(symtab, names_buckets_and_case) {
    EXPECT_EQ(Hash_sym("reset"), Hash_sym("RESET"));
    EXPECT_EQ(Hash_sym("A[3]"), Hash_sym("A3"));
    EXPECT_EQ(Hash_sym("AB"), (2 + 'A' + 'B') % 32);
    sym* a = Add_Sym("reset", 3, 1, 1);
    EXPECT_EQ(Fnd_Sym("RESET"), a) << "without -C one symbol";
    EXPECT_EQ(sym_name(*a), "RESET");
    EXPECT_EQ(a->ref_word, 31 - Hash_sym("reset"));

    // Clearing the run state also drops the open files and the table, so both are set up again
    // before keep_case is turned on.
    reset_run_state();
    open_db_and_report();
    Sym_init();
    R.keep_case = true;
    sym* lower = Add_Sym("reset", 3, 1, 1);
    sym* upper = Add_Sym("RESET", 4, 1, 1);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(Fnd_Sym("reset"), lower);
    EXPECT_EQ(Fnd_Sym("RESET"), upper);
    EXPECT_EQ(Fnd_Sym("Reset"), nullptr);
    // Folding in the hash doesn't depend on keep_case; the two spellings share a chain and are
    // told apart by comparing names along it.
    EXPECT_EQ(lower->ref_word, upper->ref_word) << "same bucket";
    EXPECT_EQ(upper->link, lower) << "the newest heads its bucket";
}

// The arguments after the name are value, kind and polarity; every other field must start at its
// marker, because later steps test for those markers to see what is still open.
TEST_F(symtab, start_values_of_a_new_symbol) {
    sym* s = Add_Sym("X", 7, 3, 0);
    EXPECT_EQ(s->number, 0);
    EXPECT_EQ(s->value, 7);
    EXPECT_EQ(s->kind, 3);
    EXPECT_EQ(s->polarity, 0);
    EXPECT_EQ(s->signal_no, -99);
    EXPECT_EQ(s->fan_blocks, 0);
    EXPECT_EQ(s->block, -98);
    EXPECT_EQ(s->cell, -98);
    EXPECT_EQ(s->list_mark, -98);
    EXPECT_EQ(s->place_state, -1);
    EXPECT_EQ(s->aux_word_1, -98);
    EXPECT_LT(s->per_block[2], 0) << "-98 compares below 0";
    // The field is a signed byte, so -98 is held as 256 - 98 = 158. Code that reads it as unsigned
    // would see a large number rather than a negative one.
    EXPECT_EQ(static_cast<std::uint8_t>(s->per_block[2]), 158) << "stored as the byte 158";
    EXPECT_EQ(R.current, s);
}

// A page holds 64 symbols, so numbers 0 to 63 sit on the first and 64 is the first entry of the
// second. A number past the last symbol or below 0 gives null, and the negative one also leaves an
// internal error in the report.
TEST_F(symtab, the_65th_symbol_opens_the_second_page) {
    for (int i = 0; i < 64; ++i) Add_Sym("S" + std::to_string(i), i, 1, 1);
    EXPECT_EQ(R.sym_pages.size(), 1u);
    sym* s = Add_Sym("S64", 64, 1, 1);
    EXPECT_EQ(R.sym_pages.size(), 2u);
    EXPECT_EQ(s->number, 64);
    EXPECT_EQ(Idx_sym(64), s);
    EXPECT_EQ(Idx_sym(63), Fnd_Sym("S63"));
    EXPECT_EQ(Idx_sym(65), nullptr);
    EXPECT_EQ(Idx_sym(-1), nullptr);
    EXPECT_NE(report().find("Internal error: Symbol lookup in -1"), std::string::npos);
}

// A name_pos is page x 256 + offset. Offsets start at 1, and each name takes one byte beyond its
// length, so the first name ends at 1 + 250 + 1 = 252.
TEST_F(symtab, a_250_character_name_opens_a_new_name_page_unless_there_is_room) {
    // Position 1 of page 0: 1 + 250 + 1 stays below 255.
    sym* a = Add_Sym(std::string(250, 'A'), 1, 1, 1);
    EXPECT_EQ(R.name_pages.size(), 1u);
    EXPECT_EQ(a->name_pos, 1);
    sym* b = Add_Sym(std::string(250, 'B'), 2, 1, 1);
    EXPECT_EQ(R.name_pages.size(), 2u);
    EXPECT_EQ(b->name_pos, 256 + 1);
    EXPECT_EQ(sym_name(*a), std::string(250, 'A'));
    EXPECT_EQ(sym_name(*b), std::string(250, 'B'));
    sym* c = Add_Sym("C", 3, 1, 1);
    EXPECT_EQ(R.name_pages.size(), 2u) << "offset 252 + 1 + 1 stays below 255";
    // Page 0 would have the same room at offset 252, yet C goes to page 1: only the newest page is
    // tried, and gaps on older ones stay unused.
    EXPECT_EQ(c->name_pos, 256 + 252);
    sym* d = Add_Sym("DD", 4, 1, 1);
    EXPECT_EQ(R.name_pages.size(), 3u) << "offset 254 + 2 + 1 reaches 255";
    EXPECT_EQ(d->name_pos, 512 + 1);
}

// Add_ref takes the value first and the symbol number second. A chunk holds 8 entries: 5 to 12
// fill the first and 13 opens the next.
TEST_F(symtab, references) {
    Add_Sym("A", 1, 1, 1);
    Add_ref(5, 0);
    Add_ref(5, 0);
    sym* a = Idx_sym(0);
    EXPECT_EQ(a->refs->count, 1) << "the same value twice adds it once";
    for (int v = 6; v <= 13; ++v) Add_ref(v, 0);
    EXPECT_EQ(a->refs->count, 8);
    ASSERT_TRUE(a->refs->next);
    EXPECT_EQ(a->refs->next->count, 1);
    EXPECT_EQ(a->refs->next->entry[0], 13);
    Add_ref(5, 0);
    // Duplicates are therefore possible once a list passes 8 entries; code that walks the list
    // can't rely on each value being there once.
    EXPECT_EQ(a->refs->next->count, 2) << "only the last chunk is looked at";
}

// A pin number is looked up in the pin table, while a node number is split by fig_eq into block
// and cell. Kind, the presence of records and the pin count decide which way a value goes. A
// placed symbol gets place_state 0; the last two rows must keep the start values.
TEST_F(symtab, placement_from_pin_and_node_numbers) {
    R.pin_count = 44;
    R.fig_eq = 16;
    R.pin_table[5] = {2, 3};
    struct row {
        int value, kind;
        bool records;
        int block, cell, state;
    } rows[] = {
        {5, 1, false, 2, 3, 0},     // pin: from the pin table
        {5, 3, true, 2, 3, 0},
        {5, 7, false, 2, 3, 0},     // kind 7 without records counts as a pin
        {5, 7, true, 1, 4, 0},      // with records: (5 - 2) div 16 + 1, (5 - 2) mod 16 + 1
        {5, 4, false, 1, 4, 0},
        {50, 1, false, 4, 1, 0},    // beyond the pin count: (48 div 16) + 1, 48 mod 16 + 1
        {0, 1, false, -98, -98, -1}, // no value: nothing
        {5, -98, false, -98, -98, -1},
    };
    // Only its address matters: a non-null signals pointer is how Pin_loc sees that a symbol has
    // records.
    sig_rec rec;
    for (const row& r : rows) {
        sym s;
        s.value = static_cast<std::int16_t>(r.value);
        s.kind = static_cast<std::int8_t>(r.kind);
        s.signals = r.records ? &rec : nullptr;
        Pin_loc(&s);
        EXPECT_EQ(s.block, r.block) << r.value << " kind " << r.kind;
        EXPECT_EQ(s.cell, r.cell) << r.value << " kind " << r.kind;
        EXPECT_EQ(s.place_state, r.state) << r.value << " kind " << r.kind;
    }
}

// The limits, 8 and 15 characters, include the "/" put before a name of polarity 0, so seven and
// fourteen letters of the name remain. Shorter names aren't padded.
TEST_F(symtab, short_names) {
    sym* a = Add_Sym("LONGSIGNALNAME_X", 1, 1, 0);
    EXPECT_EQ(Short_name(*a), "/LONGSIG");
    EXPECT_EQ(Short_name2(*a), "/LONGSIGNALNAME");
    sym* b = Add_Sym("Q", 2, 1, 1);
    EXPECT_EQ(Short_name(*b), "Q");
}

// Members count from the high bit of each byte, and in a 16-bit word the low byte comes first.
// Member 5 is 128 >> 5 = 4, while member 9 is the second bit of the high byte, 64 x 256 = 16384.
TEST_F(symtab, bit_order_of_sets_and_trace_members) {
    struct row {
        int member;
        std::uint16_t x;
    } rows[] = {{5, 4}, {6, 2}, {9, 16384}, {10, 8192}, {11, 4096}, {12, 2048}, {0, 128}, {8, 32768}};
    for (const row& r : rows) {
        R.trace = r.x;
        for (int m = 0; m < 16; ++m) EXPECT_EQ(trace_on(m), m == r.member) << r.x << " member " << m;
    }
    sym_set s;
    set_incl(s, 0);
    set_incl(s, 9);
    set_incl(s, 255);
    EXPECT_EQ(s.b[0], 0x80);
    EXPECT_EQ(s.b[1], 0x40);
    EXPECT_EQ(s.b[31], 0x01);
    std::uint16_t f = 0;
    fan_incl(f, 1);
    EXPECT_EQ(f, 64);
    EXPECT_TRUE(fan_has(f, 1));
}

// The first member past the end is tried for each size: 256 for sym_set, 224 for input_set and 16
// for the fan word. The number goes to the report with no line end, so the four run together.
TEST_F(symtab, members_outside_a_set_print_in_6_columns_and_change_nothing) {
    sym_set s;
    input_set in;
    std::uint16_t f = 0;
    set_incl(s, 256);
    set_excl(s, -1);
    set_incl(in, 224);
    fan_incl(f, 16);
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(in.empty());
    EXPECT_EQ(f, 0);
    EXPECT_EQ(report(), "   256    -1   224    16");
}

TEST_F(symtab, refused_pages_give_mem_err_and_make_nothing) {
    // One byte less than a name page and a symbol page together, so the first symbol can't get
    // both.
    R.page_budget = static_cast<long long>(sizeof(name_page)) + static_cast<long long>(sizeof(sym_page)) - 1;
    EXPECT_EQ(Add_Sym("A", 1, 1, 1), nullptr);
    EXPECT_EQ(R.last_sym, -1);
    EXPECT_NE(report().find("Not enough memory"), std::string::npos);
    // This is less than both pages together, so B can succeed only because a page obtained in the
    // refused attempt was kept.
    R.page_budget = static_cast<long long>(sizeof(sym_page));
    EXPECT_NE(Add_Sym("B", 1, 1, 1), nullptr);
}

// The pin table puts A in cell 1 and B in cell 2 of block 1, which makes a good pair. Pair_chk
// finds these placements from the values 10 and 20, since the new symbols start without block or
// cell. The first argument picks the wording: 1 for a register pair, 0 for a three-state output.
TEST_F(symtab, pairs_join_chains_and_settle_values_and_kinds) {
    R.pin_count = 44;
    R.fig_eq = 16;
    R.device_code = 231;
    R.pin_table[10] = {1, 1};
    R.pin_table[20] = {1, 2};
    sym* a = Add_Sym("A", 10, 3, 1);
    sym* b = Add_Sym("B", 20, 7, 1);
    sym* c = Add_Sym("C", -98, 1, 1);
    b->attached = c;
    Add_ref(-4, a->number);
    sig_rec rec;
    a->signals = &rec;
    Pair_chk(1, a, b, "T");
    EXPECT_NE(console().find("Register pair ignored (T): A/B"), std::string::npos);
    EXPECT_EQ(a->attached, c) << "a's chain takes what was attached to b";
    EXPECT_EQ(b->attached, nullptr);
    EXPECT_EQ(a->refs->entry[0], 4) << "references made absolute";
    EXPECT_EQ(b->value, 20) << "a good pair keeps both values";
    EXPECT_EQ(b->kind, 1) << "kind 7 without records becomes 1";
    // Same block and cell off device 228: a bad placement, b loses its value.
    sym* d = Add_Sym("D", 10, 3, 1);
    Pair_chk(0, a, d, "T");
    EXPECT_NE(console().find("Bad Placements for the register pair A/D"), std::string::npos);
    EXPECT_NE(console().find("three-state output ignored (T): A/D"), std::string::npos);
    EXPECT_EQ(d->value, -98);
}

// Two cases give use_kind 4: a target of polarity 1 at stack depth 4, and one of polarity 0 at
// depth 5 followed by code 252. The other rows each miss one of these conditions and give 1.
TEST_F(symtab, sig_kind_from_the_operator_code_and_the_stack_depth) {
    struct row {
        int polarity, depth, next_code, use_kind;
    } rows[] = {{1, 4, 0, 4}, {1, 5, 252, 1}, {0, 5, 252, 4}, {0, 5, 251, 1}, {0, 4, 252, 1}, {1, 3, 0, 1}};
    for (const row& r : rows) {
        SetUp();
        sym* t = Add_Sym("T", 1, 1, r.polarity);
        sym* s = Add_Sym("S", 2, 1, 1);
        New_op_page(2);
        Clr_stk();
        // Depth is made with plain pushes on a cleared stack, before the record is linked; the
        // target's number and the code after it are then saved in the order Sig_kind expects.
        for (int i = 0; i < r.depth; ++i) psh(1);
        sig_rec* rec = lnk_equ(s, false);
        sav_op(t->number);
        sav_op(r.next_code);
        Sig_kind(s);
        EXPECT_EQ(s->use_kind, r.use_kind) << r.polarity << " depth " << r.depth << " next " << r.next_code;
        EXPECT_EQ(rec->depth, r.depth);
        TearDown();
    }
    SetUp();
}

// The pairs shown add up to 9: block 1 goes with 8 and 4 with 5. A symbol in block 0 has no pair,
// so its whole fan-out counts as far, and on device 231 the result is empty even for a fan-out to
// another block.
TEST_F(symtab, far_blocks_leave_out_the_own_block_pair_on_device_228) {
    struct row {
        int code, block;
        std::vector<int> fan;
        std::vector<int> far;
    } rows[] = {
        {228, 1, {1, 8, 3}, {3}}, {228, 4, {4, 5, 2, 7}, {2, 7}}, {228, 0, {1, 2}, {1, 2}}, {231, 1, {3}, {}},
    };
    for (const row& r : rows) {
        R.device_code = static_cast<std::int16_t>(r.code);
        sym s;
        s.block = static_cast<std::int8_t>(r.block);
        for (int b : r.fan) fan_incl(s.fan_blocks, b);
        std::uint16_t want = 0;
        for (int b : r.far) fan_incl(want, b);
        EXPECT_EQ(Far_blocks(&s), want) << r.code << " block " << r.block;
    }
}

// A has no value and B has 12, so B's is the one that stays. The pair is printed without a line
// end.
TEST_F(symtab, prt_pair_prints_the_pair_and_keeps_one_value) {
    sym* a = Add_Sym("A", -98, 3, 1);
    sym* b = Add_Sym("B", 12, 7, 1);
    sig_rec rec;
    b->signals = &rec;
    b->per_block[2] = 6;
    Prt_pair(a, b, "x");
    EXPECT_EQ(report(), "                      A/B");
    EXPECT_EQ(a->value, -98);
    EXPECT_EQ(a->per_block[1], -98);
    EXPECT_EQ(b->value, 12);
    EXPECT_EQ(b->kind, 6) << "kind 7 with records becomes 4, then the per-block byte of block 3 decides";
}

// Both lines come before the pair itself. They differ only in B's last figure: list_mark, still
// -98, in the first and the value 12 in the second.
TEST_F(symtab, the_pair_trace_is_two_report_lines) {
    R.trace = 4096; // member 11
    sym* a = Add_Sym("A", -98, 3, 1);
    sym* b = Add_Sym("B", 12, 7, 1);
    Prt_pair(a, b, "x");
    // "%%%" and the text, then each name (15) with four numbers (5), " ->" (4) between:
    // kind, per-block byte of block 3, use_kind, list_mark; then kind, block, cell, value.
    EXPECT_EQ(report(),
              "%%%x              A    3  -98  -98  -98  ->              B    7  -98  -98  -98\n"
              "%%%x              A    3  -98  -98  -98  ->              B    7  -98  -98   12\n"
              "                      A/B");
}

}  // namespace
}  // namespace placer::test
