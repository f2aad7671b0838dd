/*
 * Checks how a command line becomes options and file names. parse builds an argv for
 * parse_options, and the query functions then read the stored result. That store outlives a call,
 * so the fixture resets it and declares the valid names before each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/msg.h"
#include "common/options.h"
#include "common/unwind.h"

namespace {

// The words are taken by value to give parse_options writable text; the pointers in argv end with
// this call.
void parse(std::vector<std::string> words) {
    std::vector<char*> argv;
    static std::string prog = "unburn";
    argv.push_back(prog.data());
    for (std::string& w : words) argv.push_back(w.data());
    parse_options(static_cast<int>(argv.size()), argv.data());
}

struct OptionsTest : ::testing::Test {
    void SetUp() override {
        msg_reset();
        options_reset();
        set_valid_options({"-in", "-log", "-jdm", "-pl2", "-dev", "-sim"});
    }
};

TEST_F(OptionsTest, FirstWordIsTheInputAndBareOptionTakesTheDefault) {
    // DESIGN becomes the value of -in, and the prefix -l is enough to match -log.
    parse({"DESIGN", "-l"});
    EXPECT_TRUE(option_given("-in"));
    EXPECT_EQ(option_file_name("-in", "", ".jed"), "DESIGN.jed");
    EXPECT_TRUE(option_given("-LOG"));
    EXPECT_EQ(option_file_name("-log", "DESIGN", ".log"), "DESIGN.log");
}

TEST_F(OptionsTest, FileNameRules) {
    // A dot anywhere in the value keeps the default extension off, even one in a directory name as
    // in a\b.c\name. A repeated bare -log keeps the first value.
    struct row {
        std::vector<std::string> words;
        const char* want;
    } rows[] = {
        {{"-LOG", "out"}, "out.log"},
        {{"-log", "out.txt"}, "out.txt"},
        {{"-log", "a\\b.c\\name"}, "a\\b.c\\name"},
        {{"-log", "first", "-log"}, "first.log"},
    };
    for (const row& r : rows) {
        options_reset();
        set_valid_options({"-in", "-log"});
        parse(r.words);
        EXPECT_EQ(option_file_name("-log", "base", ".log"), r.want);
        EXPECT_EQ(option_file_name("-log", "base", ".log"), r.want); // stored, stable
    }
}

TEST_F(OptionsTest, NoValueNoBaseIsEmpty) {
    parse({});
    EXPECT_EQ(option_file_name("-jdm", "", ".jdm"), "");
    EXPECT_FALSE(option_given("-jdm"));
}

TEST_F(OptionsTest, LoneHyphenMatchesTheFirstOption) {
    parse({"-", "x"});
    EXPECT_TRUE(option_given("-in"));
    EXPECT_FALSE(option_unmatched());
}

TEST_F(OptionsTest, UnknownOptionSetsTheFlag) {
    parse({"-x"});
    EXPECT_TRUE(option_unmatched());
    parse({"-logfile"}); // longer than the name never matches
    EXPECT_TRUE(option_unmatched());
}

TEST_F(OptionsTest, SameFileTwiceIsNotUnique) {
    parse({"-jdm", "out.dat", "-pl2", "out.dat"});
    // A clash is seen from both sides, so each of the two names gives 0.
    EXPECT_EQ(option_name_unique("-jdm"), 0);
    EXPECT_EQ(option_name_unique("-pl2"), 0);
    EXPECT_EQ(option_name_unique("-log"), 1);
}

TEST_F(OptionsTest, UndeclaredNameIsFatal) {
    testing::internal::CaptureStdout();
    EXPECT_THROW(option_given("-zzz"), main_unwind);
    testing::internal::GetCapturedStdout();
}

TEST(FindExtDot, Positions) {
    EXPECT_EQ(find_ext_dot("a.b.c"), 3u);
    EXPECT_EQ(find_ext_dot("abc"), 0u);
    // 0 means no extension, so a leading dot counts like no dot.
    EXPECT_EQ(find_ext_dot(".abc"), 0u);
    EXPECT_EQ(find_ext_dot("d.x/name"), 1u);
}

} // namespace
