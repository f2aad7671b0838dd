// The number scanner and the index lookup that every device database
// reader shares.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/msg.h"
#include "common/unwind.h"
#include "devdb/pdf_scan.h"

namespace {

// Deleter for the temporary stream below. unique_ptr skips it for a null pointer, so fclose is not
// called without a file.
struct closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Owns the stream for the length of a test, since the scanner is handed only the raw pointer.
class scan_test : public ::testing::Test {
protected:
    // Clears the message count, so that a test can expect exactly one error after one failed read.
    void SetUp() override { msg_reset(); }

    // Puts the text in a binary temporary file, so "\r\n" and Ctrl-Z reach the scanner unchanged.
    // The rewind is needed both to read from byte 0 and to switch the stream from writing to
    // reading.
    pdf_scan& open(const std::string& text) {
        file_.reset(std::tmpfile());
        std::fwrite(text.data(), 1, text.size(), file_.get());
        std::rewind(file_.get());
        pdf_scan_start(scan_, file_.get());
        return scan_;
    }

    std::unique_ptr<std::FILE, closer> file_;
    pdf_scan scan_;
};

// One input and its outcome; value is compared only when ok is true, so failing rows carry a
// filler 0.
struct number_case {
    const char* text;
    bool wide; // 32-bit read
    bool ok;
    long value;
};

class number_test : public scan_test, public ::testing::WithParamInterface<number_case> {};

TEST_P(number_test, reads_or_fails) {
    const number_case& c = GetParam();
    pdf_scan& s = open(c.text);
    if (c.ok) {
        const long v = c.wide ? pdf_scan_long(s) : pdf_scan_int(s);
        EXPECT_EQ(v, c.value);
    } else if (c.wide) {
        EXPECT_THROW(pdf_scan_long(s), phase_unwind);
    } else {
        EXPECT_THROW(pdf_scan_int(s), phase_unwind);
    }
}

// The rows sit on both sides of each limit: 32767 passes and 32768 fails as a 16-bit read,
// 2147483647 passes and 2147483648 fails as a 32-bit one. A number followed directly by other
// characters, as in "1x" or "5-1", fails as a whole. The last literal is split because "\x1A5"
// would be taken as one longer hex escape.
INSTANTIATE_TEST_SUITE_P(
    numbers, number_test,
    ::testing::Values(number_case{"12", false, true, 12}, number_case{"  \n\t -5 ", false, true, -5},
                      number_case{"+7", false, true, 7}, number_case{"32767", false, true, 32767},
                      number_case{"-32768", false, true, -32768}, number_case{"32768", false, false, 0},
                      number_case{"-32769", false, false, 0}, number_case{"70000", true, true, 70000},
                      number_case{"2147483647", true, true, 2147483647},
                      number_case{"-2147483648", true, true, -2147483648L},
                      number_case{"2147483648", true, false, 0},
                      number_case{"99999999999999999999999", true, false, 0}, number_case{"1x", false, false, 0},
                      number_case{"x", false, false, 0}, number_case{"-", false, false, 0},
                      number_case{"5-1", false, false, 0}, number_case{"", false, false, 0},
                      number_case{"   \n", false, false, 0}, number_case{"\x1A" "5", false, false, 0}));

TEST_F(scan_test, failure_counts_one_error_silently) {
    pdf_scan& s = open("word");
    EXPECT_THROW(pdf_scan_int(s), phase_unwind);
    EXPECT_EQ(msg_error_count(), 1);
    EXPECT_TRUE(msg_error_seen());
}

// The limit is inclusive: with 40, the values 0 and 40 pass, while 41 and the negative value
// throw.
TEST_F(scan_test, counts_stay_within_their_range) {
    pdf_scan& s = open("0 40 41 -1");
    EXPECT_EQ(pdf_scan_count(s, 40), 0);
    EXPECT_EQ(pdf_scan_count(s, 40), 40);
    EXPECT_THROW(pdf_scan_count(s, 40), phase_unwind);
    EXPECT_THROW(pdf_scan_count(s, 40), phase_unwind);
}

// The 6 after Ctrl-Z is not reached: the second read fails as it would at the real end of the
// file.
TEST_F(scan_test, ctrl_z_ends_the_file) {
    pdf_scan& s = open("5\x1A 6");
    EXPECT_EQ(pdf_scan_int(s), 5);
    EXPECT_THROW(pdf_scan_int(s), phase_unwind);
}

TEST_F(scan_test, words_and_end_of_file) {
    pdf_scan& s = open(" 16V8HD\r\n");
    std::string w;
    EXPECT_TRUE(pdf_scan_word(s, w));
    EXPECT_EQ(w, "16V8HD");
    // Unlike a number read, a word read at the end of the file returns false instead of throwing,
    // and it leaves the string as it was.
    EXPECT_FALSE(pdf_scan_word(s, w));
    EXPECT_EQ(w, "16V8HD");
}

TEST_F(scan_test, lines_are_counted_by_structure) {
    // Number reads cross line ends without counting them; end_line counts.
    pdf_scan& s = open("1 2 junk\r\n3\n4\n5\n\n6\n");
    EXPECT_EQ(pdf_scan_int(s), 1);
    pdf_scan_end_line(s); // "2 junk" is passed over
    EXPECT_EQ(s.line, 2);
    EXPECT_EQ(pdf_scan_int(s), 3);
    EXPECT_EQ(pdf_scan_int(s), 4); // crosses a line end, not counted
    EXPECT_EQ(s.line, 2);
    // Makes up for the line end crossed between 3 and 4: the count goes from 2 to 3, and end_line
    // then takes it to 4, the line holding "5".
    pdf_scan_count_line(s);
    pdf_scan_end_line(s);
    EXPECT_EQ(s.line, 4);
    pdf_scan_to_line(s, 6); // passes over "5" and the empty line
    EXPECT_EQ(pdf_scan_int(s), 6);
}

// The scan only moves forward, so a target line below the current one is an error, not a rewind.
TEST_F(scan_test, a_line_already_passed_fails) {
    pdf_scan& s = open("1\n2\n3\n");
    pdf_scan_to_line(s, 3);
    EXPECT_THROW(pdf_scan_to_line(s, 2), phase_unwind);
}

TEST_F(scan_test, a_line_past_the_end_fails) {
    pdf_scan& s = open("1\n2\n");
    EXPECT_THROW(pdf_scan_to_line(s, 5), phase_unwind);
}

TEST_F(scan_test, the_last_line_needs_no_line_end) {
    pdf_scan& s = open("1\n2");
    pdf_scan_to_line(s, 2);
    EXPECT_EQ(pdf_scan_int(s), 2);
}

// The text starts with the entry count, then has one line per entry: a name and four numbers. The
// last two fields matter only when found is true.
struct index_case {
    const char* text;
    const char* wanted;
    bool found;
    const char* name; // the entry found
    int header_line;
};

class index_test : public scan_test, public ::testing::WithParamInterface<index_case> {};

TEST_P(index_test, first_prefix_wins) {
    const index_case& c = GetParam();
    pdf_scan& s = open(c.text);
    pdf_index_entry e;
    EXPECT_EQ(pdf_index_find(s, c.wanted, e), c.found);
    if (c.found) {
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.header_line, c.header_line);
    }
}

INSTANTIATE_TEST_SUITE_P(
    prefixes, index_test,
    ::testing::Values(
        // The index must list longer names first.
        index_case{"2\n16V8HD 10 20 0 0\n16V8 30 40 0 0\n", "16V8HD", true, "16V8HD", 10},
        index_case{"2\n16V8HD 10 20 0 0\n16V8 30 40 0 0\n", "16V8", true, "16V8", 30},
        index_case{"2\n16V8 30 40 0 0\n16V8HD 10 20 0 0\n", "16V8HD", true, "16V8", 30},
        index_case{"2\n16V8HD 10 20 0 0\n16V8 30 40 0 0\n", "16V8_1", true, "16V8", 30},
        index_case{"1\n16V8 30 40 0 0\n", "16V", false, "", 0},
        index_case{"1\n16v8 30 40 0 0\n", "16V8", false, "", 0},
        // Only N entries are searched.
        index_case{"1\nA 5 6 0 0\nDEV 7 8 0 0\n", "DEV", false, "", 0},
        index_case{"0\nDEV 7 8 0 0\n", "DEV", false, "", 0},
        // A non-matching entry's numbers are never read.
        index_case{"2\nX junk here\nDEV 7 8 0 0\n", "DEV", true, "DEV", 7}));

TEST_F(scan_test, entry_values_and_position) {
    pdf_scan& s = open("2\nDEV 7 8 -3 4 trailing\nOTHER 1 1 1 1\nnext\n");
    pdf_index_entry e;
    ASSERT_TRUE(pdf_index_find(s, "DEV", e));
    EXPECT_EQ(e.entries, 2);
    EXPECT_EQ(e.cell_line, 8);
    EXPECT_EQ(e.value_3, -3);
    EXPECT_EQ(e.value_4, 4);
    EXPECT_EQ(s.line, 3);
    std::string w;
    ASSERT_TRUE(pdf_scan_word(s, w));
    EXPECT_EQ(w, "OTHER");
}

struct bad_index_case {
    const char* text;
};

class bad_index_test : public scan_test, public ::testing::WithParamInterface<bad_index_case> {};

TEST_P(bad_index_test, fails) {
    pdf_scan& s = open(GetParam().text);
    pdf_index_entry e;
    EXPECT_THROW(pdf_index_find(s, "DEV", e), phase_unwind);
}

// The third number of entries, 3, promises more than the file holds: running out before the count
// is reached throws, whereas a full search without a match returns false. The last two rows name
// DEV itself, so their numbers are read and must be four valid ones.
INSTANTIATE_TEST_SUITE_P(malformed, bad_index_test,
                         ::testing::Values(bad_index_case{""}, bad_index_case{"x\nDEV 1 2 3 4\n"},
                                           bad_index_case{"-1\n"}, bad_index_case{"3\nA 1 1 1 1\n"},
                                           bad_index_case{"1\nDEV 1 two 3 4\n"},
                                           bad_index_case{"1\nDEV 1 2 3\n"}));

} // namespace
