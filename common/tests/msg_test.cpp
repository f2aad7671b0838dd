/*
 * Exercises message lookup, placeholder substitution, severities with their unwinds, progress dots
 * and the closing summary. The fixture writes a small TEST.MSG into a scratch installation, opens
 * it and compares the message buffer, the counts and the captured stdout with exact texts. Message
 * state, allocation totals and the program id are shared by the whole process, so SetUp resets
 * them, and TearDown closes the file and goes back to condense.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "common/log.h"
#include "common/msg.h"
#include "common/profile.h"
#include "common/unwind.h"
#include "common/zalloc.h"
#include "test_env.h"

namespace {

struct MsgTest : ::testing::Test {
    temp_install inst;
    void SetUp() override {
        common_set_program(program_id::condense);
        msg_reset();
        // The summary prints the allocation peak, so a peak from an earlier test would change its
        // text.
        zalloc_reset();
    }
    void TearDown() override {
        msg_close_file();
        common_set_program(program_id::condense);
    }
    void open(const std::string& text) {
        inst.write("TEST.MSG", text);
        msg_open_file("TEST.MSG");
        ASSERT_FALSE(msg_file_failed());
    }
    static std::string text_of(int n) {
        // The lookup leaves its text in a shared buffer; returning a std::string keeps this result
        // apart from the next lookup.
        msg_lookup(n);
        return msg_buffer();
    }
};

TEST_F(MsgTest, LookupRulesOfTheMessageFile) {
    // Each message holds one rule: 100 goes on by repeating its number, 120 by a line without a
    // number, 130 has no text, 140 has escapes and 150 ends in CR LF.
    open("100 First line\n"
         "100 second line\n"
         "101 Next\n"
         "120   Start\n"
         "\n"
         "   goes on\n"
         "130\n"
         "140 tab\\there \\n new \\\\ and \\q end\\\n"
         "150 Last\r\n");
    EXPECT_EQ(text_of(100), "First line\n second line\n");
    EXPECT_EQ(text_of(101), "Next\n");
    EXPECT_EQ(text_of(120), "Start\ngoes on\n");
    EXPECT_EQ(text_of(130), "\n");
    // A doubled backslash gives one, the unknown \q keeps its letter, and a lone backslash at the
    // line's end vanishes.
    EXPECT_EQ(text_of(140), "tab\there \n new \\ and q end\n");
    EXPECT_EQ(text_of(150), "Last\n");
    EXPECT_EQ(text_of(120), "Start\ngoes on\n"); // rewinds
    EXPECT_EQ(msg_state(), state_none);
}

TEST_F(MsgTest, HighBitsAndByteFFEndTheText) {
    open("100 caf\xe9\xff ignored\n101 x\n");
    // 0xe9 loses its top bit and becomes 0x69, the letter i. 0xff drops the rest of the line, but
    // the newline is still added.
    EXPECT_EQ(text_of(100), std::string("caf") + char(0xe9 & 0x7f) + "\n");
    EXPECT_EQ(text_of(101), "x\n");
}

TEST_F(MsgTest, MissingMessageIsZ5) {
    open("100 a\n140 b\n");
    EXPECT_EQ(text_of(130), "|> SYSTEM ERROR Z5  Input Message File Read Error. Message number is 130\n");
    EXPECT_EQ(msg_state(), state_fatal);
    EXPECT_EQ(msg_error_count(), 0); // condense has no count adjustment
    EXPECT_EQ(text_of(140), "b\n");
}

TEST_F(MsgTest, Z5AdjustsTheCountsInUnburn) {
    common_set_program(program_id::unburn);
    open("100 a\n");
    testing::internal::CaptureStdout();
    warn_if(true, 100);
    warn_if(true, 130); // the missing one: the warning is taken back
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(msg_warning_count(), 1);
    EXPECT_EQ(msg_state(), state_fatal);
}

TEST_F(MsgTest, SubstitutionTable) {
    open("100 [%5d]\n101 [%2d]\n102 [%7d]\n103 [%d%d]\n104 [%ld]\n105 [%lx]\n106 [%%%%] [%s] [%3s]\n"
         "107 [%d] [%s]\n108 [%9d]\n");
    // A width pads on the left and also cuts there, so 12345 in %2d leaves 45. %lx is no
    // placeholder: the percent sign goes, the letters stay and the value is not used.
    struct row {
        int n;
        std::vector<msg_value> v;
        const char* want;
    } rows[] = {
        {100, {42}, "[   42]\n"},
        {101, {12345}, "[45]\n"},
        {102, {7}, "[      7]\n"},
        {103, {1, 2}, "[12]\n"},
        {104, {70000L}, "[70000]\n"},
        {105, {1}, "[lx]\n"},
        {106, {"abc", "de"}, "[%%] [abc] [de]\n"},
        {107, {}, "[] []\n"},        // a placeholder with no value inserts nothing
        {108, {5}, "[      5]\n"},   // a width is cut at 7
    };
    for (const row& r : rows) EXPECT_EQ(msg_format(r.n, r.v), r.want) << r.n;
}

TEST_F(MsgTest, NumberTexts) {
    EXPECT_EQ(itoa_pad(42, 0), "42");
    EXPECT_EQ(itoa_pad(42, 5), "   42");
    EXPECT_EQ(itoa_pad(12345, 2), "45");
    EXPECT_EQ(ltoa_pad(70000, 7), "  70000");
    std::string t = "abcdef";
    // Characters go from the front, and a count beyond the length empties the text.
    delete_chars(t, 2);
    EXPECT_EQ(t, "cdef");
    delete_chars(t, 10);
    EXPECT_EQ(t, "");
}

TEST_F(MsgTest, SeveritiesAndUnwinds) {
    open("100 error %s\n101 warning\n102 fatal\n");
    testing::internal::CaptureStdout();
    EXPECT_THROW(error_if(true, 100, "x"), phase_unwind);
    EXPECT_NO_THROW(error_if(false, 100, "x"));
    warn_if(true, 101);
    warn_if(true, 0); // counts, writes nothing
    EXPECT_THROW(error_if(true, 0), phase_unwind);
    EXPECT_EQ(msg_state(), state_errors);
    EXPECT_THROW(fatal_if(true, 102), main_unwind);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "error x\nwarning\nfatal\n");
    // The two errors, 100 and the silent 0, and the fatal make 3; the silent warning counts in the
    // same way.
    EXPECT_EQ(msg_error_count(), 3);
    EXPECT_EQ(msg_warning_count(), 2);
    EXPECT_EQ(msg_state(), state_fatal);
    EXPECT_TRUE(msg_error_seen());
}

TEST_F(MsgTest, BuiltInSystemErrorRaisedAsFatalCountsTwice) {
    open("100 x\n");
    testing::internal::CaptureStdout();
    // The file has no entry 40; its text is built in.
    EXPECT_THROW(msg_report(sev_fatal, 40, "a.log"), main_unwind);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "|> SYSTEM ERROR Z1  Cannot open the output message file a.log.\n");
    EXPECT_EQ(msg_error_count(), 2);
}

TEST_F(MsgTest, DotsSixtyToALine) {
    open("100 after\n");
    testing::internal::CaptureStdout();
    // The 60th dot fills the line and brings a newline; the 61st starts another line, which the
    // report closes before its own text.
    for (int i = 0; i < 61; ++i) msg_dot();
    msg_report(sev_note, 100);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(60, '.') + "\n.\nafter\n");
}

TEST_F(MsgTest, SummaryWithWarningsOnlyIsSuccess) {
    open("100 w\n");
    testing::internal::CaptureStdout();
    warn_if(true, 100);
    // The 100 bytes show as 104 because whole heap blocks are counted, and the peak survives the
    // free.
    void* p = zcalloc(1, 100);
    zfree(p);
    msg_summary("MINIMIZE", "KAVRIN2.TRE");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "w\n"
              "\n %%  MINIMIZE  %% Maximum memory allocated was: 104 bytes.\n"
              "\n %%  MINIMIZE  %% File Processed Successfully.  File: KAVRIN2.TRE.\n"
              " %%  MINIMIZE  %% ERROR count: 0  WARNING count: 1\n");
}

TEST_F(MsgTest, AfterZ3EveryFileMessageRepeatsTheBuffer) {
    msg_open_file("NONE.MSG");
    EXPECT_TRUE(msg_file_failed());
    testing::internal::CaptureStdout();
    // msg_open_file only recorded the failure; it is raised here, once the banner is out.
    EXPECT_THROW(log_open("", "TEST"), main_unwind);
    msg_print(150);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string z3 = "|> SYSTEM ERROR Z3  Cannot open the input message file NONE.MSG.\n";
    EXPECT_NE(out.find("KAVRIN4  TEST   - MARKET RELEASE 1.5 (7-10-92)\n"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 2 * z3.size()), z3 + z3);
    // The second Z3 text, from msg_print, is a repeat and adds no error.
    EXPECT_EQ(msg_error_count(), 1);
}

TEST_F(MsgTest, UnknownLowNumberLeavesTheBuffer) {
    open("100 kept\n");
    msg_lookup(100);
    // Unlike the missing 130 of the Z5 test, 75 raises nothing and the last text stays.
    msg_lookup(75);
    EXPECT_EQ(msg_buffer(), "kept\n");
}

TEST(MsgZlmjoinDeathTest, InternalErrorGoesToTheConsoleWithExitOne) {
    // The block runs in a child process, so the program id set in it does not reach later tests.
    EXPECT_EXIT(
        {
            common_set_program(program_id::zlmjoin);
            msg_report(sev_fatal, 90);
        },
        ::testing::ExitedWithCode(1), "");
}

} // namespace
