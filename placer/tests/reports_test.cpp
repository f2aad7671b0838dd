// The utilisation and partitioning report, the selector rule, "Flags
// Used:", physical signal placements and progress dots.
#include "placer/reports.h"
#include "placer/symtab.h"
#include "placer/tables.h"
#include "placer/tests/fixture.h"

namespace placer::test {
namespace {

// Checks the texts and figures that Dev_utl, Flags_used, Phys_sig and Progress produce from a run
// state filled in by hand. Tests set device code, block records and limits in R, add symbols with
// placed where the report needs them, call one routine and compare the report, the console or
// fields of R. The report text grows from call to call, so a test that calls twice either looks
// for text that the first call didn't print or compares lengths. Rows that need a clean state run
// SetUp and TearDown themselves.
class reports : public placer_test {
protected:
    void SetUp() override {
        placer_test::SetUp();
        open_db_and_report();
        Sym_init();
        R.n_blocks = 2;
        R.highest_cell = 10;
        R.fig_eq = 10;
        R.device_code = 231;
    }
    // A placed symbol with one signal record of pt terms.
    sym* placed(const std::string& name, int block, int kind, int pt) {
        // The value 50 is the same for every symbol made here; tests tell them apart by name,
        // block, kind and terms.
        sym* s = Add_Sym(name, 50, kind, 1);
        sig_rec* r = lnk_equ(s, false);
        r->pt = static_cast<std::uint8_t>(pt);
        s->block = static_cast<std::int8_t>(block);
        s->list_mark = 1;
        // lnk_blk is handed only the symbol, so block and list_mark are filled in before the call.
        // Block 0 stands for a signal that found no place.
        lnk_blk(s);
        return s;
    }
};

// Divisions are whole-number at each step. The first row gives 2 x 16 + 33 + 26 = 91, halved to
// 45; dividing once at the end would give another figure. The last row reaches 990,000 before it
// is held at 32767.
TEST_F(reports, utilisation_figures) {
    struct row {
        int n1, d1, n2, d2, inputs_used, blocks, cells, util;
    } rows[] = {
        // (2 x (N1 x 33 / D1) + N2 x 67 / D2 + (I x 67 / n) / H) / 2
        {10, 20, 40, 80, 8, 2, 10, (2 * (330 / 20) + 2680 / 80 + (536 / 2) / 10) / 2},
        {0, 0, 5, 0, 4, 2, 10, (0 + 0 + 134 / 10) / 2}, // a divisor of 0 counts 0
        {0, 0, 0, 0, 4, 2, 0, 0},
        {30000, 1, 0, 0, 0, 2, 10, 32767}, // large figures are clamped to 16 bits
    };
    for (const row& r : rows) {
        SetUp();
        R.n1 = static_cast<std::int16_t>(r.n1);
        R.d1 = static_cast<std::int16_t>(r.d1);
        R.n2 = static_cast<std::int16_t>(r.n2);
        R.d2 = static_cast<std::int16_t>(r.d2);
        R.n_blocks = static_cast<std::int16_t>(r.blocks);
        R.highest_cell = static_cast<std::int16_t>(r.cells);
        // No symbol is placed in this test, so the use of block 1 is written into its record
        // directly.
        R.blocks[1].io_used = 1;
        R.blocks[1].inputs_used = static_cast<std::int8_t>(r.inputs_used);
        R.blocks[1].inputs_avail = 20;
        Dev_utl();
        EXPECT_EQ(R.util, r.util) << r.n1 << "/" << r.d1;
        TearDown();
    }
    SetUp();
}

// For 15 inputs the figure is (2 x (396 / 20) + 502 / 10) / 2 = (38 + 50) / 2 = 44, below the
// input percentage of 75, so a selector of 0 becomes 2. With no inputs the figure is 19 against 0
// and the selector stays.
TEST_F(reports, the_selector_becomes_2_when_utilisation_is_below_the_input_share) {
    struct row {
        int inputs_used, selector_before, selector_after;
    } rows[] = {
        {15, 0, 2}, // input percentage (15 x 100 / 2) / 10 = 75 above the figure
        {15, 3, 3}, // a selector already set stays
        {0, 0, 0},
    };
    for (const row& r : rows) {
        R.n1 = 12;
        R.d1 = 20;
        R.n2 = 0;
        R.d2 = 0;
        R.blocks[1].io_used = 1;
        R.blocks[1].inputs_avail = 20;
        R.blocks[1].inputs_used = static_cast<std::int8_t>(r.inputs_used);
        R.selector = static_cast<std::int16_t>(r.selector_before);
        Dev_utl();
        EXPECT_EQ(R.selector, r.selector_after) << r.inputs_used;
    }
}

// Runs Dev_utl twice on one state: first with each signal placed, then with LOST in block 0. The
// second run must add the unplaced section, clear R.fits and give a reason for each block that is
// short of something.
TEST_F(reports, the_table_has_rows_for_used_blocks_and_an_unplaced_report_when_needed) {
    R.blocks[1].inputs_avail = R.blocks[2].inputs_avail = 20;
    R.blocks[1].pt_left = 30;
    R.blocks[1].eqs_left = R.blocks[2].eqs_left = 10;
    placed("Y0", 1, 3, 5);
    placed("Y1", 1, 4, 1);
    Dev_utl();
    std::string rep = report();
    EXPECT_EQ(rep.find("Unplaced->"), std::string::npos);
    EXPECT_EQ(rep.find("Block-> B"), std::string::npos) << "block 2 has no macrocell used";
    // Inputs 0 of 20; product terms 12 (5 and 1 rounded up to multiples of 4);
    // one I/O macrocell, '*' as the device has no I/O pins per block here.
    EXPECT_NE(rep.find("   Block-> A     0        12         1*        1         0         8\n"), std::string::npos) << rep;
    EXPECT_EQ(rep.find("Signals that no block could take"), std::string::npos);
    EXPECT_EQ(R.fits, 1);

    placed("LOST", 0, 3, 2);
    R.blocks[0].fail_share = 4;
    // Set to 0 just before the call, so the 4 checked below can come only from block 0's
    // fail_share.
    R.failures = 0;
    Dev_utl();
    rep = report();
    EXPECT_NE(rep.find("     Unplaced->"), std::string::npos);
    EXPECT_NE(rep.find("Signals that no block could take:"), std::string::npos);
    // The trsts of block 2 were never set above, and that is enough for a warning although the
    // block still has inputs and equations left.
    EXPECT_NE(rep.find("|> WARNING Blk B: no room left for TRSTs"), std::string::npos);
    EXPECT_EQ(R.fits, 0);
    EXPECT_EQ(R.failures, 4) << "block 0's fan-out word is added";
}

// Every row leaves one signal unplaced and varies what block 1 has left. A resource is short when
// its remainder is 0 or its use reaches the limit: 20 inputs of 20, or 3 I/O macrocells against
// fig_pin 3. When nothing is short, the report speaks of "Three States" instead.
TEST_F(reports, block_checks_of_the_unplaced_report) {
    struct row {
        int inputs_used, eqs_left, io_used, pt_left, pairs_left, trsts;
        std::vector<std::string> reasons;
    } rows[] = {
        {5, 1, 0, 1, 1, 1, {}},
        {20, 0, 0, 1, 1, 1, {"Inputs", "EQs"}},
        {5, 1, 3, 0, 0, 0, {"IO Pin Macros", "PTs", "PAIRs", "TRSTs"}},
    };
    for (const row& r : rows) {
        SetUp();
        R.n_blocks = 1;
        R.fig_pin = 3;
        placed("LOST", 0, 3, 1); // block 0 holds an I/O pin macrocell
        block_rec& b = R.blocks[1];
        b.inputs_avail = 20;
        b.inputs_used = static_cast<std::int8_t>(r.inputs_used);
        b.eqs_left = static_cast<std::int8_t>(r.eqs_left);
        b.io_used = static_cast<std::int8_t>(r.io_used);
        b.pt_left = static_cast<std::int16_t>(r.pt_left);
        b.pairs_left = static_cast<std::int8_t>(r.pairs_left);
        b.trsts = static_cast<std::int16_t>(r.trsts);
        Dev_utl();
        std::vector<std::string> got;
        std::string rep = report();
        for (std::size_t p = rep.find("Blk A: no room left for "); p != std::string::npos; p = rep.find("Blk A: no room left for ", p + 1))
            got.push_back(rep.substr(p + 24, rep.find('\n', p) - p - 24));
        EXPECT_EQ(got, r.reasons) << r.inputs_used;
        EXPECT_EQ(rep.find("Three States") != std::string::npos, r.reasons.empty());
        TearDown();
    }
    SetUp();
}

// Block 1 has one pin, but P needs it as an I/O macrocell and FAR, which feeds block 2, counts as
// well: 2 against 1 gives the warning. NEAR feeds only block 8, the partner of block 1, so it gets
// no '*' and isn't counted. The signals are listed here in the reverse of the order they were
// placed.
TEST_F(reports, device_228_marks_far_signals_and_checks_the_pins_of_a_block) {
    R.device_code = 228;
    R.n_blocks = 2;
    R.io_pin_total = 2; // one I/O pin per block
    R.verbosity = 2;
    R.blocks[1].inputs_avail = 20;
    R.blocks[1].pt_left = 10;
    placed("P", 1, 3, 1);
    sym* b = placed("FAR", 1, 4, 1);
    fan_incl(b->fan_blocks, 2);
    sym* n = placed("NEAR", 1, 4, 1);
    fan_incl(n->fan_blocks, 8); // block 1's own pair
    Dev_utl();
    std::string rep = report();
    EXPECT_NE(rep.find("           NEAR b 0            FAR*b 0              P*p 0"), std::string::npos) << rep;
    EXPECT_NE(rep.find("|> WARNING Blk A: 2 I/O pin macrocells and far signals exceed the block's pins"), std::string::npos);
}

// The same two lines go to the report, to the console from verbosity 0 on, and to the given file
// when the first argument is 1. "True " carries a blank to match the width of "False", so the
// comparison is exact to the last column.
TEST_F(reports, flags_used) {
    R.unplace = true;
    R.expand_all = true;
    const std::string lines =
        "\n\nFlags Used:             Unplace=True         Max Packing=False\n"
        "Flags Used:        Expand Small=False         Expand All=True \n";
    R.verbosity = -1;
    Flags_used(0);
    EXPECT_EQ(report(), lines);
    EXPECT_EQ(console(), "") << "at verbosity -1 the report only";
    R.verbosity = 0;
    Flags_used(0);
    EXPECT_EQ(console(), lines);
    std::FILE* plc = std::tmpfile();
    Flags_used(1, plc);
    // A stream open for update must be repositioned between writing and reading, and the text has
    // to be read from its start.
    std::rewind(plc);
    std::string got;
    int c;
    while ((c = std::fgetc(plc)) != EOF) got.push_back(static_cast<char>(c));
    std::fclose(plc);
    EXPECT_EQ(got, lines);
}

// The rows fix two conditions: the device must be one that has this report, and the design must
// either not fit or have a percent below 95. So 221 runs at 94, 228 doesn't at 95, and 230 runs at
// 100 because fits is 0; 233 and 226 stay silent even when nothing fits.
TEST_F(reports, physical_signals_run_only_for_their_devices) {
    struct row {
        int code, fits, percent;
        bool runs;
    } rows[] = {
        {231, 0, 0, true},   {221, 1, 94, true},  {228, 1, 95, false}, {230, 0, 100, true},
        {233, 0, 0, false},  {233, 1, 0, false},  {222, 1, 10, true},  {226, 0, 0, false},
    };
    for (const row& r : rows) {
        R.device_code = static_cast<std::int16_t>(r.code);
        R.fits = static_cast<std::uint8_t>(r.fits);
        R.percent = static_cast<std::int16_t>(r.percent);
        std::string before = report();
        Phys_sig();
        // Phys_sig gives no result to test, so growth of the report is the sign that it ran.
        bool ran = report().size() > before.size();
        EXPECT_EQ(ran, r.runs) << r.code << " fits " << r.fits << " " << r.percent;
    }
}

// Cells are printed counting from 0: cell 3 of block 1 shows as "A  2". B sits in block 0 and
// shows as "I  1", while C, of kind 8, shows "all" whatever its block and cell say.
TEST_F(reports, placements_and_the_reset_of_the_symbols) {
    R.verbosity = 0;
    sym* a = placed("A", 1, 3, 1);
    a->cell = 3;
    sym* b = Add_Sym("B", 2, 1, 1);
    b->block = 0;
    b->cell = 2;
    b->place_state = 0;
    sym* c = Add_Sym("C", 3, 8, 1);
    c->cell = 1;
    c->block = 1;
    R.fits = 0;
    Phys_sig();
    EXPECT_NE(report().find("*** Physical Signal Placements\n\n              A  (A  2)               B  (I  1)               C    all\n"),
              std::string::npos)
        << report();
    // A still has the place_state -1 that Add_Sym gave it, whereas B was set to 0 above; that is
    // what separates a cell that is cleared from one that is entered in R.pc.
    EXPECT_EQ(a->cell, -98) << "not placed by Pin_loc: the cell is cleared";
    EXPECT_EQ(a->signal_no, -99);
    EXPECT_EQ(R.pc[0][2].sym_no, b->number) << "a placed pin names its cell";
}

// Progress(true) counts and prints a dot, and Progress(false) ends the line and sets the count
// back to 0. At verbosity -1 the count still moves but the console stays as it was.
TEST_F(reports, progress_dots) {
    R.verbosity = 0;
    for (int i = 0; i < 3; ++i) Progress(true);
    Progress(false);
    EXPECT_EQ(console(), "...\n");
    EXPECT_EQ(R.progress, 0);
    R.verbosity = -1;
    Progress(true);
    EXPECT_EQ(R.progress, 1);
    EXPECT_EQ(console(), "...\n");
}

}  // namespace
}  // namespace placer::test
