// The statement stream: every code on the fixture device STMTS, then the
// edge cases one stream at a time on the small device DEV (cells 1, 2, 3
// and 65).
#include <functional>
#include <string>
#include <vector>

#include "common/unwind.h"
#include "devdb/pdf.h"
#include "devdb/tests/pdf_testing.h"

namespace {

using namespace pdf_testing;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using V = std::vector<int>;

// Reads one device that uses the whole set of codes and checks the fields each code fills. The
// cell pointers point into the device's records, so they are good only until release at the end.
TEST_F(pdf_test, every_statement_code) {
    install_fixture("devices.PDF");
    CaptureStdout();
    pdf_result r = read_expect("STMTS", 0);
    EXPECT_EQ(GetCapturedStdout(), "PDF Clock fuse error, call DVQ. "); // 1420, only for cell 1
    ASSERT_NE(r.device, nullptr);
    const pdf_device* d = r.device;
    const pdf_cell* c1 = cell(d, 1);
    const pdf_cell* c2 = cell(d, 2);
    const pdf_cell* c3 = cell(d, 3);
    const pdf_cell* c65 = cell(d, 65);
    // cell() returns null for a number not in the list, so the four are checked before being
    // dereferenced.
    ASSERT_TRUE(c1 && c2 && c3 && c65);

    // Codes 1199 and 1200 fill the same value field and differ in the mark, 1 or 0. The outer
    // parentheses keep the commas within the braces from splitting the macro's arguments.
    EXPECT_EQ((V{c1->stmt_1199_value, c1->stmt_1199_mark}), (V{11, 1}));
    EXPECT_EQ((V{c2->stmt_1199_value, c2->stmt_1199_mark}), (V{12, 0})); // 1200
    EXPECT_EQ((V{c1->stmt_1210_value, c1->stmt_1210_bits}), (V{13, 0}));
    EXPECT_EQ((V{c2->stmt_1210_value, c2->stmt_1210_bits}), (V{14, 2})); // 1215
    EXPECT_EQ((V{c3->stmt_1210_value, c3->stmt_1210_bits}), (V{15, 2})); // 1216

    // A count of 2 gives arrays of three elements, since index 0 is used as well.
    EXPECT_EQ(d->stmt_1213.count, 2);
    EXPECT_EQ(d->stmt_1213.zero, 0);
    EXPECT_EQ(array_of(d->stmt_1213.first, 3), (V{10, 0, 2}));
    EXPECT_EQ(array_of(d->stmt_1213.second, 3), (V{0, 0, 11}));
    EXPECT_EQ(array_of(d->stmt_1213.third, 3), (V{0, 0, 7}));

    EXPECT_EQ(c1->stmt_1220_value, 16);
    EXPECT_EQ(c2->stmt_1225_value, 17);
    EXPECT_EQ(c3->stmt_1230_value, 18);
    EXPECT_EQ(words(c1->stmt_1240_list), (V{5, 6, 7, -1}));
    EXPECT_EQ(words(c2->stmt_1250_list), (V{8, -1}));
    EXPECT_EQ(words(c1->stmt_1260_list), (V{9, 10, -1}));
    EXPECT_EQ(words(c2->stmt_1260_list), (V{9, -1}));
    // words() gives an empty vector only for a null pointer; a list without values would still
    // show its -1.
    EXPECT_EQ(words(c3->stmt_1260_list), V{});

    // Cell 65 stays 0 because these two codes act on cells 1 to 64.
    EXPECT_EQ((V{c1->stmt_1270_mark, c2->stmt_1270_mark, c3->stmt_1270_mark, c65->stmt_1270_mark}), (V{1, 1, 1, 0}));
    EXPECT_EQ((V{c1->stmt_1275_mark, c2->stmt_1275_mark, c3->stmt_1275_mark, c65->stmt_1275_mark}), (V{1, 1, 1, 0}));

    EXPECT_EQ(words(c1->stmt_1280_first), (V{53, 50, -1}));
    EXPECT_EQ(words(c1->stmt_1280_second), (V{100, 102, -1}));
    EXPECT_EQ(words(c2->stmt_1280_first), (V{53, -1}));
    EXPECT_EQ(words(c2->stmt_1280_second), (V{101, -1}));

    EXPECT_EQ((V{c1->stmt_1310_first, c1->stmt_1310_second, c1->stmt_1315_mark}), (V{3, 19, 0}));
    EXPECT_EQ((V{c2->stmt_1310_first, c2->stmt_1310_second, c2->stmt_1315_mark}), (V{4, 20, 1}));
    EXPECT_EQ((V{c1->stmt_1410_value, c1->stmt_1410_word}), (V{21, 0}));
    EXPECT_EQ(c2->stmt_1415_value, 22);
    EXPECT_EQ(c3->stmt_1416_value, 23);
    EXPECT_EQ(c1->stmt_1500_value, 24);
    EXPECT_EQ(d->stmt_1510_value, 3);
    EXPECT_EQ(d->stmt_1520_value, 7);
    EXPECT_EQ(c65->stmt_1530_value, 25);
    EXPECT_EQ((V{d->stmt_1540_a, d->stmt_1540_b}), (V{5828, 64}));

    // 1550 3: (26,1) (27,99) (28,2), and (29,3) beyond the count.
    EXPECT_EQ(d->stmt_1550_count, 3);
    // The array keeps the cell number of each counted pair. Cell 99 does not exist, so its place
    // holds 0, and the pair for cell 3 comes after the count is used up, so that cell keeps 0.
    EXPECT_EQ(array_of(d->stmt_1550_cells, 3), (V{1, 0, 2}));
    EXPECT_EQ((V{c1->stmt_1550_value, c2->stmt_1550_value, c3->stmt_1550_value}), (V{26, 28, 0}));

    // The 2000 list is sorted ascending with duplicates kept; the 2020 list stays in file order.
    EXPECT_EQ(nums(d->stmt_2000_list), (V{3, 4, 5, 5}));
    EXPECT_EQ((V{c1->stmt_2010_mark, c2->stmt_2010_mark}), (V{0, 1}));
    EXPECT_EQ(nums(d->stmt_2020_list), (V{9, 8}));
    EXPECT_EQ(c3->stmt_3010_value, 30);
    EXPECT_EQ(c1->stmt_4000_value, 31);
    EXPECT_EQ(c2->stmt_4005_value, 32);
    EXPECT_EQ(c3->stmt_4015_value, 33);
    EXPECT_EQ(c65->stmt_4020_value, 34);
    EXPECT_EQ((V{d->stmt_4025_a, d->stmt_4025_b}), (V{3, 4}));

    // 4010: the first group (two items, last read first); the second is dropped.
    const pdf_4010_group* g = d->stmt_4010;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ((V{g->mark, g->count}), (V{1, 2}));
    const pdf_4010_item* i1 = g->items;
    ASSERT_NE(i1, nullptr);
    EXPECT_EQ((V{i1->a, i1->n, i1->b}), (V{3, 0, 4}));
    // An item with n of 0 has no value array, so values may be indexed only when n is above 0.
    EXPECT_EQ(i1->values, nullptr);
    const pdf_4010_item* i2 = i1->next;
    ASSERT_NE(i2, nullptr);
    EXPECT_EQ((V{i2->a, i2->n, i2->b}), (V{1, 1, 2}));
    EXPECT_EQ(i2->values[0].value, 40);
    EXPECT_EQ(i2->values[0].mark, ' ');
    EXPECT_EQ(i2->next, nullptr);
    release(r);
}

// One statement stream on DEV and what it must leave.
struct stream_case {
    const char* what;
    const char* stream;
    // Runs on the finished records before they are released, so it must not keep pointers into
    // them.
    std::function<void(const pdf_device*)> check;
    // Expected console text, empty unless a row gives it. The 1420 row has the pairs (1,1), (2,2)
    // and (3,99): two of the cells exist, so the complaint appears twice.
    const char* console = "";
};

// Lets gtest show the case by its name in failure messages instead of dumping the bytes of the
// struct.
void PrintTo(const stream_case& c, std::ostream* os) { *os << c.what; }

class stream_test : public pdf_test, public ::testing::WithParamInterface<stream_case> {};

// The row's stream replaces the default "-9" of db_text, so it has to bring its own end mark. The
// captured output is fetched before any assertion can leave the test, because gtest allows only
// one stdout capture at a time.
TEST_P(stream_test, leaves_the_records_as_written) {
    db_text t;
    t.statements = GetParam().stream;
    install(t.text());
    CaptureStdout();
    pdf_result r = read_expect("DEV", 0);
    EXPECT_EQ(GetCapturedStdout(), GetParam().console);
    ASSERT_NE(r.device, nullptr);
    GetParam().check(r.device);
    release(r);
}

// In these streams -1 ends a statement and -9 ends the whole stream. Most codes take pairs with
// the value first: "1230 7 3" stores 7 in cell 3.
const stream_case stream_cases[] = {
    {"value_for_an_existing_cell", "1230 7 3 -1 -9",
     [](const pdf_device* d) {
         EXPECT_EQ(cell(d, 3)->stmt_1230_value, 7);
         EXPECT_EQ(cell(d, 2)->stmt_1230_value, 0);
     }},
    {"value_for_a_missing_cell", "1230 7 99 -1 -9",
     [](const pdf_device* d) {
         // A pair for a cell that does not exist is read and dropped without an error.
         for (const pdf_cell* c = d->cells; c; c = c->next) EXPECT_EQ(c->stmt_1230_value, 0);
     }},
    {"leading_terminators", "-1 -1 1500 4 2 -1 -9", [](const pdf_device* d) { EXPECT_EQ(cell(d, 2)->stmt_1500_value, 4); }},
    {"minus_one_for_the_cell_ends_the_pairs", "1230 7 -1 1500 4 2 -1 -9",
     [](const pdf_device* d) {
         // The 7 is read as a value, then -1 stands where its cell should be. That drops the 7 and
         // closes the statement, so 1500 is taken as the next code.
         EXPECT_EQ(cell(d, 2)->stmt_1500_value, 4);
         for (const pdf_cell* c = d->cells; c; c = c->next) EXPECT_EQ(c->stmt_1230_value, 0);
     }},
    {"a_later_value_replaces", "1230 7 3 8 3 -1 1230 9 3 -1 -9", [](const pdf_device* d) { EXPECT_EQ(cell(d, 3)->stmt_1230_value, 9); }},
    {"1270_sets_cells_1_to_64_only", "1270 2 -1 -9",
     [](const pdf_device* d) {
         EXPECT_EQ((V{cell(d, 1)->stmt_1270_mark, cell(d, 2)->stmt_1270_mark, cell(d, 3)->stmt_1270_mark,
                      cell(d, 65)->stmt_1270_mark}),
                   (V{1, 1, 1, 0}));
     }},
    {"1270_1_clears_and_other_values_change_nothing", "1270 2 7 1 0 -1 -9",
     [](const pdf_device* d) {
         // Here 2 sets the marks, 7 leaves them, 1 clears them and 0 leaves them, which ends at 0
         // throughout.
         for (const pdf_cell* c = d->cells; c; c = c->next) EXPECT_EQ(c->stmt_1270_mark, 0);
     }},
    {"1275_takes_0_or_1", "1275 1 5 -1 1275 0 -1 1275 1 2 -1 -9",
     [](const pdf_device* d) {
         // The marks go to 1, stay at 5, go to 0, return to 1 and stay at 2; cell 65 is outside
         // the range.
         EXPECT_EQ((V{cell(d, 1)->stmt_1275_mark, cell(d, 65)->stmt_1275_mark}), (V{1, 0}));
     }},
    {"2000_ascends", "2000 5 3 5 -1 -9", [](const pdf_device* d) { EXPECT_EQ(nums(d->stmt_2000_list), (V{3, 5, 5})); }},
    {"2020_keeps_file_order", "2020 5 3 -1 2020 4 -1 -9", [](const pdf_device* d) { EXPECT_EQ(nums(d->stmt_2020_list), (V{5, 3, 4})); }},
    {"1213_table", "1213 2 10 0 11 2 7 -1 -9",
     [](const pdf_device* d) {
         // With a count of 2, the pair 10 0 puts 10 in first[0] and takes no extra number. The
         // pair 11 2 has an index above 0, so an extra follows: second[2] becomes 11 and third[2]
         // becomes 7.
         EXPECT_EQ(array_of(d->stmt_1213.first, 3), (V{10, 0, 2}));
         EXPECT_EQ(array_of(d->stmt_1213.second, 3), (V{0, 0, 11}));
         EXPECT_EQ(array_of(d->stmt_1213.third, 3), (V{0, 0, 7}));
     }},
    {"1213_again_replaces_the_table", "1213 2 10 0 11 2 7 -1 1213 0 4 0 -1 -9",
     [](const pdf_device* d) {
         // The new count of 0 leaves one element per array, so only index 0 may be read here.
         EXPECT_EQ(d->stmt_1213.count, 0);
         EXPECT_EQ(array_of(d->stmt_1213.first, 1), (V{4}));
         EXPECT_EQ(array_of(d->stmt_1213.second, 1), (V{0}));
     }},
    {"1213_minus_one_in_the_extra_ends_it", "1213 2 11 2 -1 1230 5 1 -1 -9",
     [](const pdf_device* d) {
         // The -1 stands where the extra number for index 2 belongs, so 11 is not stored. The 1230
         // that follows shows that the statement was closed there.
         EXPECT_EQ(array_of(d->stmt_1213.second, 3), (V{0, 0, 0}));
         EXPECT_EQ(cell(d, 1)->stmt_1230_value, 5);
     }},
    {"1240_list_and_replacement", "1240 3 1 2 3 -1 -9", [](const pdf_device* d) { EXPECT_EQ(words(cell(d, 3)->stmt_1240_list), (V{1, 2, 3, -1})); }},
    {"1240_second_replaces", "1240 3 1 2 3 -1 1240 3 9 -1 1240 2 -1 -9",
     [](const pdf_device* d) {
         // A second list for the same cell replaces the first instead of extending it, and a list
         // without values leaves the pointer null.
         EXPECT_EQ(words(cell(d, 3)->stmt_1240_list), (V{9, -1}));
         EXPECT_EQ(words(cell(d, 2)->stmt_1240_list), V{});
     }},
    {"1240_for_a_missing_cell", "1240 99 1 2 -1 1250 1 4 -1 -9",
     [](const pdf_device* d) {
         // The values for cell 99 are still read up to their -1; otherwise the 1250 after them
         // would not be taken as a code.
         for (const pdf_cell* c = d->cells; c; c = c->next) EXPECT_EQ(c->stmt_1240_list, nullptr);
         EXPECT_EQ(words(cell(d, 1)->stmt_1250_list), (V{4, -1}));
     }},
    {"1510_keeps_the_last", "1510 1 2 3 -1 -9", [](const pdf_device* d) { EXPECT_EQ(d->stmt_1510_value, 3); }},
    {"1540_an_unfinished_pair_is_dropped", "1540 1 2 3 -1 -9", [](const pdf_device* d) { EXPECT_EQ((V{d->stmt_1540_a, d->stmt_1540_b}), (V{1, 2})); }},
    {"1550_count_0_has_no_array", "1550 0 5 1 -1 -9",
     [](const pdf_device* d) {
         // With a count of 0 the pair 5 1 is already beyond it, so cell 1 gets no value.
         EXPECT_EQ(d->stmt_1550_count, 0);
         EXPECT_EQ(d->stmt_1550_cells, nullptr);
         EXPECT_EQ(cell(d, 1)->stmt_1550_value, 0);
     }},
    {"1550_again_replaces_the_array", "1550 2 5 1 6 2 -1 1550 1 7 3 -1 -9",
     [](const pdf_device* d) {
         // Only the array is replaced. Cell 1 keeps the 5 from the first statement, while cell 3
         // gets 7 from the second.
         EXPECT_EQ(d->stmt_1550_count, 1);
         EXPECT_EQ(array_of(d->stmt_1550_cells, 1), (V{3}));
         EXPECT_EQ((V{cell(d, 1)->stmt_1550_value, cell(d, 3)->stmt_1550_value}), (V{5, 7}));
     }},
    {"1420_complains_per_existing_cell", "1420 1 1 2 2 3 99 -1 -9", [](const pdf_device*) {},
     "PDF Clock fuse error, call DVQ. PDF Clock fuse error, call DVQ. "},
    {"4010_only_the_first_group_is_held", "4010 1 1 2 0 2 3 4 1 5 6 7 0 -1 4010 1 8 9 0 -1 -9",
     [](const pdf_device* d) {
         // An item is written as a, b, n and then n values. The first group is the item 1 2 0; the
         // group of two items after it and the group in the second statement are both read and
         // dropped.
         const pdf_4010_group* g = d->stmt_4010;
         ASSERT_NE(g, nullptr);
         EXPECT_EQ(g->count, 1);
         ASSERT_NE(g->items, nullptr);
         EXPECT_EQ((V{g->items->a, g->items->b, g->items->n}), (V{1, 2, 0}));
         EXPECT_EQ(g->items->next, nullptr);
     }},
    {"4010_minus_one_inside_an_item_is_a_value", "4010 1 -1 -1 1 -1 -1 -9",
     [](const pdf_device* d) {
         // Only in place of a group count does -1 end the statement. Within the item it is data:
         // a, b and the single value are -1, and the last -1 closes the statement.
         const pdf_4010_item* i = d->stmt_4010->items;
         EXPECT_EQ((V{i->a, i->b, i->n, i->values[0].value}), (V{-1, -1, 1, -1}));
     }},
    {"4010_empty", "4010 -1 -9", [](const pdf_device* d) { EXPECT_EQ(d->stmt_4010, nullptr); }},
};

// The what texts become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(streams, stream_test, ::testing::ValuesIn(stream_cases),
                         [](const ::testing::TestParamInfo<stream_case>& info) { return std::string(info.param.what); });

TEST_F(pdf_test, list_1240_holds_79_values) {
    // Builds a list for cell 1 with the values 0 to n-1, none of which can be mistaken for the
    // closing -1.
    auto stream = [](int n) {
        std::string s = "1240 1";
        for (int i = 0; i < n; ++i) s += " " + std::to_string(i);
        return s + " -1 -9";
    };
    db_text t;
    t.statements = stream(79);
    install(t.text());
    pdf_result r = read_expect("DEV", 0);
    ASSERT_NE(r.device, nullptr);
    // 79 values and the closing -1 make 80 words.
    EXPECT_EQ(words(cell(r.device, 1)->stmt_1240_list).size(), 80u);
    release(r);

    // One value more is a read error. The first result has to be released before this, since
    // read_expect compares the heap total with the baseline on failure.
    t.statements = stream(80);
    install(t.text());
    read_expect("DEV", 3);
}

TEST_F(pdf_test, a_table_beyond_the_allocation_limit_ends_the_run_clean) {
    // 1213 32767 asks for arrays of 32768 words: 65536 bytes, above the
    // limit of the counted allocation (system error Z7, fatal).
    db_text t;
    // The 1230 statement comes first so that cell 3 already holds data when the allocation fails.
    t.statements = "1230 7 3 -1 1213 32767 -1 -9";
    install(t.text());
    CaptureStdout();
    std::string name = "DEV";
    // Called directly because this failure leaves by an exception, so there is no status for
    // read_expect to check.
    EXPECT_THROW(read_pdf(name, ""), main_unwind);
    EXPECT_NE(GetCapturedStdout().find("SYSTEM ERROR Z7"), std::string::npos);
    // No result came back to be freed, so the reader itself must have released what it had built.
    // The lookup of cell 3, which DEV does have, must not find the dropped record either.
    EXPECT_EQ(zalloc_total(), baseline_);
    EXPECT_EQ(pdf_find_cell(3), nullptr);
}

struct bad_stream_case {
    const char* what;
    const char* stream;
};

void PrintTo(const bad_stream_case& c, std::ostream* os) { *os << c.what; }

class bad_stream_test : public pdf_test, public ::testing::WithParamInterface<bad_stream_case> {};

// Besides status 3, read_expect checks that both pointers are null and the heap total is back at
// the baseline, so each row also tests the cleanup of a half-built device.
TEST_P(bad_stream_test, is_a_read_error) {
    db_text t;
    t.statements = GetParam().stream;
    install(t.text());
    read_expect("DEV", 3);
}

// In "4010 2 1 2 0 -1 -9" the second item takes -1 and -9 as its a and b, and the file ends before
// its n. A later group is dropped but still has to be complete: its item 3 4 2 announces two
// values and only 5 follows.
const bad_stream_case bad_streams[] = {
    {"unknown_code", "1201 1 1 -1 -9"},
    {"1213_index_above_n", "1213 1 5 2 0 -1 -9"},
    {"1213_negative_index", "1213 1 5 -2 -1 -9"},
    {"1213_negative_count", "1213 -2 -1 -9"},
    {"1550_negative_count", "1550 -3 1 1 -1 -9"},
    {"4010_negative_group_count", "4010 -2 -9"},
    {"4010_negative_value_count", "4010 1 1 2 -1 -1 -9"},
    {"4010_truncated_group", "4010 2 1 2 0 -1 -9"},
    {"4010_later_group_truncated", "4010 1 1 2 0 1 3 4 2 5"},
    {"end_inside_a_statement", "1230 7 3"},
};

INSTANTIATE_TEST_SUITE_P(malformed, bad_stream_test, ::testing::ValuesIn(bad_streams),
                         [](const ::testing::TestParamInfo<bad_stream_case>& info) { return std::string(info.param.what); });

} // namespace
