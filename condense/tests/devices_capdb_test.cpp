// The capability databases KVLEXMIN.PDF and VEXAPDF.PDF: load statuses,
// the header's line structure of each file, the feature data kept per
// cell, the attribute codes and the pin pairing.
#include <string>
#include <vector>

#include "condense/capdb.h"
#include "devices_support.h"

namespace {

using devices_testing::install_test;
using devices_testing::lines;

// One device of a capability database: an index of one or more entries,
// the header section and the cell section, with the index's line numbers
// computed from the parts.
struct db_text {
    std::vector<std::string> names_before; // index entries that do not match
    std::string name = "DEV";
    std::string header;
    std::string gap;   // lines between the header and the cell section
    std::string cells; // options, lists A and B, cell lines
    std::string text() const {
        const int entries = static_cast<int>(names_before.size()) + 1;
        const int header_line = entries + 2;
        const int cell_line = header_line + lines(header) + lines(gap);
        std::string index = std::to_string(entries) + "\n";
        for (const std::string& n : names_before) index += n + " 900 900 0 0\n";
        index += name + " " + std::to_string(header_line) + " " + std::to_string(cell_line) + " 0 7\n";
        return index + header + gap + cells;
    }
};

// A KVL device of 24 pins: cells 14, 15, 16, 17 on pins and 29, 31 on nodes.
// Kind codes: 1 = 640 (marks 6 and 8); 2 = 1024 (bank data); 3 = 9216
// (storage select and bank data); 4 = 8575 (storage select, flag 7, mark 9
// with its number, flags 10 to 14, flag 15).
db_text kvl_device() {
    db_text t;
    t.header =
        "24 132 44\n"   // pin count, two values read past
        "1\n2 3\n"      // one input pin
        "6\n14 15 16 17 29 31\n"
        "1 12\n1 24\n"  // GND, VCC
        "1\n"           // cell-table value
        "4\n640 1024 9216 8575\n"
        "2\n0 1000\n";  // row codes
    t.cells =
        "0\n0 0\n"
        "8 40 1\n"                      // 14: marks 6 and 8
        "8 8 2 2 0 5 0 1 1\n"           // 15: flag-5 value 1 = 2, value 3 = 5
        "8 16 2 3 0 0 0 1 2\n"          // 16: flag-5 value 1 = 3, value 3 = 0
        "8 24 3 -2 0 7 9\n"             // 17: selector 0, so flag 5 reads two numbers: value 3 = 7
        "8 40 4 -2 3 1 1 9 9 6 1 2 3 4 5\n" // 29: selector 3 (two numbers), kind 5; flags 7, 9, 10-14
        "8 48 1\n";                     // 31
    return t;
}

// A VEXA device of 44 pins, no row-code lines in its header, cell-table
// value 2 (each cell line carries an extra number). Kind codes: 1 = 9216
// (storage select and bank data), 2 = 128 (mark 8), 3 = 8192.
db_text vexa_device() {
    db_text t;
    t.name = "V36";
    t.header =
        "44 0 0\n"
        "0\n"
        "3\n1 2 45\n"
        "0\n0\n"
        "2\n"
        "3\n9216 128 8192\n";
    t.cells =
        "0\n0 0\n"
        "4 17 1 9 -2 5 3 0 6 0 1 1\n" // 1: selector 5 takes no number; flag-5 value 1 = 3, value 3 = 6
        "4 17 2 9\n"                  // 2
        "4 33 3 9 -2 1\n";            // 45: selector 1, storage kind 2
    return t;
}

class capdb_test : public install_test {
protected:
    void TearDown() override {
        vpdf_unload();
        EXPECT_EQ(zalloc_total(), baseline_);
        install_test::TearDown();
    }
    int load_kvl(const std::string& text, const std::string& name = "DEV") {
        install("KVLEXMIN.PDF", text);
        return vpdf_load(name, vpdf_kvlexmin);
    }
    int load_vexa(const std::string& text, const std::string& name = "V36") {
        install("VEXAPDF.PDF", text);
        return vpdf_load(name, vpdf_vexapdf);
    }
    // A failed load leaves no device and no memory behind.
    void expect_failure(int status, int expected) {
        EXPECT_EQ(status, expected);
        EXPECT_EQ(vpdf_pin_count(), 0);
        EXPECT_EQ(vpdf_cell_find(14), nullptr);
        EXPECT_EQ(zalloc_total(), baseline_);
    }
};

TEST_F(capdb_test, SelectorsNameTheirFiles) {
    EXPECT_STREQ(vpdf_file_name(vpdf_kvlexmin), "KVLEXMIN.PDF");
    EXPECT_STREQ(vpdf_file_name(vpdf_vexapdf), "VEXAPDF.PDF");
    EXPECT_EQ(vpdf_file_name(2), nullptr);
}

TEST_F(capdb_test, KvlAttributeTable) {
    ASSERT_EQ(load_kvl(kvl_device().text()), 0);
    EXPECT_EQ(vpdf_pin_count(), 24);
    struct row {
        int code, mask;
        int cell_14, cell_15, cell_16, cell_17, cell_29, cell_31;
    } rows[] = {
        {5, 0, 40, 8, 16, 24, 40, 48},
        {55, 0, 1, 1, 1, 1, 0, 1},
        {60, 0, 0, 0, 0, 0, 1, 0},
        {65, 0, 0, 0, 0, 0, 1, 0},
        {110, 0, 1, 0, 0, 0, 0, 1},
        {115, 0, 1, 1, 1, 1, 1, 1},
        {140, 0, 0, 5, 0, 7, 0, 0},
        {290, 1, 0, 0, 1, 0, 0, 0},
        {290, 3, 0, 2, 3, 0, 0, 0},
        {370, 0, 1, 0, 0, 0, 0, 1},
        {375, 0, 0, 0, 0, 0, 5, 0},
        {380, 0, 0, 0, 0, 0, 1, 0},
        {999, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(vpdf_cell_attr(r.code, 14, r.mask), r.cell_14);
        EXPECT_EQ(vpdf_cell_attr(r.code, 15, r.mask), r.cell_15);
        EXPECT_EQ(vpdf_cell_attr(r.code, 16, r.mask), r.cell_16);
        EXPECT_EQ(vpdf_cell_attr(r.code, 17, r.mask), r.cell_17);
        EXPECT_EQ(vpdf_cell_attr(r.code, 29, r.mask), r.cell_29);
        EXPECT_EQ(vpdf_cell_attr(r.code, 31, r.mask), r.cell_31);
        // No cell: cell number 0, a number without a cell, a negative one.
        EXPECT_EQ(vpdf_cell_attr(r.code, 0, r.mask), 0);
        EXPECT_EQ(vpdf_cell_attr(r.code, 18, r.mask), 0);
        EXPECT_EQ(vpdf_cell_attr(r.code, -14, r.mask), 0);
    }
}

TEST_F(capdb_test, CellsAreListedLastReadFirst) {
    ASSERT_EQ(load_kvl(kvl_device().text()), 0);
    const vpdf_cell* c = vpdf_cell_find(31);
    ASSERT_NE(c, nullptr);
    std::vector<int> order;
    for (; c; c = c->next) order.push_back(c->cell_number);
    EXPECT_EQ(order, (std::vector<int>{31, 29, 17, 16, 15, 14}));
}

TEST_F(capdb_test, PinPairs) {
    ASSERT_EQ(load_kvl(kvl_device().text()), 0);
    struct row {
        int cell;
        std::int16_t first_in, second_in;
        int result;
        std::int16_t first, second;
    } rows[] = {
        // 14 and 29 share row 40: the one read later is first.
        {14, -5, -5, 40, 29, 14},
        {29, -5, -5, 40, 29, 14},
        // Alone on its row, within the pin count: first 0, second itself.
        {15, -5, -5, 0, 0, 15},
        // Alone on its row, beyond the pin count: first is that cell.
        {31, -5, -5, 0, 31, 0},
        // No such cell: v is 0 and no cell starts at row 0; first keeps
        // its value beyond the pin count, and within it the rule applies.
        {99, -5, -5, 0, -5, 0},
        {20, -5, -5, 0, 0, 20},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.cell);
        std::int16_t first = r.first_in, second = r.second_in;
        EXPECT_EQ(vpdf_pin_pair(r.cell, first, second), r.result);
        EXPECT_EQ(first, r.first);
        EXPECT_EQ(second, r.second);
    }
}

TEST_F(capdb_test, NoDeviceCurrent) {
    std::int16_t first = 3, second = 4;
    EXPECT_EQ(vpdf_pin_pair(14, first, second), 0);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(vpdf_pin_count(), 0);
    EXPECT_EQ(vpdf_cell_attr(115, 14, 0), 0);
}

TEST_F(capdb_test, VexaHeaderAndSelectorFive) {
    ASSERT_EQ(load_vexa(vexa_device().text()), 0);
    EXPECT_EQ(vpdf_pin_count(), 44);
    // Selector 5 sets storage kind 6 and the bank data follow at once.
    EXPECT_EQ(vpdf_cell_attr(375, 1, 0), 6);
    EXPECT_EQ(vpdf_cell_attr(55, 1, 0), 0);
    EXPECT_EQ(vpdf_cell_attr(60, 1, 0), 0);
    EXPECT_EQ(vpdf_cell_attr(65, 1, 0), 0);
    EXPECT_EQ(vpdf_cell_attr(290, 1, 1), 1);
    EXPECT_EQ(vpdf_cell_attr(140, 1, 0), 6);
    EXPECT_EQ(vpdf_cell_attr(370, 2, 0), 1);
    EXPECT_EQ(vpdf_cell_attr(375, 45, 0), 2);
    EXPECT_EQ(vpdf_cell_attr(65, 45, 0), 1);
    EXPECT_EQ(vpdf_cell_attr(5, 45, 0), 33);
    std::int16_t first = 0, second = 0;
    EXPECT_EQ(vpdf_pin_pair(1, first, second), 17);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
}

TEST_F(capdb_test, KvlSelectorFiveReadsOneNumber) {
    db_text t = kvl_device();
    t.cells = "0\n0 0\n8 40 1\n8 8 3 -2 5 77 3 0 6 0 1 1\n8 16 1\n8 24 1\n8 40 1\n8 48 1\n";
    ASSERT_EQ(load_kvl(t.text()), 0);
    EXPECT_EQ(vpdf_cell_attr(375, 15, 0), 0);
    EXPECT_EQ(vpdf_cell_attr(290, 15, 1), 1);
    EXPECT_EQ(vpdf_cell_attr(140, 15, 0), 6);
}

TEST_F(capdb_test, StorageKinds) {
    // Kind codes 8192 (storage select), 4096 (flag 3), 1 (flag 15),
    // 4097 (flags 3 and 15).
    db_text t = kvl_device();
    t.header = "24 0 0\n0\n6\n1 2 3 4 5 6\n0\n0\n1\n4\n8192 4096 1 4097\n0\n\n";
    t.cells = "0\n0 0\n"
              "1 1 1 -2 2\n"   // 1: selector 2
              "1 2 1 -2 4 0 0\n" // 2: selector 4, two numbers
              "1 3 2\n"        // 3: flag 3
              "1 4 3\n"        // 4: flag 15
              "1 5 4\n"        // 5: flag 3 first, so flag 15 finds kind 2
              "1 6 1 -2 0\n";  // 6: selector 0 leaves kind 0
    ASSERT_EQ(load_kvl(t.text()), 0);
    const int kinds[] = {2, 5, 2, 1, 2, 0};
    for (int cell = 1; cell <= 6; ++cell) EXPECT_EQ(vpdf_cell_attr(375, cell, 0), kinds[cell - 1]) << cell;
}

TEST_F(capdb_test, OptionsAreReadPastButCodeSix) {
    db_text t = kvl_device();
    // Every accepted code but 6 reads its values and drops them; 7 would
    // otherwise shorten the cell table.
    t.cells = "26\n"
              "1 5  2 6  3 7  4 1 2  5 1 2  7 9  8 2 1 2  9 1 4  10 0  11 0  12 1 3  13 2 4 5\n"
              "14 1  15 1  16 2 1 4 2 4  17 0  18 4  19 0  20 3\n"
              "21 1 5 1 6 0 2 7 8  22 0 0 0 0  23 0 0 0 0  24 0 0 0 0  25 2 1 2 0 0 1 9  26 0\n"
              "6 2 50 51\n"
              "2 5 6 1 7\n" // lists A and B
              "3 60 1\n"
              "3 70 1\n";
    ASSERT_EQ(load_kvl(t.text()), 0);
    EXPECT_EQ(vpdf_cell_find(14), nullptr);
    EXPECT_EQ(vpdf_cell_attr(5, 50, 0), 60);
    EXPECT_EQ(vpdf_cell_attr(5, 51, 0), 70);
    EXPECT_EQ(vpdf_pin_count(), 24);
}

TEST_F(capdb_test, CellNumbersOnTwoLinesFor64R32) {
    db_text t = kvl_device();
    t.name = "64R32";
    t.header = "84 0 0\n0\n4\n41 42\n43 44\n0\n0\n1\n1\n512\n0\n\n";
    t.cells = "0\n0 0\n8 0 1\n8 8 1\n8 16 1\n8 24 1\n";
    ASSERT_EQ(load_kvl(t.text(), "64r32"), 0);
    EXPECT_EQ(vpdf_cell_attr(5, 44, 0), 24);
    EXPECT_EQ(vpdf_cell_attr(110, 41, 0), 1);
}

TEST_F(capdb_test, TwoHundredCells) {
    db_text t = kvl_device();
    std::string numbers, cell_lines;
    for (int i = 1; i <= 200; ++i) {
        numbers += std::to_string(i) + " ";
        cell_lines += "1 " + std::to_string(i) + " 1\n";
    }
    t.header = "24 0 0\n0\n200\n" + numbers + "\n0\n0\n1\n1\n0\n0\n\n";
    t.cells = "0\n0 0\n" + cell_lines;
    ASSERT_EQ(load_kvl(t.text()), 0);
    EXPECT_EQ(vpdf_cell_attr(5, 200, 0), 200);
}

TEST_F(capdb_test, IndexFindsTheFirstPrefix) {
    db_text t = kvl_device();
    t.names_before = {"OTHER", "DE"}; // DE is a prefix of DEV
    install("KVLEXMIN.PDF", t.text());
    // "DE" is taken, and its line numbers point nowhere useful.
    expect_failure(vpdf_load("DEV", vpdf_kvlexmin), 3);
    t.names_before = {"OTHER", "DEVICE"};
    install("KVLEXMIN.PDF", t.text());
    // The name is upper-cased before the search.
    EXPECT_EQ(vpdf_load("dev", vpdf_kvlexmin), 0);
    EXPECT_EQ(vpdf_pin_count(), 24);
}

TEST_F(capdb_test, OnlyTheFirstFifteenCharactersAreUpperCased) {
    db_text t = kvl_device();
    t.name = "ABCDEFGHIJKLMNO";
    EXPECT_EQ(load_kvl(t.text(), "abcdefghijklmnopq"), 0);
    t.name = "ABCDEFGHIJKLMNOP"; // sixteen characters: the lower-case p stays
    expect_failure(load_kvl(t.text(), "abcdefghijklmnopq"), 2);
}

TEST_F(capdb_test, LoadStatuses) {
    expect_failure(vpdf_load("DEV", vpdf_kvlexmin), 1);
    expect_failure(vpdf_load("DEV", 2), 1);
    EXPECT_EQ(msg_error_count(), 2); // each failure unwinds through a counted error
    expect_failure(load_kvl(kvl_device().text(), "XYZ"), 2);
    EXPECT_EQ(msg_error_count(), 3);
}

TEST_F(capdb_test, EachFileHasItsOwnHeaderLines) {
    // Read as VEXAPDF.PDF, a KVLEXMIN.PDF header ends two lines early; the
    // row-code lines are then passed over on the way to the cell section.
    EXPECT_EQ(load_vexa(kvl_device().text(), "DEV"), 0);
    EXPECT_EQ(vpdf_cell_attr(5, 31, 0), 48);
    // Read as KVLEXMIN.PDF, a VEXAPDF.PDF header runs into its cell section.
    expect_failure(load_kvl(vexa_device().text(), "V36"), 3);
}

TEST_F(capdb_test, Option27InEitherFile) {
    db_text k = kvl_device(), v = vexa_device();
    k.cells.replace(0, 2, "1\n27 1 5\n");
    v.cells.replace(0, 2, "1\n27 1 5\n");
    expect_failure(load_kvl(k.text()), 3);
    expect_failure(load_vexa(v.text()), 3);
}

TEST_F(capdb_test, ReadErrors) {
    const db_text base = kvl_device();
    struct row {
        const char* what;
        std::string from, to; // in the cell section
        bool in_header;
    } rows[] = {
        {"option 27", "0\n0 0\n", "1\n27 0\n0 0\n", false},
        {"option 28", "0\n0 0\n", "1\n28 0\n0 0\n", false},
        {"option 0", "0\n0 0\n", "1\n0 0\n0 0\n", false},
        {"option 29", "0\n0 0\n", "1\n29 0\n0 0\n", false},
        {"option 6 with 201 cells", "0\n0 0\n", "1\n6 201\n0 0\n", false},
        {"kind index 41", "8 48 1\n", "8 48 41\n", false},
        {"kind index 5 of 4 codes", "8 48 1\n", "8 48 5\n", false},
        {"kind index 0", "8 48 1\n", "8 48 0\n", false},
        {"kind index -1", "8 48 1\n", "8 48 -1\n", false},
        {"a word for a number", "8 48 1\n", "8 x 1\n", false},
        {"the file ends in a cell line", "8 48 1\n", "8 48\n", false},
        {"a number too big for 16 bits", "8 48 1\n", "8 40000 1\n", false},
        {"201 cells", "6\n14 15 16 17 29 31\n", "201\n14 15 16 17 29 31\n", true},
        {"41 kind codes", "4\n640", "41\n640", true},
        {"negative kind code", "640 1024 9216 8575", "640 -1024 9216 8575", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        db_text t = base;
        std::string& part = r.in_header ? t.header : t.cells;
        const std::size_t at = part.find(r.from);
        ASSERT_NE(at, std::string::npos);
        part.replace(at, r.from.size(), r.to);
        expect_failure(load_kvl(t.text()), 3);
    }
}

TEST_F(capdb_test, MalformedIndexAndSections) {
    struct row {
        const char* what;
        std::string text;
    } rows[] = {
        {"negative entry count", "-1\nDEV 3 14 0 0\n"},
        {"index shorter than its count", "3\nXYZ 5 16 0 0\n"},
        {"header line inside the index", "2\nDEV 2 14 0 0\nX 1 1 0 0\n"},
        {"header line past the end", "1\nDEV 90 99 0 0\n"},
        {"index name too long", "1\nDEVABCDEFGHIJKLMN 3 14 0 0\n"},
        {"empty file", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        install("KVLEXMIN.PDF", r.text);
        expect_failure(vpdf_load("DEVABCDEFGHIJKLMNOP", vpdf_kvlexmin), 3);
    }
    // A cell section that begins inside the header.
    db_text t = kvl_device();
    std::string text = t.text();
    text.replace(text.find("DEV 3 15"), 8, "DEV 3 10");
    expect_failure(load_kvl(text), 3);
}

TEST_F(capdb_test, StorageSelectComplaintsGoOn) {
    db_text t = kvl_device();
    t.cells = "0\n0 0\n8 40 3 -3 0 7 9\n8 8 3 -2 6 7 9 1 2 3 4\n8 16 1\n8 24 1\n8 40 1\n8 48 1\n";
    testing::internal::CaptureStdout();
    const int status = load_kvl(t.text());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "Error is in PDF FFSI Storage Select I.\nError is in PDF FFSI Storage Select II.\n");
    // Cell 14's selector 0 still sends the next bank data to two numbers.
    EXPECT_EQ(vpdf_cell_attr(140, 14, 0), 7);
    EXPECT_EQ(vpdf_cell_attr(290, 15, 0xFF), 7);
    EXPECT_EQ(vpdf_cell_attr(140, 15, 0), 1);
    EXPECT_EQ(msg_error_count(), 0);
}

TEST_F(capdb_test, SelectZeroCarriesToTheNextBankData) {
    // Cell 14 selects 0 without bank data of its own; cell 15's bank data
    // then has only two numbers.
    db_text t = kvl_device();
    t.header = "24 0 0\n0\n2\n14 15\n0\n0\n1\n2\n8192 1024\n0\n\n";
    t.cells = "0\n0 0\n1 1 1 -2 0\n1 2 2 4 5\n";
    ASSERT_EQ(load_kvl(t.text()), 0);
    EXPECT_EQ(vpdf_cell_attr(140, 15, 0), 4);
    EXPECT_EQ(vpdf_cell_attr(290, 15, 0xFF), 0);
}

TEST_F(capdb_test, LoadReplacesAndUnloadReleases) {
    ASSERT_EQ(load_kvl(kvl_device().text()), 0);
    const std::uint32_t one_device = zalloc_total();
    ASSERT_EQ(load_vexa(vexa_device().text()), 0);
    EXPECT_EQ(vpdf_cell_find(14), nullptr);
    EXPECT_EQ(vpdf_pin_count(), 44);
    vpdf_unload();
    EXPECT_EQ(zalloc_total(), baseline_);
    EXPECT_GT(one_device, baseline_);
    // A failed load leaves nothing current either.
    ASSERT_EQ(load_kvl(kvl_device().text()), 0);
    expect_failure(load_kvl(kvl_device().text(), "NONE"), 2);
}

} // namespace
