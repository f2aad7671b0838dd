// The canvas and the print services of the passes.
#include "placer/dumps.h"
#include "placer/symtab.h"
#include "placer/tables.h"
#include "placer/tests/fixture.h"

namespace placer::test {
namespace {

class dumps : public placer_test {
protected:
    void SetUp() override {
        // The base must run first: it creates the directories and the database that
        // open_db_and_report opens.
        placer_test::SetUp();
        open_db_and_report();
        Sym_init();
        Clr_canvas();
    }
};

// The box reaches from column 2, row 3 to column 6, row 5, so rows 1 and 2 print as six blanks.
TEST_F(dumps, canvas_items) {
    canvas_item box;
    box.kind = 1;
    box.x1 = 2;
    box.y1 = 3;
    box.x2 = 6;
    box.y2 = 5;
    Drw_line(box);
    Prt_canvas();
    // The used rows, each cut to the used columns.
    EXPECT_EQ(report(), "      \n      \n .---.\n |   |\n '---'\n");

    // release gives up ownership before the handle is closed by hand, and reopening empties the
    // file, so the next check sees only the new picture.
    std::fclose(R.report.release());
    open_db_and_report();
    Clr_canvas();
    canvas_item scale;
    scale.kind = 2;
    scale.x = 1;
    scale.y = 1;
    scale.first = 8;
    scale.last = 11;
    Drw_num(scale);
    Prt_canvas();
    EXPECT_EQ(report(), " 8\n 9\n10\n11\n");

    std::fclose(R.report.release());
    open_db_and_report();
    Clr_canvas();
    // The numbers now stand 3 columns apart, in columns 1 and 4, with the digits of 10 one above
    // the other and 9 level with the lower digit.
    scale.step = 3;
    scale.first = 9;
    scale.last = 10;
    Drw_num(scale); // one above the other, 3 columns apart
    canvas_item t;
    t.kind = 3;
    t.x = 6;
    t.y = 3;
    // The backquote comes out as a blank; the four characters fill columns 3 to 6.
    t.text = "ab`c";
    t.reverse = true;
    Drw_text(t); // from the last character, leftwards: it ends at column 6
    canvas_item v;
    v.kind = 3;
    v.x = 8;
    v.y = 1;
    v.horizontal = false;
    v.text = "xy";
    Drw_text(v);
    Con_canvas();
    EXPECT_EQ(console(), "   1   x\n9  0   y\n  ab c  \n");
}

// A box of two by two has room for its corners only.
TEST_F(dumps, lists_of_items_draw_by_kind) {
    canvas_item first;
    first.kind = 3;
    first.x = 1;
    first.y = 1;
    first.text = "T";
    first.next = std::make_unique<canvas_item>();
    first.next->kind = 1;
    first.next->x1 = 3;
    first.next->y1 = 1;
    first.next->x2 = 4;
    first.next->y2 = 2;
    Drw_list(&first);
    Con_canvas();
    EXPECT_EQ(console(), "T ..\n  ''\n");
}

// The digits begin at symbol 1 and have a gap after five, so members 1 and 6 give 10000 1; symbol
// 0 has no digit.
TEST_F(dumps, bits_and_names) {
    for (const char* n : {"S0", "S1", "S2", "S3", "S4", "S5", "S6"}) Add_Sym(n, 1, 1, 1);
    sym_set s;
    set_incl(s, 1);
    set_incl(s, 6);
    Prt_bits(s);
    EXPECT_EQ(report(), "10000 1\n");
    Idx_sym(0)->attached = Idx_sym(1);
    Idx_sym(1)->attached = Idx_sym(2);
    Prt_names(Idx_sym(0));
    EXPECT_EQ(report(), "10000 1\n             S0              S1              S2 \n\n");
}

TEST_F(dumps, the_signal_database_dump) {
    sym* a = Add_Sym("A", 1, 1, 1);
    sym* y = Add_Sym("Y", 2, 3, 1);
    sig_rec* r = lnk_equ(y, false);
    // Replaces the 1 that lnk_equ sets, and shows up under PT. Block 2 is printed as B and cell 4
    // as 3.
    r->pt = 3;
    set_incl(r->inputs, a->number);
    set_incl(r->inputs, y->number);
    y->block = 2;
    y->cell = 4;
    Disp_sdb();
    EXPECT_EQ(report(),
              "\ntalization Partitioning Demo - Signal DB\n\n\n"
              "  Logic Eq  L# PT IO B M# 0\n"
              "              Y   1  3  0 B  3 1\n");
    EXPECT_EQ(console(), "Disp_sdb \n");
}

// Members come out last first, 9 before 7.
TEST_F(dumps, group_tables) {
    R.group_count = 1;
    R.column_count = 2;
    R.groups[0].num = {1, 2, 3, 4, 5};
    R.groups[0].count = 2;
    R.groups[0].member[0] = 7;
    R.groups[0].member[1] = 9;
    R.member_mtx[0][1] = 1;
    Prt_grp_tbl();
    Prt_grp_mtx();
    EXPECT_EQ(report(), "\n   0     1  2     3  4  5      9  7\n\n   *            0  1\n   0            0  1\n\n");
}

}  // namespace
}  // namespace placer::test
