// Signal records, operator pages and stack, and table building.
#include "placer/symtab.h"
#include "placer/tables.h"
#include "placer/tests/fixture.h"

namespace placer::test {
namespace {

class tables : public placer_test {
protected:
    void SetUp() override {
        placer_test::SetUp();
        open_db_and_report();
        Sym_init();
    }
};

TEST_F(tables, the_225th_equation_of_distinct_symbols_overflows_the_signal_array) {
    for (int i = 0; i < 224; ++i) {
        sym* s = Add_Sym("S" + std::to_string(i), i + 1, 1, 1);
        ASSERT_NE(lnk_equ(s, false), nullptr) << i;
        EXPECT_EQ(s->signal_no, i + 1);
    }
    sym* last = Add_Sym("S224", 225, 1, 1);
    EXPECT_EQ(lnk_equ(last, false), nullptr);
    EXPECT_EQ(last->signals, nullptr);
    EXPECT_EQ(R.sig_count, 224);
    EXPECT_NE(report().find("Internal error: Sig_array Overflow in lnk_equ"), std::string::npos);
    // A further record of a symbol that has one is a separate record.
    EXPECT_NE(lnk_equ(Fnd_Sym("S0"), false), nullptr);
}

TEST_F(tables, records_of_one_symbol_link_first_or_second) {
    sym* s = Add_Sym("Q", 5, 1, 1);
    sig_rec* r1 = lnk_equ(s, false);
    set_incl(r1->inputs, 7);
    r1->sig_aux_2 = 11;
    sig_rec* r2 = lnk_equ(s, false);
    EXPECT_EQ(s->signals, r1);
    EXPECT_EQ(r1->next, r2);
    EXPECT_EQ(r2->sig_aux_2, 11) << "taken from the first record";
    EXPECT_EQ(r2->first_sig_no, 1);
    sig_rec* r3 = lnk_equ(s, false);
    EXPECT_EQ(r1->next, r3) << "goes second";
    EXPECT_EQ(r3->next, r2);
    sig_rec* r0 = lnk_equ(s, true);
    EXPECT_EQ(s->signals, r0);
    EXPECT_EQ(r0->next, r1);
    EXPECT_TRUE(r0->inputs.has(7)) << "takes the old first record's inputs";
}

TEST_F(tables, a_corrupt_design_ends_the_run) {
    int code = 0;
    try {
        lnk_equ(nullptr, false);
    } catch (const run_exit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, -2);
    EXPECT_NE(console().find("Corrupt Design File"), std::string::npos);
}

TEST_F(tables, operator_pages) {
    EXPECT_EQ(R.util, -98);
    New_op_page(10);
    EXPECT_EQ(R.util, 1) << "the first page sets the utilisation figure";
    ASSERT_EQ(R.op_pages.size(), 1u);
    EXPECT_EQ(R.op_pos, 0);
    for (int i = 0; i < 1895; ++i) sav_op(i % 200);
    New_op_page(4); // 1895 + 4 stays below 1900
    EXPECT_EQ(R.op_pages.size(), 1u);
    New_op_page(5); // reaches 1900: a new page at position 0
    EXPECT_EQ(R.op_pages.size(), 2u);
    EXPECT_EQ(R.op_pos, 0);
    EXPECT_EQ(R.op_cur->running, 10 + 4 + 5) << "the running count goes on";
    sav_op(254);
    EXPECT_EQ(R.op_cur->code[0], 254);
    EXPECT_EQ(R.eqn_counter, 2);
    // No code is dropped silently.
    R.op_pos = 1900;
    sav_op(9);
    EXPECT_NE(report().find("Internal error: Opcode Overflow in sav_op"), std::string::npos);
    New_op_page(1901);
    EXPECT_NE(report().find("Internal error: Opcode Overflow in New_op_page"), std::string::npos);
    EXPECT_EQ(R.op_pages.size(), 2u);
}

TEST_F(tables, a_refused_operator_page_is_not_made) {
    R.page_budget = 100;
    New_op_page(2);
    EXPECT_TRUE(R.op_pages.empty());
    EXPECT_NE(report().find("Not enough memory"), std::string::npos);
    sav_op(254);
    EXPECT_NE(report().find("Opcode Overflow in sav_op"), std::string::npos) << "the code is not dropped silently";
}

TEST_F(tables, trace_lines) {
    R.trace = 16384 | 2048; // members 9 and 12
    Sym_init();
    Add_Sym("AB", 3, 4, 1);
    Fnd_Sym("AB");
    Idx_sym(0);
    New_op_page(1);
    sav_op(7);
    psh(5);
    Pop();
    EXPECT_EQ(console(),
              "Sym_init\n"
              "Add_Sym             AB       3       4\n"
              "Fnd_Sym             AB\n"
              "Idx_sym       0\n"
              "sav_op  7    0\n"
              "psh 1900    5\n"
              "pop   -1    5\n");
}

TEST_F(tables, the_operator_stack) {
    Clr_stk();
    EXPECT_EQ(Stk_depth(), 0);
    EXPECT_EQ(Pop(), -99);
    EXPECT_NE(report().find("Stack Overflow in Pop"), std::string::npos);
    EXPECT_EQ(Stk_depth(), 0) << "still empty";
    psh(1);
    psh(2);
    psh(3);
    EXPECT_EQ(R.top, 1898);
    EXPECT_EQ(Stk_depth(), 3);
    Swap();
    EXPECT_EQ(Pop(), 2);
    EXPECT_EQ(Pop(), 3);
    EXPECT_EQ(Pop(), 1);
    EXPECT_EQ(R.top, -1);
    Swap();
    EXPECT_NE(report().find("Stack Overflow in Swap\n"), std::string::npos);
    // Swap2 rotates the three top entries when the second is 252.
    psh(30);
    psh(252);
    psh(10);
    Swap2();
    EXPECT_EQ(Pop(), 252);
    EXPECT_EQ(Pop(), 30);
    EXPECT_EQ(Pop(), 10);
    psh(1);
    psh(2);
    Swap2();
    EXPECT_EQ(Pop(), 1);
    EXPECT_EQ(Pop(), 2);
    // 1,900 entries fill it; one more is refused and changes nothing.
    for (int i = 0; i < 1900; ++i) psh(i % 250);
    EXPECT_EQ(Stk_depth(), 1900);
    psh(7);
    EXPECT_EQ(Stk_depth(), 1900);
    EXPECT_NE(report().find("Stack Overflow in psh"), std::string::npos);
    EXPECT_EQ(Pop(), 1899 % 250);
}

TEST_F(tables, device_221_shifts_the_links_of_cells_above_16) {
    struct row {
        int code, blocks, b, cell, link, want;
    } rows[] = {
        {221, 8, 3, 20, 2, 4},  // shifted by b - 1
        {221, 4, 3, 20, 3, 1},  // 5 wraps to 1
        {221, 4, 3, 20, -2, -4}, // negative: shifted by 1 - b
        {221, 4, 4, 20, -2, -1}, // -5 wraps to -1
        {221, 8, 3, 16, 2, 2},  // cell 16: unchanged
        {231, 8, 3, 20, 2, 2},  // other devices: unchanged
    };
    for (const row& r : rows) {
        R.device_code = static_cast<std::int16_t>(r.code);
        R.n_blocks = static_cast<std::int16_t>(r.blocks);
        sm_entry& one = R.sm[1][static_cast<std::size_t>(r.cell)];
        one.links.assign(120, cell_link{});
        one.links[0] = {static_cast<std::int8_t>(r.link), 5};
        one.n_links = 1;
        sm_entry& dst = R.sm[static_cast<std::size_t>(r.b)][static_cast<std::size_t>(r.cell)];
        dst.links.assign(120, cell_link{});
        Bld_sma(r.b, r.cell);
        EXPECT_EQ(dst.links[0].block, r.want) << r.code << " b" << r.b << " cell " << r.cell << " link " << r.link;
        EXPECT_EQ(dst.links[0].cell, 5);
    }
}

TEST_F(tables, table_building_copies_block_1_and_counts_the_device) {
    R.n_blocks = 2;
    R.highest_cell = 4;
    R.device_code = 231;
    for (int c = 1; c <= 4; ++c) {
        fo_entry& f = R.fo[1][static_cast<std::size_t>(c)];
        f.pterms = static_cast<std::int8_t>(c <= 3 ? 5 : -98);
        f.oe_group = static_cast<std::int16_t>(c <= 2 ? 7 : (c == 3 ? -98 : 8));
        sm_entry& s = R.sm[1][static_cast<std::size_t>(c)];
        if (c != 2) {
            s.links.assign(120, cell_link{});
            s.links[0] = {1, static_cast<std::int8_t>(c)};
            s.links[1] = {-2, 1};
            s.n_links = 2;
        }
    }
    R.fo[1][1].cell_links = {2, -98, 3, -98};
    R.pc[1][1].pin = 4;
    R.pc[1][3].pin = 6;
    R.trace = 4096; // member 11: the figures in the report
    Bld_tables();
    // Fix_Dev: sig (cells with links) 3, eq 3, pt/b 15, ptoe 2 per change of group (7, 8), pin 2.
    EXPECT_EQ(R.fig_sig, 3);
    EXPECT_EQ(R.fig_eq, 3);
    EXPECT_EQ(R.fig_ptb, 15);
    EXPECT_EQ(R.fig_ptoe, 4);
    EXPECT_EQ(R.fig_pin, 2);
    EXPECT_NE(report().find("{sig, eq, pt/b, ptoe, pin}   3   3  15   4   2\n"), std::string::npos);
    // Copy_Sma: block 2 took block 1's links and fan-out description.
    EXPECT_EQ(R.sm[2][3].n_links, 2);
    EXPECT_EQ(R.sm[2][3].links[1].block, -2);
    EXPECT_EQ(R.fo[2][1].pterms, 5);
    EXPECT_EQ(R.fo[2][1].oe_group, 7);
    // Back links: links 2 and 3 exchanged.
    EXPECT_EQ(R.sm[1][2].back[0], 1);
    EXPECT_EQ(R.sm[1][3].back[3], 1);
    // Bld_Fan: link (1, c) of block b gives cell c of block 1 an entry from (b, c);
    // link (-2, 1) gives cell 1 of block 2 entries (b, c).
    EXPECT_EQ(R.fo[1][1].n_fo, 2);
    EXPECT_EQ(R.fo[2][1].n_fo, 6) << "three cells with links in each of two blocks";
}

TEST_F(tables, long_fan_out_lists_are_reported_and_the_121st_entry_overflows) {
    R.n_blocks = 1;
    R.highest_cell = 2;
    // Cell 1 links 120 times to cell 2, cell 2 once more: 121 entries for cell 2.
    sm_entry& one = R.sm[1][1];
    one.links.assign(120, cell_link{1, 2});
    one.n_links = 120;
    sm_entry& two = R.sm[1][2];
    two.links.assign(120, cell_link{1, 2});
    two.n_links = 1;
    Bld_Fan();
    EXPECT_EQ(R.fo[1][2].n_fo, 120);
    std::string c = console();
    // Above 50 entries a console line "***" with count, block and cell (5 columns each).
    EXPECT_EQ(c.find("***   50"), std::string::npos);
    EXPECT_NE(c.find("***   51    1    1\n"), std::string::npos);
    EXPECT_NE(c.find("***  120    1    1\n"), std::string::npos);
    EXPECT_NE(c.find("***  121    1    2\n"), std::string::npos);
    EXPECT_NE(report().find("Internal error: Fanout Overflow in 121"), std::string::npos);
}

}  // namespace
}  // namespace placer::test
