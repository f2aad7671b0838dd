#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process.h"

namespace {

// The replaced process keeps its id, gets the argument vector as given
// (args[0] in the name slot) and inherits the environment.
TEST(Process, ReplacesTheProcessWithArgumentsAndEnvironment) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kv-exec-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string script = (dir / "standin").string();
    const std::string out = (dir / "out.txt").string();
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s|%s|%s\\n' \"$0\" \"$#\" \"$1\" \"$KV_EXEC_MARK\" > \"$KV_EXEC_OUT\"\n"
                             "echo $$ >> \"$KV_EXEC_OUT\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ::setenv("KV_EXEC_MARK", "inherited", 1);
    ::setenv("KV_EXEC_OUT", out.c_str(), 1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        os_exec_search(script, {".", "NEW.ZLM"});
        ::_exit(99);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(out);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    // A script started through its #! line sees its own path as $0; the
    // argument count and the argument are what was handed over.
    EXPECT_EQ(first, script + "|1|NEW.ZLM|inherited");
    EXPECT_EQ(second, std::to_string(child));
    std::filesystem::remove_all(dir);
}

TEST(Process, MissingProgramReturns) {
    EXPECT_EQ(os_exec_search("/no/such/program", {".", "X"}), -1);
    EXPECT_EQ(os_exec_search("no-such-program-kv", {".", "X"}), -1);
    EXPECT_EQ(os_exec_search("", {"."}), -1);
}

} // namespace
