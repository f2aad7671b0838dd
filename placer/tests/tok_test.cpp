// The design tokenizer: words, numbers, comment words, line ends, the
// trace line and Get_tok's codes.
#include "placer/tests/fixture.h"
#include "placer/tok.h"

namespace placer::test {
namespace {

// Feeds text to the tokenizer through a real file on disk, because Rd_tok reads from the open
// stream in R.design.
class tok : public placer_test {
protected:
    void design(const std::string& text) {
        spit(dir / "work" / "d.txt", text);
        R.design.reset(std::fopen((dir / "work" / "d.txt").c_str(), "rb"));
        // Needed for each new text: R.at_eof and R.line_done left over from the previous file
        // would make Rd_tok answer the end at once.
        tok_reset();
    }
    // Every answer and word up to the end of the file.
    std::vector<std::pair<int, std::string>> all() {
        std::vector<std::pair<int, std::string>> out;
        // The bound of 100 words ends the test even if the tokenizer stops advancing.
        for (int i = 0; i < 100; ++i) {
            int v = Rd_tok();
            // The empty word marks the end. The answer -99 cannot, as it also stands for a word
            // that is no number.
            if (R.word.empty()) break;
            out.push_back({v, R.word});
        }
        return out;
    }
};

TEST_F(tok, words_numbers_and_comment_words) {
    using W = std::vector<std::pair<int, std::string>>;
    // In the row with \x1a, character 26 ends the file, so the z behind it is not read. 32768 lies
    // outside the numbers Str_int accepts and comes back as a plain word.
    struct row {
        const char* text;
        W want;
    } rows[] = {
        {"#DVQ JED_FILE X\n", {{-99, "#DVQ"}, {-99, "JED_FILE"}, {-99, "X"}}},
        {"#note skipped words\nB\n", {{-98, "#note"}, {-99, "B"}}},
        {"#$ JED NAME\n", {{-99, "#$"}, {-99, "JED"}, {-99, "NAME"}}},
        {"17 123456 -9 -9999 -32768 32768\n", {{17, "17"}, {-99, "123456"}, {-9, "-9"}, {-9999, "-9999"}, {-99, "-32768"}, {-99, "32768"}}},
        {"  a\b\fb  \n\n\n   c", {{-99, "a"}, {-99, "b"}, {-99, "c"}}},
        {"x\r\ny\x1az\n", {{-99, "x"}, {-99, "y"}}},
        {"", {}},
    };
    for (const row& r : rows) {
        design(r.text);
        EXPECT_EQ(all(), r.want) << r.text;
    }
}

// The end branch of Rd_tok returns ahead of the trace, so the two further calls add nothing to the
// report.
TEST_F(tok, end_of_file_answers_none_with_an_empty_word_and_no_trace) {
    open_db_and_report();
    R.trace = 2048;
    design("7\n");
    EXPECT_EQ(Rd_tok(), 7);
    EXPECT_EQ(Rd_tok(), -99);
    EXPECT_EQ(R.word, "");
    EXPECT_EQ(Rd_tok(), -99);
    // One trace line, for the word 7: count, length and answer right-aligned.
    EXPECT_EQ(report(), "g7.    1   1  7\n");
}

TEST_F(tok, the_character_count_counts_every_character_read_for_the_word) {
    open_db_and_report();
    R.trace = 2048;
    design("  ab  cd\n");
    Rd_tok(); // two blanks, a, b and the blank behind: 5
    Rd_tok(); // the second blank, c, d: 3
    EXPECT_EQ(report(), "gab.    5   2-99\ngcd.    3   2-99\n");
}

TEST_F(tok, readers_can_ask_where_a_line_ended) {
    design("1 60\n2  1  NAME   \n-9 -9");
    std::vector<bool> ended;
    for (int i = 0; i < 7; ++i) {
        Rd_tok();
        ended.push_back(R.word_ended_line);
    }
    // NAME ends its line in spite of the blanks behind it, and the last -9 ends its line although
    // no newline follows.
    EXPECT_EQ(ended, (std::vector<bool>{false, true, false, false, true, false, true}));
}

// next_line cuts the 300 characters to 255 before the word is taken; R.word then stops at 239
// while R.raw goes on.
TEST_F(tok, long_words_keep_239_characters) {
    design(std::string(300, 'w') + "\n");
    Rd_tok();
    EXPECT_EQ(R.word.size(), 239u);
    EXPECT_EQ(R.raw.size(), 256u); // the line's 255 characters as read, '*' behind
}

TEST_F(tok, get_tok_codes) {
    struct row {
        const char* line;
        std::vector<int> codes;
    } rows[] = {
        {"B^ I Q", {-2, 0, 17, -99}},
        {"A * 42 -7 AB A^", {1, -99, 42, -7, -99, -1}},
        {"", {-99}},
    };
    for (const row& r : rows) {
        R.tok_line = r.line;
        // Positions count from 1. Each call leaves R.tok_pos behind the word it took, so repeated
        // calls walk along the line.
        R.tok_pos = 1;
        std::vector<int> got;
        for (std::size_t i = 0; i < r.codes.size(); ++i) got.push_back(Get_tok());
        EXPECT_EQ(got, r.codes) << r.line;
    }
}

// One telling character in its place is enough to make an ordinary word: #xV has V third, #xyQ has
// Q fourth.
TEST_F(tok, comment_words) {
    for (const char* w : {"#", "#note", "#.p", "#Dx", "#xVQ"}) EXPECT_EQ(is_comment_word(w), std::string(w) == "#" || std::string(w) == "#note" || std::string(w) == "#.p") << w;
    for (const char* w : {"#$", "#DVQ", "#D", "#xV", "#xyQ", "x#"}) EXPECT_FALSE(is_comment_word(w)) << w;
}

}  // namespace
}  // namespace placer::test
