// The TVQ device database TVQPDF.PDF: load statuses, the header's line
// structure, flag words, options, statements and the queries.
#include <string>
#include <vector>

#include "condense/tvqdb.h"
#include "devices_support.h"

namespace {

using devices_testing::install_test;
using devices_testing::lines;

struct tvq_text {
    std::string name = "T1";
    std::string header;
    std::string gap;
    std::string records;
    std::string text() const {
        const int header_line = 3;
        // The index stores where the records start as a line number, counted from 1. The base
        // header has 21 lines and no gap follows it, so its records start at 3 + 21 = 24. Every
        // part has to end with a newline, or this count and the joined text disagree.
        const int records_line = header_line + lines(header) + lines(gap);
        return "1\n" + name + " " + std::to_string(header_line) + " " + std::to_string(records_line) + " 0 5\n" +
               header + gap + records;
    }
};

// Flag words: 1 pin kind 0; 2 pin kind 4, width 10, extras A and B; 3 cell
// kind 4, bit 5; 4 cell kind 3, width 11, extra 7, values 8a/8b and 9,
// extras 10 and 13; 5 cell kind 0, width 9.
tvq_text base_device() {
    // The tests edit this text by searching for exact substrings, some with a fixed length. A
    // change of number, spacing or order here needs the matching change in their search strings.
    tvq_text t;
    t.header =
        "7 8 9\n"
        "2\n1 100\n2 101\n"         // pins
        "3\n14 200\n15 201\n16 202\n" // cells
        "0\n"                       // list N: empty, one line
        "3\n4 5 6\n"                // list O: two lines
        "0\n"                       // the third list
        "2\n30 31\n"                // list P
        "1\n14 1\n"                 // list R
        "2\n15 0 0\n16 0 0\n"       // list L
        "5\n1 3083 35 10143 17\n";  // flag words
    // Each pin and cell line starts with an index, from 1, into the five flag words, and the bits
    // of that word decide which further numbers the line carries. Cell 14 uses word 3 (35) and
    // needs just a mode number, while cell 15 uses word 4 (10143) and needs the longer line. The
    // coded statements further down run to a -1, and -9 ends the records.
    t.records =
        "0\n"                     // options
        "1\n2 11 12 13\n"         // pins 1 and 2
        "3 1\n"                   // cell 14: mode number 1 with bit 5: mode 3
        "4 0 50 60 70 21 22 -1\n" // cell 15: mode 0; 8a 50, 8b 60; value 9 70; extra 10; selector -1
        "5 2\n"                   // cell 16: mode 3
        "1\n7 ALPHA 8 1  1 40 41  0  2 42 43  44 45 46\n" // one term
        "2\n1 3 99 2 5 6 2 1 7\n2 0 0 0\n"                // blocks 1 and 2
        "2\n1 900 2\n2 900 2\n"                           // groups
        "1 2 3 4 5 6 7 8 9\n"
        "1200 77 15 -1\n"
        "1210 88 15 99 2 -1\n"
        "1240 66 2 -1\n"
        "1270 5 31 -1\n"
        "1280 6 43 -1\n"
        "900 1 2 3 4 -1\n"
        "1260 1 8 9 -1\n"
        "-9\n";
    return t;
}

// Owns at most one loaded device and checks the counted memory around it: a failed load and the
// end of each test must both bring the total back to the baseline.
class tvqdb_test : public install_test {
protected:
    void TearDown() override {
        // The device has to go before the total is compared, since its memory is counted. The base
        // class removes the installation last.
        tvq_free(device_);
        device_ = nullptr;
        EXPECT_EQ(zalloc_total(), baseline_);
        install_test::TearDown();
    }
    // Writes the text over any earlier TVQPDF.PDF and loads from it, so a test can call this
    // repeatedly with different texts.
    int load(const std::string& text, std::string name = "T1") {
        install("TVQPDF.PDF", text);
        return load_name(name);
    }
    // Takes the name by value because the loader changes its argument to upper case. The caller's
    // string stays as it was.
    int load_name(std::string name) {
        // The previous device is released first. Otherwise its memory would still be counted when
        // a failed load is compared with the baseline below.
        tvq_free(device_);
        const tvq_result r = tvqpdf_load(name);
        device_ = r.device;
        // Every status but 0 must leave no device, no counted memory and nothing for the queries
        // to select, so each test of a failure also checks the loader's cleanup.
        if (r.status != 0) {
            EXPECT_EQ(r.device, nullptr);
            EXPECT_EQ(zalloc_total(), baseline_);
            EXPECT_EQ(tvq_select('K'), 0);
        }
        return r.status;
    }
    // Null when nothing is loaded. A test that frees the device itself must set this back to null,
    // because TearDown frees it again.
    tvq_device* device_ = nullptr;
};

// Collects numbers from one of the query functions until it gives 0, the end mark. The list must
// have been selected before, and its cursor is left at the end.
std::vector<int> walk(int (*next)()) {
    std::vector<int> out;
    for (int v = next(); v != 0; v = next()) out.push_back(v);
    return out;
}

TEST_F(tvqdb_test, Queries) {
    ASSERT_EQ(load(base_device().text()), 0);
    EXPECT_EQ(tvq_header_value(), 7);

    struct row {
        char letter;
        int has;
    } selections[] = {{'J', 1}, {'K', 1}, {'L', 1}, {'M', 1}, {'N', 0}, {'O', 1}, {'P', 1}, {'R', 1}, {'X', 0}};
    // A letter answers 1 when its list has entries. N is empty in the base header and X names no
    // list, and both give 0.
    for (const row& r : selections) EXPECT_EQ(tvq_select(r.letter), r.has) << r.letter;

    EXPECT_EQ(tvq_select('K'), 1);
    EXPECT_EQ(walk(tvq_next_cell), (std::vector<int>{14, 15, 16}));
    EXPECT_EQ(tvq_next_cell(), 0);
    EXPECT_EQ(tvq_select('P'), 1);
    EXPECT_EQ(walk(tvq_next_p), (std::vector<int>{30, 31}));
    EXPECT_EQ(tvq_next_l(), 0); // L is not the list selected
    EXPECT_EQ(tvq_select('L'), 1);
    EXPECT_EQ(walk(tvq_next_l), (std::vector<int>{15, 16}));
    // The search goes through list R, whose one entry is 14. Cell 15 exists and is in list L, but
    // that does not make it a term.
    EXPECT_EQ(tvq_find_term(14), 1);
    EXPECT_EQ(tvq_find_term(15), 0);
}

TEST_F(tvqdb_test, CellValues) {
    ASSERT_EQ(load(base_device().text()), 0);
    struct row {
        int code, cell_14, cell_15, cell_16;
    } rows[] = {
        {24, 4, 3, 0},       // kind
        {25, 0, 50, 0},      // value 8a
        {59, 0, 60, 0},      // value 8b
        {60, 8, 11, 9},      // width
        {61, 0, 70, 0},      // value 9
        {62, 0, 0, 0},
        {63, 3, 0, 3},       // mode
        {65, 14, 15, 16},    // number
        {67, 200, 201, 202}, // value of its line
        {1, 0, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        ASSERT_EQ(tvq_find_cell(14), 1);
        EXPECT_EQ(tvq_cell_value(r.code), r.cell_14);
        // Cell 14 is current here and does not match, so the search goes on to cell 15, which is
        // found through its value 8b of 60 rather than its number.
        ASSERT_EQ(tvq_find_cell(60), 1); // by value 8b
        EXPECT_EQ(tvq_cell_value(r.code), r.cell_15);
        ASSERT_EQ(tvq_find_cell(16), 1);
        EXPECT_EQ(tvq_cell_value(r.code), r.cell_16);
    }
    EXPECT_EQ(tvq_find_cell(99), 0);
    EXPECT_EQ(tvq_cell_value(65), 16); // a failed search keeps the current cell
}

TEST_F(tvqdb_test, FindCellTriesTheCurrentCellFirst) {
    // Cell 14's value 8b is 15, so the value 15 names cell 14 as well as
    // cell 15.
    tvq_text t = base_device();
    // 291 is 35 + 256. The added bit makes cell 14 carry values 8a and 8b, so its record below
    // grows by the numbers 9 and 15. Changing one without the other would shift all the numbers
    // read after it.
    t.header.replace(t.header.find("5\n1 3083 35"), 11, "5\n1 3083 291");
    t.records.replace(t.records.find("3 1\n"), 4, "3 1 9 15\n");
    ASSERT_EQ(load(t.text()), 0);
    ASSERT_EQ(tvq_select('K'), 1);
    // Giving out a cell moves the cursor to the one after it. The call returns 14 and leaves cell
    // 15 current, so the search for 15 matches there before cell 14 is looked at.
    EXPECT_EQ(tvq_next_cell(), 14); // cell 15 is current
    EXPECT_EQ(tvq_find_cell(15), 1);
    EXPECT_EQ(tvq_cell_value(65), 15);
    EXPECT_EQ(tvq_next_cell(), 15); // cell 16 is current: the search starts over
    // Cell 16 does not match 15, so the search runs from the start of the list and stops at cell
    // 14, whose value 8b is 15. The same argument thus gives two different cells, depending on the
    // cursor.
    EXPECT_EQ(tvq_find_cell(15), 1);
    EXPECT_EQ(tvq_cell_value(65), 14);
}

TEST_F(tvqdb_test, RecordsAsRead) {
    ASSERT_EQ(load(base_device().text()), 0);
    const tvq_device* d = device_;
    EXPECT_EQ(d->index_value_4, 5);
    EXPECT_EQ(d->header_values[2], 9);
    const tvq_pin* p1 = d->pins;
    const tvq_pin* p2 = p1->next;
    EXPECT_EQ(p1->kind, 0);
    EXPECT_EQ(p1->width, 8);
    EXPECT_EQ(p1->extra_a, nullptr);
    EXPECT_EQ(p2->value, 101);
    EXPECT_EQ(p2->kind, 4);
    EXPECT_EQ(p2->width, 10);
    ASSERT_NE(p2->extra_a, nullptr);
    EXPECT_EQ(p2->extra_a->value_1, 99); // statement 1210 on pin 2, which is no cell
    EXPECT_EQ(p2->extra_a->value_2, 12);
    ASSERT_NE(p2->extra_b, nullptr);
    EXPECT_EQ(p2->extra_b->value_1, 66);
    EXPECT_EQ(p2->extra_c, nullptr);

    const tvq_cell* c15 = d->cells->next;
    ASSERT_NE(c15->extra_7, nullptr);
    EXPECT_EQ(c15->extra_7->value_1, 77);
    ASSERT_NE(c15->extra_10, nullptr);
    EXPECT_EQ(c15->extra_10->value_1, 88);
    EXPECT_EQ(c15->extra_10->value_2, 22);
    ASSERT_NE(c15->extra_13, nullptr);
    EXPECT_EQ(c15->extra_13->selector, -1);
    EXPECT_EQ(c15->extra_6, nullptr);

    // Statement 1270 holds the pair 5 and 31, the value first and then the entry it goes to. 31 is
    // the second entry of list P.
    EXPECT_EQ(d->list_p->next->statement_value, 5);
    const tvq_term* term = d->terms;
    EXPECT_STREQ(term->name, "ALPHA");
    EXPECT_EQ(term->switch_on, 1);
    EXPECT_EQ(term->lists[2]->next->values[0], 43);
    EXPECT_EQ(term->lists[2]->next->statement_value, 6);
    EXPECT_EQ(term->lists[5]->values[0], 46);

    // Both groups have code 900 and size 2, so the row 1 2 3 4 is dealt out in turn: 1 2 to block
    // 1 and 3 4 to block 2. Statement 1260 then replaces the values of block 1 with 8 9, while a
    // and b keep the 1 and 2 of the row.
    const tvq_block* b1 = d->blocks;
    const tvq_block* b2 = b1->next;
    EXPECT_EQ(b1->kind_value, 99);
    EXPECT_EQ(b1->properties[0], 1);
    EXPECT_EQ(b1->properties[1], 0);
    ASSERT_NE(b1->items, nullptr);
    EXPECT_EQ(b1->items->a, 1);
    EXPECT_EQ(b1->items->b, 2);
    EXPECT_EQ(std::vector<int>(b1->items->values, b1->items->values + 2), (std::vector<int>{8, 9}));
    ASSERT_NE(b2->items, nullptr);
    EXPECT_EQ(std::vector<int>(b2->items->values, b2->items->values + 2), (std::vector<int>{3, 4}));
    EXPECT_EQ(d->nine[8], 9);
}

TEST_F(tvqdb_test, BlockValuesGoToEveryItemOfTheBlock) {
    tvq_text t = base_device();
    // Eight numbers fill the two groups of two twice, so each block gets two items: block 1 takes
    // 1 2 and 5 6, block 2 takes 3 4 and 7 8.
    t.records.replace(t.records.find("900 1 2 3 4 -1\n"), 15, "900 1 2 3 4 5 6 7 8 -1\n");
    ASSERT_EQ(load(t.text()), 0);
    const tvq_item* first = device_->blocks->items;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->a, 5);
    EXPECT_EQ(std::vector<int>(first->values, first->values + 2), (std::vector<int>{8, 9}));
    // Statement 1260 names a block, not an item, so both items of block 1 end with 8 9. The second
    // item still shows its own 5 in a.
    EXPECT_EQ(std::vector<int>(first->next->values, first->next->values + 2), (std::vector<int>{8, 9}));
    const tvq_item* other = device_->blocks->next->items;
    EXPECT_EQ(std::vector<int>(other->next->values, other->next->values + 2), (std::vector<int>{7, 8}));
}

TEST_F(tvqdb_test, CellFlagWordBits) {
    // Bits 0 and 1 with bit 5 and the number 1: kind 4, width 8, mode 3;
    // bits 3 and 4 give width 11, bit 4 alone 9, bit 3 alone 10.
    struct row {
        // The low three bits choose the kind through a table, not by their value: 1 gives 0, 2
        // gives 1, 3 gives 4, 4 gives 7 and 7 gives 3. No word here has a bit above bit 5, so the
        // record of cell 14 stays at two numbers, the index and the mode number.
        int word, number;
        int kind, width, mode;
    } rows[] = {
        {35, 1, 4, 8, 3},  {35, 2, 4, 8, 2},  {35, 0, 4, 8, 1},
        {3, 1, 4, 8, 2},   {3, 2, 4, 8, 3},   {3, 5, 4, 8, 0},
        {1 + 24, 0, 0, 11, 0}, {2 + 16, 0, 1, 9, 0}, {4 + 8, 0, 7, 10, 0},
        {5, 0, 5, 8, 0},   {6, 0, 6, 8, 0},   {7, 0, 3, 8, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.word);
        tvq_text t = base_device();
        t.header.replace(t.header.find("5\n1 3083 35 "), 12, "5\n1 3083 " + std::to_string(r.word) + " ");
        t.records.replace(t.records.find("3 1\n"), 4, "3 " + std::to_string(r.number) + "\n");
        ASSERT_EQ(load(t.text()), 0);
        ASSERT_EQ(tvq_find_cell(14), 1);
        EXPECT_EQ(tvq_cell_value(24), r.kind);
        EXPECT_EQ(tvq_cell_value(60), r.width);
        EXPECT_EQ(tvq_cell_value(63), r.mode);
    }
}

TEST_F(tvqdb_test, Options) {
    tvq_text t = base_device();
    // New pins (one), new cells (two), list L, list P, header value 3,
    // list R; the flag-word indexes follow the new lists.
    t.records.replace(0, t.records.find("1\n7 ALPHA"),
                      "6\n"
                      "1 1 5 105\n"
                      "2 2 40 400 41 401\n"
                      "3 1 41 0 0\n"
                      "4 3 7 8 9\n"
                      "5 -4\n"
                      "6 2 40 1 41 2\n"
                      "1\n3 1\n3 1\n");
    // These statements name pin 2 and cell 15, which the options have replaced. Left in, they
    // would end the load with status 3. Statement 1270 is pointed at 8 for the same reason, as 31
    // is no longer in list P.
    const std::string on_old_pins_and_cells = "1200 77 15 -1\n1210 88 15 99 2 -1\n1240 66 2 -1\n";
    t.records.replace(t.records.find(on_old_pins_and_cells), on_old_pins_and_cells.size(), "");
    t.records.replace(t.records.find("1270 5 31 -1\n"), 13, "1270 5 8 -1\n");
    ASSERT_EQ(load(t.text()), 0);
    // Option 5 changes the third header value from 9 to -4.
    EXPECT_EQ(device_->header_values[2], -4);
    EXPECT_EQ(device_->pins->number, 5);
    EXPECT_EQ(device_->pins->next, nullptr);
    ASSERT_EQ(tvq_select('K'), 1);
    EXPECT_EQ(walk(tvq_next_cell), (std::vector<int>{40, 41}));
    ASSERT_EQ(tvq_select('L'), 1);
    EXPECT_EQ(walk(tvq_next_l), (std::vector<int>{41}));
    ASSERT_EQ(tvq_select('P'), 1);
    EXPECT_EQ(walk(tvq_next_p), (std::vector<int>{7, 8, 9}));
    // Option 6 replaced list R, so 41 is a term now and 14 no longer is.
    EXPECT_EQ(tvq_find_term(41), 1);
    EXPECT_EQ(tvq_find_term(14), 0);
    EXPECT_EQ(tvq_find_cell(41), 1);
    EXPECT_EQ(tvq_cell_value(67), 401);
}

TEST_F(tvqdb_test, LinesBetweenHeaderAndRecordsArePassedOver) {
    // The device's header has list N with count 0 on one line and list O
    // with count 3 on two.
    tvq_text t = base_device();
    t.gap = "passed over\n1 2 3\n";
    ASSERT_EQ(load(t.text()), 0);
    EXPECT_EQ(tvq_header_value(), 7);
}

TEST_F(tvqdb_test, LoadStatuses) {
    std::string name = "t1";
    // No database has been installed yet, so this is the status for a file that cannot be opened,
    // and it is reported as one error message.
    EXPECT_EQ(load_name(name), 1);
    EXPECT_EQ(msg_error_count(), 1);
    EXPECT_EQ(load(base_device().text(), "T2"), 2);
    EXPECT_EQ(msg_error_count(), 1); // a device not in the index unwinds nothing
    // The index entry T1 also answers for the longer name T1X, and lower case is accepted.
    EXPECT_EQ(load(base_device().text(), "t1x"), 0);
}

TEST_F(tvqdb_test, NameIsUpperCasedInPlace) {
    install("TVQPDF.PDF", base_device().text());
    std::string name = "t1abcdefghijklmnop";
    const tvq_result r = tvqpdf_load(name);
    device_ = r.device;
    EXPECT_EQ(r.status, 0);
    // The first 15 characters are changed and the rest keep their case. The caller's own string is
    // changed, so the loader is called directly here, not through load_name, which would pass a
    // copy.
    EXPECT_EQ(name, "T1ABCDEFGHIJKLMnop");
}

TEST_F(tvqdb_test, PinKindZero) {
    tvq_text t = base_device();
    // A pin's flag word of 0 selects no kind. Besides status 3 the loader writes a line to
    // standard output, so the capture has to start before the load.
    t.header.replace(t.header.find("5\n1 3083"), 8, "5\n0 3083");
    testing::internal::CaptureStdout();
    EXPECT_EQ(load(t.text()), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "illegal hex value \n");
}

TEST_F(tvqdb_test, ReadErrors) {
    struct row {
        const char* what;
        std::string from, to;
        bool in_header;
    } rows[] = {
        {"cell kind 0", "10143 17\n", "10143 16\n", true},
        {"21 flag words", "5\n1 3083", "21\n1 3083", true},
        {"negative pin count", "2\n1 100\n", "-2\n1 100\n", true},
        {"flag-word index 0", "3 1\n4 0", "0 1\n4 0", false},
        {"flag-word index 6 of 5", "3 1\n4 0", "6 1\n4 0", false},
        {"option 7", "0\n1\n2 11", "1 7 1\n1\n2 11", false},
        {"option 0", "0\n1\n2 11", "1 0\n1\n2 11", false},
        {"block kind 4", "2 0 0 0\n", "2 4 0 0\n", false},
        {"block kind -1", "2 0 0 0\n", "2 -1 0 0\n", false},
        {"term name of 50 characters", "ALPHA", std::string(50, 'N'), false},
        {"statement code 1290", "-9\n", "1290 1 1 -1\n-9\n", false},
        {"statement code 899", "-9\n", "899 1 1 -1\n-9\n", false},
        {"-1 for a statement code", "-9\n", "-1\n-9\n", false},
        {"no cell 99", "-9\n", "1200 1 99 -1\n-9\n", false},
        {"no cell or pin 99 for 1210", "-9\n", "1210 1 99 -1\n-9\n", false},
        {"pin 1 lacks extra B", "-9\n", "1240 1 1 -1\n-9\n", false},
        {"cell 14 lacks extra 12", "-9\n", "1250 1 14 -1\n-9\n", false},
        {"cell 14 lacks extra 6", "-9\n", "1230 1 14 -1\n-9\n", false},
        {"1220 on a pin", "-9\n", "1220 1 2 -1\n-9\n", false},
        {"no entry 32 of list P", "-9\n", "1270 1 32 -1\n-9\n", false},
        {"no term entry 47", "-9\n", "1280 1 47 -1\n-9\n", false},
        {"no group with code 901", "-9\n", "901 1 2 3 4 -1\n-9\n", false},
        {"no group for block 3", "-9\n", "1260 3 1 2 -1\n-9\n", false},
        {"a group naming a missing block", "2\n1 900 2\n2 900 2\n", "2\n1 900 2\n3 900 2\n", false},
        {"negative group size", "2\n1 900 2\n2 900 2\n", "2\n1 900 -2\n2 900 2\n", false},
        {"block without items", "900 1 2 3 4 -1\n", "", false},
        {"no -9", "-9\n", "", false},
        {"a word for a number", "1 2 3 4 5 6 7 8 9\n", "1 2 3 4 five 6 7 8 9\n", false},
    };
    // Each row makes one change to a text that otherwise loads, so the status comes from that
    // change alone. Rows that search for the closing -9 put a bad statement just before it, after
    // all the valid ones have been applied.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        tvq_text t = base_device();
        std::string& part = r.in_header ? t.header : t.records;
        const std::size_t at = part.find(r.from);
        // Without this check a search string that no longer fits the base text would make replace
        // throw, and the row would not say why.
        ASSERT_NE(at, std::string::npos);
        part.replace(at, r.from.size(), r.to);
        EXPECT_EQ(load(t.text()), 3);
    }
}

TEST_F(tvqdb_test, MalformedIndex) {
    // In turn: an empty file, a word for the count, a count of two with one entry, a name of 17
    // characters, and a header line of 1, which is the index itself. All give the read error 3,
    // not status 2 for a device that is not listed.
    const char* texts[] = {"", "x\n", "2\nT1 3 4 0 0\n", "1\nT1ABCDEFGHIJKLMNO 3 4 0 0\n", "1\nT1 1 4 0 0\n"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(load(text, "T1ABCDEFGHIJKLMNOP"), 3);
    }
}

TEST_F(tvqdb_test, FreeEndsTheQueries) {
    ASSERT_EQ(load(base_device().text()), 0);
    // The queries take no device argument and work on state kept by the module. Freeing the device
    // must clear that state, so that each query answers 0 instead of reading released memory.
    tvq_free(device_);
    device_ = nullptr;
    EXPECT_EQ(tvq_select('K'), 0);
    EXPECT_EQ(tvq_next_cell(), 0);
    EXPECT_EQ(tvq_find_cell(14), 0);
    EXPECT_EQ(tvq_cell_value(65), 0);
    EXPECT_EQ(tvq_header_value(), 0);
    EXPECT_EQ(tvq_find_term(14), 0);
}

} // namespace
