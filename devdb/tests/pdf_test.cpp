// read_pdf: index, header, options, cell lines with their feature flags,
// the array section, statuses, and the clean-up after every outcome.
#include <algorithm>
#include <string>
#include <vector>

#include "devdb/pdf.h"
#include "devdb/tests/pdf_testing.h"

namespace {

using namespace pdf_testing;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using V = std::vector<int>;

// Reads databases through read_pdf and checks the status, the error count and the lists hanging
// from the returned device and array. The databases are either fixture files or text put together
// from a db_text, whose sections a test replaces one by one. Status 0 is a good read, 1 a missing
// file, 2 a name not in the index and 3 a read error. Successful results are handed to release
// before the test ends. The later tests feed in malformed and cut-off text and expect a status,
// not a device.
TEST_F(pdf_test, missing_database_is_status_1) {
    remove_database();
    read_expect("DEV", 1);
    EXPECT_EQ(msg_error_count(), 0);
}

TEST_F(pdf_test, full_device_header_and_options) {
    install_fixture("devices.PDF");
    pdf_result r = read_expect("FULL", 0);
    ASSERT_NE(r.device, nullptr);
    const pdf_device* d = r.device;
    EXPECT_EQ(d->pin_count, 20);
    EXPECT_EQ(d->index_value_3, 5828);
    EXPECT_EQ(d->index_value_4, 2);
    EXPECT_EQ(d->header_value_2, 66); // option 1
    EXPECT_EQ(d->header_value_3, 34); // option 2
    EXPECT_EQ(d->is_22v10_class, 0);
    EXPECT_EQ(d->option_word_10, -1);
    EXPECT_EQ(d->option_word_14, 1);
    EXPECT_EQ(d->option_word_15, 15);
    EXPECT_EQ(d->option_word_17, 17);
    EXPECT_EQ(d->option_word_18, 8);
    EXPECT_EQ(d->option_word_19, 19);
    EXPECT_EQ(d->option_word_20, 20);

    // Header pins (1,2) (2,6) (11,10); option 3 clears pin 2's column,
    // option 4 gives pin 11 column 12, option 5 puts (9,3) first.
    std::vector<std::pair<int, int>> pins;
    // Walks the list into a vector so that one comparison covers values, length and order. The
    // header pins come out last first, as they are put in front when read, and the later option 5
    // lands ahead of them.
    for (const pdf_pin* p = d->input_pins; p; p = p->next) pins.emplace_back(p->pin, p->column);
    EXPECT_EQ(pins, (std::vector<std::pair<int, int>>{{9, 3}, {11, 12}, {2, 0}, {1, 2}}));

    EXPECT_EQ(nums(d->gnd_pins), (V{7, 6, 5}));  // option 12 replaced 10 20
    EXPECT_EQ(nums(d->vcc_pins), (V{32, 31}));   // option 8 replaced 30
    EXPECT_EQ(nums(d->list_9), (V{1, 2, 6}));    // file order
    EXPECT_EQ(nums(d->list_11), (V{7, 8}));      // file order
    EXPECT_EQ(nums(d->list_13), (V{41, 40}));
    EXPECT_EQ(nums(d->list_26), (V{50}));
    EXPECT_EQ(nums(d->list_27), (V{1, 0}));
    EXPECT_EQ(nums(d->list_28), (V{43}));
    EXPECT_EQ(nums(d->list_a), (V{101, 100}));
    EXPECT_EQ(nums(d->list_b), V{});

    // A group has four lists, and an empty one is a null pointer. Here the third is empty between
    // filled ones, so a reader that skipped an empty list without moving on would put 5 4 in the
    // wrong place.
    const pdf_list_group& g21 = d->option_lists[0];
    EXPECT_EQ(nums(g21.lists[0]), (V{2, 1}));
    EXPECT_EQ(nums(g21.lists[1]), (V{3}));
    EXPECT_EQ(nums(g21.lists[2]), V{});
    EXPECT_EQ(nums(g21.lists[3]), (V{5, 4}));
    EXPECT_EQ(nums(d->option_lists[2].lists[0]), (V{9}));
    EXPECT_EQ(nums(d->option_lists[4].lists[3]), (V{8}));
    for (int i : {1, 3})
        for (const pdf_num* list : d->option_lists[i].lists) EXPECT_EQ(list, nullptr);

    // Option 6 gave 12 13 14 70000 16, option 7 cut the count to 4.
    EXPECT_EQ(d->cell_table_value, 2);
    // Five numbers were given and the count was then cut to 4, so the fifth, 16, has no cell. The
    // list runs last first, and 70000 keeps its low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(d->cell_count, 4);
    EXPECT_EQ(cell_numbers(d), (V{70000 - 65536, 14, 13, 12}));

    // Bank groups in file order: cells 12 (bank 2) and 4464 (bank 1) joined.
    const pdf_bank* b1 = d->banks;
    ASSERT_NE(b1, nullptr);
    const pdf_bank* b2 = b1->next;
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->next, nullptr);
    // Bank 1 has room for two and holds one, bank 2 has room for one and is full. The cell test
    // and the bank_add test rely on this difference.
    EXPECT_EQ((V{b1->set, b1->bank, b1->capacity, b1->count}), (V{1, 1, 2, 1}));
    EXPECT_EQ(b1->members[0], 4464);
    EXPECT_EQ((V{b2->set, b2->bank, b2->capacity, b2->count}), (V{1, 2, 1, 1}));
    EXPECT_EQ(b2->members[0], 12);
    release(r);
}

// Goes through the four cells in file order, because some state carries over from one to the next,
// such as a selector 0 seen earlier or a bank already filled.
TEST_F(pdf_test, full_device_cells_and_feature_flags) {
    install_fixture("devices.PDF");
    CaptureStdout();
    pdf_result r = read_expect("FULL", 0);
    const std::string console = GetCapturedStdout();
    ASSERT_NE(r.device, nullptr);
    // Compared as one string, so the order of the complaints counts as well. The middle one has no
    // line end, which is why the third follows it directly.
    EXPECT_EQ(console, "Error is in PDF FFSI Storage Select I.\n"
                       "Bank fuse error, Call DVQ"
                       "Error is in PDF FFSI Storage Select II.\n");
    EXPECT_EQ(msg_error_count(), 0); // complaints are not counted

    // Cell 12: every flag but 3; selector 3; bank 2; own external pin.
    const pdf_cell* c = cell(r.device, 12);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ((V{c->row_count, c->first_row, c->extra_number}), (V{8, 0, 3}));
    EXPECT_EQ((V{c->mark_0, c->mark_1, c->mark_4, c->mark_6, c->mark_8, c->mark_9}), (V{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ((V{c->storage_selector, c->storage_kind, c->storage_value_1, c->storage_value_2, c->storage_value_3}),
              (V{3, 5, 21, 22, 0}));
    EXPECT_EQ((V{c->flag5_value_1, c->flag5_value_2, c->flag5_value_3, c->flag5_value_4, c->bank_set, c->bank_number}),
              (V{1, 2, 3, 4, 1, 2}));
    EXPECT_EQ((V{c->flag7_field_1, c->flag7_field_2, c->flag7_switch, c->flag7_switch_inverted}),
              (V{0, 12, 0, 1})); // option word 18 bit 3: the second field
    // The last row follows from the first row and the count: 0 + 8 - 1 = 7.
    EXPECT_EQ((V{c->own_pin_row_count, c->own_pin_last_row}), (V{8, 7}));
    EXPECT_EQ((V{c->flag9_value, c->flag10_value, c->flag11_value, c->flag12_value, c->flag13_value, c->flag14_value}),
              (V{9, 10, 11, 12, 13, 14}));

    // Cell 13: same kind code; a bad select number, selector 0 (flag 5
    // then reads two numbers); flag 15 makes storage kind 1.
    c = cell(r.device, 13);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ((V{c->storage_selector, c->storage_kind}), (V{1, 1}));
    // In the two-number form the numbers 33 and 34 go to the third and fourth values and the first
    // stays 0, while cell 12 before it filled all four.
    EXPECT_EQ((V{c->flag5_value_1, c->flag5_value_3, c->flag5_value_4, c->bank_set}), (V{0, 33, 34, 0}));
    EXPECT_EQ((V{c->flag7_field_2, c->flag7_switch, c->flag7_switch_inverted}), (V{5, 1, 1}));
    EXPECT_EQ((V{c->own_pin_row_count, c->own_pin_last_row}), (V{0, 0}));

    // Cell 14: flags 2 (selector 5), 3, 5 (bank 2 already full), 15.
    c = cell(r.device, 14);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ((V{c->extra_number, c->storage_selector, c->storage_kind, c->storage_value_2, c->storage_value_3}),
              (V{1, 0, 2, 4, 77}));
    EXPECT_EQ((V{c->mark_0, c->mark_1, c->mark_4, c->mark_6, c->mark_8, c->mark_9}), (V{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ((V{c->flag7_switch, c->flag7_switch_inverted}), (V{1, 1})); // flag 7 never read

    // Cell 70000 keeps the low 16 bits; a selector of 9 changes nothing.
    c = cell(r.device, 4464);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ((V{c->row_count, c->first_row, c->storage_selector, c->storage_kind}), (V{1, 14, 0, 0}));
    EXPECT_EQ((V{c->flag5_value_1, c->bank_set, c->bank_number}), (V{3, 1, 1}));
    release(r);
}

// Console output is captured and dropped, as the same device's complaints are checked in the cell
// test.
TEST_F(pdf_test, full_device_array_section) {
    install_fixture("devices.PDF");
    CaptureStdout();
    pdf_result r = read_expect("FULL", 0);
    GetCapturedStdout();
    ASSERT_NE(r.array, nullptr);
    const pdf_array* a = r.array;
    EXPECT_EQ(a->pin_count, 20);
    EXPECT_EQ(nums(a->oe_pins), (V{11, 1}));
    EXPECT_EQ(nums(a->clock_pins), (V{1}));
    EXPECT_EQ(nums(a->set_pins), V{});
    EXPECT_EQ(nums(a->reset_pins), (V{13}));
    EXPECT_EQ(nums(a->preload_pins), V{});

    // Row codes 5063 (quotient 5, all six flags) and 7017 (quotient 7,
    // flags 1 and 5). Rows are listed last first.
    std::vector<V> rows;
    for (const pdf_row* w = a->rows; w; w = w->next)
        rows.push_back({w->cell_number, static_cast<int>(w->quotient), w->value_1, w->value_2, w->value_3, w->value_4,
                        w->value_5, w->mark});
    // A row code splits into a quotient by 1000 and a rest whose bits are the flags, 32 being flag
    // 0 and 1 being flag 5. For 7017 the quotient is 7 and the rest 17 = 16 + 1, flags 1 and 5, so
    // value_1 and value_5 are read and the others stay 0. For 5063 the rest 63 has all six bits:
    // five values and the mark.
    EXPECT_EQ(rows, (std::vector<V>{{4464, 7, 301, 0, 0, 0, 305, 0},
                                    {14, 7, 201, 0, 0, 0, 205, 0},
                                    {13, 5, 101, 102, 103, 104, 105, 1}, // index 0 repeats the row before
                                    {12, 5, 101, 102, 103, 104, 105, 1}}));
    release(r);
}

// The numbers of the three cells cross a line end, which number reads don't count. The first row
// of 18 for cell 3 shows that the line count was put right and the cell section was found.
TEST_F(pdf_test, cell_numbers_of_64r32_fill_two_lines) {
    install_fixture("devices.PDF");
    pdf_result r = read_expect("64R32", 0);
    ASSERT_NE(r.device, nullptr);
    EXPECT_EQ(r.device->pin_count, 84);
    EXPECT_EQ(cell_numbers(r.device), (V{3, 2, 1}));
    EXPECT_EQ(cell(r.device, 3)->first_row, 18);
    std::vector<int> quotients;
    for (const pdf_row* w = r.array->rows; w; w = w->next) quotients.push_back(w->quotient);
    EXPECT_EQ(quotients, (V{1, 1, 1}));
    release(r);
}

TEST_F(pdf_test, two_lines_of_cell_numbers_misplace_another_device) {
    // The same header under another name counts one line too few and
    // reads the cell section from one line too early.
    install_fixture("devices.PDF");
    db_text t;
    t.index = "1\nDEV 3 15 0 0\n";
    t.header = "84 128 64\n0\n3\n1 2\n3\n0\n0\n0\n1\n0\n1\n1000\n";
    t.options = "0\n0 0\n";
    t.cells = "4 10 1\n4 14 1\n4 18 1\n";
    t.array = "0 0 0 0 0\n1\n0\n0\n";
    install(t.text());
    // Without the extra count given to 64R32 the line counter no longer agrees with the file, and
    // the sections after the header are read out of step until a read fails.
    read_expect("DEV", 3);
}

TEST_F(pdf_test, class_flags_and_kept_name) {
    install_fixture("devices.PDF");
    struct kept_case {
        const char* kept;
        int mark_1;
    };
    // The third argument of read_pdf is the kept device name. Just 610 and 32VX10 force mark_1,
    // and they do so for both cells checked below; the device's own name as the kept name does
    // not.
    for (const kept_case& k : {kept_case{"", 0}, kept_case{"610", 1}, kept_case{"32VX10", 1}, kept_case{"22V10", 0}}) {
        SCOPED_TRACE(k.kept);
        pdf_result r = read_expect("22V10", 0, k.kept);
        ASSERT_NE(r.device, nullptr);
        const pdf_device* d = r.device;
        EXPECT_EQ(d->is_22v10_class, 1);
        EXPECT_EQ(nums(d->gnd_pins), (V{7, 6, 5}));
        EXPECT_EQ(nums(d->vcc_pins), (V{12, 24}));
        EXPECT_EQ(cell(d, 14)->mark_1, k.mark_1);
        EXPECT_EQ(cell(d, 15)->mark_1, k.mark_1);
        // x = 1 carries no extra number; selectors 1 and 4.
        EXPECT_EQ((V{cell(d, 14)->storage_selector, cell(d, 14)->storage_kind}), (V{1, 2}));
        const pdf_cell* c = cell(d, 15);
        EXPECT_EQ((V{c->storage_selector, c->storage_kind, c->storage_value_1, c->storage_value_2}), (V{4, 5, 5, 6}));
        // A row code of 32 has a quotient of 0, and its rest is the bit of flag 0, which sets the
        // mark without reading a value.
        EXPECT_EQ(r.array->rows->mark, 1); // row code 32: flag 0 only
        release(r);
    }
}

struct name_case {
    const char* wanted;
    const char* fixture;
    int pin_count;
    const char* after; // the caller's text afterwards
};

// GoogleTest finds this by overload and prints the wanted name in failure messages; without it the
// struct would be shown as raw bytes.
void PrintTo(const name_case& c, std::ostream* os) { *os << c.wanted; }

class name_test : public pdf_test, public ::testing::WithParamInterface<name_case> {};

// read_pdf changes the caller's string in place, so the text is checked as well as the device. The
// pin count tells which entry was taken, since the entries 16V8HD and 16V8 have 20 and 21 pins.
TEST_P(name_test, finds_the_first_prefix_and_upper_cases_the_name) {
    const name_case& c = GetParam();
    install_fixture(c.fixture);
    std::string name = c.wanted;
    pdf_result r = read_pdf(name, "");
    EXPECT_EQ(name, c.after);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.device->pin_count, c.pin_count);
    release(r);
}

// The first entry that is a prefix of the wanted name wins, not the longest. Wanted 16V8 gets 21
// pins from devices.PDF because the entry 16V8HD is longer than the name and can't be its prefix;
// wanted 16V8HD gets 21 from prefix.PDF because 16V8 stands first there.
INSTANTIATE_TEST_SUITE_P(index, name_test,
                         ::testing::Values(name_case{"16V8HD", "devices.PDF", 20, "16V8HD"},
                                           name_case{"16v8hd", "devices.PDF", 20, "16V8HD"},
                                           name_case{"16V8", "devices.PDF", 21, "16V8"},
                                           name_case{"16V8_1", "devices.PDF", 21, "16V8_1"},
                                           name_case{"16V8HD", "prefix.PDF", 21, "16V8HD"}, // 16V8 listed first
                                           name_case{"22v10", "devices.PDF", 24, "22V10"}));

TEST_F(pdf_test, a_device_not_in_the_index_is_status_2) {
    install_fixture("devices.PDF");
    read_expect("20V8", 2);
    EXPECT_EQ(msg_error_count(), 1); // counted silently, as every unwind of the reader
    // The prefix rule runs one way: 16V is a prefix of the entry 16V8, but no entry is a prefix of
    // 16V.
    read_expect("16V", 2);
}

TEST_F(pdf_test, the_index_holds_only_n_entries) {
    db_text t;
    // The second line names DEV with line numbers that fit the longer index, so the read would
    // find its sections if the count of 1 did not end the search first.
    t.index = "1\nOTHER 4 15 0 0\nDEV 4 15 0 0\n";
    install(t.text());
    read_expect("DEV", 2);
}

TEST_F(pdf_test, lines_between_header_and_cell_section_are_passed_over) {
    // Three input pins make a 14-line header (lines 3 to 16); the cell
    // section follows two lines of anything.
    db_text t;
    t.index = "1\nDEV 3 19 0 0\n";
    t.header = "24 132 44\n3\n1 0\n2 0\n3 0\n4\n1 2 3 65\n0\n0\n0\n1\n0\n1\n0\n1 2 3\nnot numbers\n";
    install(t.text());
    pdf_result r = read_expect("DEV", 0);
    ASSERT_NE(r.device, nullptr);
    EXPECT_EQ(cell_numbers(r.device), (V{65, 3, 2, 1}));
    release(r);
}

// A carriage return counts as white space for the scanner, so it ends a token and is then skipped,
// and line ends are still found by the line feed. The Ctrl-Z is taken as the end of the file.
TEST_F(pdf_test, crlf_lines_and_a_final_ctrl_z) {
    db_text t;
    std::string text = t.text();
    std::string crlf;
    for (char ch : text) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    install(crlf + "\x1A");
    pdf_result r = read_expect("DEV", 0);
    EXPECT_NE(r.device, nullptr);
    release(r);
}

TEST_F(pdf_test, duplicate_cell_numbers_find_the_one_read_last) {
    db_text t;
    t.header = "24 132 44\n0\n2\n5 5\n0\n0\n0\n1\n0\n1\n0\n";
    t.cells = "8 0 1\n8 40 1\n";
    t.array = "0 0 0 0 0\n1 1\n";
    // Value 7 for cell number 5, a number both cells carry.
    t.statements = "1230 7 5 -1 -9\n";
    install(t.text());
    pdf_result r = read_expect("DEV", 0);
    ASSERT_NE(r.device, nullptr);
    const pdf_cell* later = r.device->cells;
    // Cells are put in front as they are read, so the head of the list is the second line, with
    // first row 40, and the lookup meets it first. The statement therefore changes that cell and
    // not the other.
    const pdf_cell* earlier = later->next;
    EXPECT_EQ(later->first_row, 40);
    EXPECT_EQ(pdf_find_cell(5), later);
    EXPECT_EQ(later->stmt_1230_value, 7);
    EXPECT_EQ(earlier->stmt_1230_value, 0);
    EXPECT_EQ(pdf_find_cell(6), nullptr);
    release(r);
    EXPECT_EQ(pdf_find_cell(5), nullptr); // released with its device
}

// pdf_bank_add takes a set, a bank and a cell number, and returns 1 when the cell joined and 0
// when the group is missing or full. Reading the device already used one of the two places in bank
// 1, so the first 5 goes to members[1] and the 6 after it is refused.
TEST_F(pdf_test, bank_add_fills_groups_up_to_capacity) {
    install_fixture("devices.PDF");
    CaptureStdout();
    pdf_result r = read_expect("FULL", 0);
    GetCapturedStdout();
    ASSERT_NE(r.device, nullptr);
    EXPECT_EQ(pdf_bank_add(1, 7, 5), 0); // no such bank
    EXPECT_EQ(pdf_bank_add(2, 1, 5), 0); // no such set
    EXPECT_EQ(pdf_bank_add(1, 2, 5), 0); // bank 2 is full
    EXPECT_EQ(pdf_bank_add(1, 1, 5), 1); // bank 1 has room for one more
    EXPECT_EQ(pdf_bank_add(1, 1, 6), 0);
    EXPECT_EQ(r.device->banks->count, 2);
    EXPECT_EQ(r.device->banks->members[1], 5);
    release(r);
    // The same call succeeded above; it fails now because the groups belonged to the released
    // device.
    EXPECT_EQ(pdf_bank_add(1, 1, 5), 0); // no device any more
}

// Reads the devices one after another in one test, so anything one read leaves in the shared
// reader state would show in the next. Console output is dropped because FULL writes complaints,
// which don't add to the error count.
TEST_F(pdf_test, every_device_of_the_fixture_reads_and_releases) {
    install_fixture("devices.PDF");
    CaptureStdout();
    for (const char* name : {"16V8HD", "16V8", "FULL", "64R32", "22V10", "STMTS"}) {
        SCOPED_TRACE(name);
        pdf_result r = read_expect(name, 0);
        EXPECT_NE(r.device, nullptr);
        release(r);
    }
    GetCapturedStdout();
    EXPECT_EQ(msg_error_count(), 0);
}

// ---- malformed databases ----

struct bad_case {
    // Also used as the test's name suffix, where GoogleTest accepts letters, digits and
    // underscores and wants no two alike.
    const char* what;
    db_text text;
    int status;
};

void PrintTo(const bad_case& c, std::ostream* os) { *os << c.what; }

// Starts from the default text, which reads well as DEV, so a case spells out just the sections it
// changes. The parameter is a plain function pointer, so the lambdas passed to it can't capture
// anything.
db_text with(void (*change)(db_text&)) {
    db_text t;
    change(t);
    return t;
}

class bad_db_test : public pdf_test, public ::testing::WithParamInterface<bad_case> {};

TEST_P(bad_db_test, gives_its_status_and_leaves_nothing) {
    install(GetParam().text.text());
    CaptureStdout();
    read_expect("DEV", GetParam().status);
    GetCapturedStdout();
    // Exactly one, for status 2 as for status 3: the unwind counts the error once and turning it
    // into a status must not count it again.
    EXPECT_EQ(msg_error_count(), 1);
}

// A change in one section can move those after it, so some cases adjust more than one. The short
// index also empties the later sections, as their lines would otherwise pass for index entries and
// the result would be status 2. The missing cell line does the same, or the fourth cell would be
// read from the array section. Limits are probed one past the edge, 65 cells and 41 kind codes;
// 70000 and 40000 are beyond the 16-bit limit of 32767.
const bad_case bad_cases[] = {
    {"header_line_past_the_end", with([](db_text& t) { t.index = "1\nDEV 99 100 0 0\n"; }), 3},
    {"cell_line_past_the_end", with([](db_text& t) { t.index = "1\nDEV 3 99 0 0\n"; }), 3},
    {"header_line_inside_the_index", with([](db_text& t) { t.index = "1\nDEV 2 14 0 0\n"; }), 3},
    {"cell_line_inside_the_header", with([](db_text& t) { t.index = "1\nDEV 3 10 0 0\n"; }), 3},
    {"index_count_not_a_number", with([](db_text& t) { t.index = "one\nDEV 3 14 0 0\n"; }), 3},
    {"index_count_negative", with([](db_text& t) { t.index = "-1\nDEV 3 14 0 0\n"; }), 3},
    {"index_shorter_than_its_count", with([](db_text& t) { t.index = "3\nA 3 14 0 0\n"; t.header = ""; t.options = ""; t.cells = ""; t.array = ""; t.statements = ""; }), 3},
    {"index_line_number_not_a_number", with([](db_text& t) { t.index = "1\nDEV three 14 0 0\n"; }), 3},
    {"index_line_number_too_wide", with([](db_text& t) { t.index = "1\nDEV 3 70000 0 0\n"; }), 3},
    {"device_missing", with([](db_text& t) { t.index = "1\nOTHER 3 14 0 0\n"; }), 2},
    {"lower_case_entry", with([](db_text& t) { t.index = "1\ndev 3 14 0 0\n"; }), 2},
    {"pin_count_not_a_number", with([](db_text& t) { t.header.replace(0, 2, "2x"); }), 3},
    {"negative_input_pin_count", with([](db_text& t) { t.header = "24 132 44\n-1\n4\n1 2 3 65\n0\n0\n0\n1\n0\n1\n0\n"; }), 3},
    {"65_cells", with([](db_text& t) { t.header = "24 132 44\n0\n65\n1 2 3 65\n0\n0\n0\n1\n0\n1\n0\n"; }), 3},
    {"fewer_cell_numbers_than_the_count", with([](db_text& t) { t.header = "24 132 44\n0\n4\n1 2 3\n0\n0\n0\n1\n0\n1\n0\n"; }), 3},
    {"negative_gnd_count", with([](db_text& t) { t.header = "24 132 44\n0\n4\n1 2 3 65\n-2 1\n0\n0\n1\n0\n1\n0\n"; }), 3},
    {"41_kind_codes", with([](db_text& t) { t.header = "24 132 44\n0\n4\n1 2 3 65\n0\n0\n0\n41\n0\n1\n0\n"; }), 3},
    {"negative_row_code_count", with([](db_text& t) { t.header = "24 132 44\n0\n4\n1 2 3 65\n0\n0\n0\n1\n0\n-1\n0\n"; }), 3},
    {"kind_index_0", with([](db_text& t) { t.cells = "8 0 0\n8 8 1\n8 16 1\n8 24 1\n"; }), 3},
    {"kind_index_beyond_the_codes", with([](db_text& t) { t.cells = "8 0 2\n8 8 1\n8 16 1\n8 24 1\n"; }), 3},
    {"kind_index_41", with([](db_text& t) { t.cells = "8 0 41\n8 8 1\n8 16 1\n8 24 1\n"; }), 3},
    {"negative_kind_code", with([](db_text& t) { t.header = "24 132 44\n0\n4\n1 2 3 65\n0\n0\n0\n1\n-4\n1\n0\n"; }), 3},
    {"negative_option_count", with([](db_text& t) { t.options = "-1\n0 0\n"; }), 3},
    {"option_code_0", with([](db_text& t) { t.options = "1\n0 5\n0 0\n"; }), 3},
    {"option_code_29", with([](db_text& t) { t.options = "1\n29 5\n0 0\n"; }), 3},
    {"option_6_with_65_cells", with([](db_text& t) { t.options = "1\n6 65\n0 0\n"; }), 3},
    {"option_7_beyond_the_cell_numbers", with([](db_text& t) { t.options = "1\n7 5\n0 0\n"; }), 3},
    {"option_16_negative_capacity", with([](db_text& t) { t.options = "1\n16 1 1 -3\n0 0\n"; }), 3},
    {"option_21_negative_count", with([](db_text& t) { t.options = "1\n21 0 0 -1 0\n0 0\n"; }), 3},
    {"list_a_negative_count", with([](db_text& t) { t.options = "0\n-1 0\n"; }), 3},
    {"more_cells_than_lines", with([](db_text& t) { t.cells = "8 0 1\n8 8 1\n8 16 1\n"; t.array = ""; t.statements = ""; }), 3},
    {"row_index_0_first", with([](db_text& t) { t.header = "24 132 44\n0\n1\n1\n0\n0\n0\n1\n0\n1\n0\n"; t.cells = "8 0 1\n"; t.array = "0 0 0 0 0\n0\n"; }), 3},
    {"row_index_beyond_the_codes", with([](db_text& t) { t.array = "0 0 0 0 0\n1 2 1 1\n"; }), 3},
    {"negative_row_index", with([](db_text& t) { t.array = "0 0 0 0 0\n1 -1 1 1\n"; }), 3},
    {"negative_row_code", with([](db_text& t) { t.header = "24 132 44\n0\n4\n1 2 3 65\n0\n0\n0\n1\n0\n1\n-1000\n"; }), 3},
    {"pin_list_negative_count", with([](db_text& t) { t.array = "0 0 -1 0 0\n1 1 1 1\n"; }), 3},
    {"statement_code_unknown", with([](db_text& t) { t.statements = "1234 1 1 -1 -9\n"; }), 3},
    {"stream_without_its_end", with([](db_text& t) { t.statements = "1230 7 3 -1\n"; }), 3},
    {"statement_value_too_wide", with([](db_text& t) { t.statements = "1230 40000 3 -1 -9\n"; }), 3},
    {"statement_value_a_word", with([](db_text& t) { t.statements = "1230 seven 3 -1 -9\n"; }), 3},
};

INSTANTIATE_TEST_SUITE_P(malformed, bad_db_test, ::testing::ValuesIn(bad_cases),
                         [](const ::testing::TestParamInfo<bad_case>& info) { return std::string(info.param.what); });

TEST_F(pdf_test, every_truncation_is_a_read_error) {
    // Cut the database short anywhere before the end of its stream.
    db_text t;
    // Fills optional parts that the other tests leave empty, so that cuts fall inside them too:
    // option 16 makes a bank of capacity 2, and option 21 has four counted lists, 5, 6 and two
    // empty ones.
    t.options = "2\n16 1 1 2\n21 1 5 1 6 0 0\n1 7\n0\n";
    t.header = "24 132 44\n1\n3 2\n4\n1 2 3 65\n1 10\n1 12\n0\n2\n1024 1\n2\n63 0\n";
    // The twelve header lines run from 3 to 14, so the cell section is at 15.
    t.index = "1\nDEV 3 15 0 0\n";
    t.cells = "8 0 1 1 0 0 0 1 1\n8 8 1 1 0 0 0 1 1\n8 16 2\n8 24 2\n";
    t.array = "1 4 0 0 0 0\n1 1 2 3 4 5\n0\n2\n0\n";
    // Picks statements that allocate memory, so cuts land while a table, a word list, a group or a
    // sorted list is half built.
    t.statements = "1213 1 5 1 6 -1 1240 1 3 -1 4010 1 1 2 1 9 -1 1550 1 2 1 -1 2000 1 -1 -9";
    const std::string text = t.text();
    install(text);
    {
        // The uncut text must read well first; otherwise the failures below could come from a
        // mistake in the text and prove nothing about the cuts.
        pdf_result whole = read_expect("DEV", 0);
        ASSERT_NE(whole.device, nullptr);
        release(whole);
    }
    // Begins with an empty file, which exists and so gives 3, not 1. The longest cut tried is two
    // characters short of the whole, so the closing -9 is incomplete in every one.
    for (std::size_t cut = 0; cut + 1 < text.size(); ++cut) {
        SCOPED_TRACE(cut);
        install(text.substr(0, cut));
        read_expect("DEV", 3);
    }
}

} // namespace
