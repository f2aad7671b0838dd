/*
 * Checks how data files are found through the KAVRIN variable and how the banner and messages
 * reach the log. Each test first builds a temp_install, so the variable points at a scratch
 * directory, and the log tests call msg_reset to drop the counts and state of earlier tests.
 */
#include <gtest/gtest.h>

#include "common/log.h"
#include "common/msg.h"
#include "common/unwind.h"
#include "test_env.h"

namespace {

TEST(DataDirectory, PathRules) {
    temp_install inst;
    ::setenv("KAVRIN", "C:\\KV\\", 1);
    // Backslashes come back as forward slashes, and the trailing one is not doubled.
    EXPECT_EQ(data_file_path("UNBURN.MSG"), "C:/KV/dat/UNBURN.MSG");
    ::setenv("KAVRIN", "/opt/kv", 1);
    EXPECT_EQ(data_file_path("UNBURN.MSG"), "/opt/kv/dat/UNBURN.MSG");
    ::unsetenv("KAVRIN");
    EXPECT_EQ(data_file_path("UNBURN.MSG"), "UNBURN.MSG");
}

TEST(DataDirectory, OpensBlindToCase) {
    temp_install inst;
    inst.write("Parse.Msg", "x");
    EXPECT_TRUE(open_data_file("PARSE.MSG"));
    EXPECT_FALSE(open_data_file("OTHER.MSG"));
}

TEST(LogFile, BannerAndMessagesGoToTheLog) {
    temp_install inst;
    inst.write("T.MSG", "100 hello %s\n");
    msg_reset();
    msg_open_file("T.MSG");
    const std::string log = inst.path("run.log");
    log_open(log, "CONDENSE");
    msg_report(sev_note, 100, "there");
    log_close();
    msg_close_file();
    const std::string text = read_file(log);
    EXPECT_EQ(text.rfind("KAVRIN4  CONDENSE   - MARKET RELEASE 1.5 (7-10-92)\n", 0), 0u);
    // The first empty line parts the banner from the messages; blank + 2 steps over both newlines.
    const std::size_t blank = text.find("\n\n");
    ASSERT_NE(blank, std::string::npos);
    EXPECT_EQ(text.substr(blank + 2), "hello there\n");
}

TEST(LogFile, UnwritableLogIsZ1BeforeZ3) {
    temp_install inst;
    msg_reset();
    msg_open_file("MISSING.MSG");
    testing::internal::CaptureStdout();
    EXPECT_THROW(log_open(inst.path("no/such/dir/x.log"), "UNBURN"), main_unwind);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("KAVRIN4  UNBURN"), std::string::npos);
    EXPECT_NE(out.find("Z1  Cannot open the output message file"), std::string::npos);
    // The message file failed first, yet the log failure must be the one reported.
    EXPECT_EQ(out.find("Z3"), std::string::npos);
    log_set_console();
}

} // namespace
