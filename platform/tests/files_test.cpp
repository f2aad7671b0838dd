/*
 * Checks the file services against real files in a scratch folder that is rebuilt for every test.
 * The names in it mix upper and lower case, so a lookup passes only if it returns the spelling on
 * disk, not the one asked for. The folder needs a case-sensitive file system, since "twin" and
 * "TWIN" must be two files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

struct FilesTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        // The process id keeps runs at the same time apart; remove_all clears what an earlier run
        // with the same id left behind.
        dir = fs::temp_directory_path() / ("kv-files-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "Sub");
        touch("Sub/Design.TRE");
        touch("Sub/b.jed");
        touch("Sub/A.JED");
        touch("Sub/c.jdm");
        touch("twin");
        touch("TWIN");
    }
    void TearDown() override { fs::remove_all(dir); }
    void touch(const std::string& n, const std::string& text = "x") { std::ofstream(dir / n) << text; }
    std::string p(const std::string& n) { return (dir / n).string(); }
};

TEST_F(FilesTest, InputsFoundBlindToCase) {
    EXPECT_EQ(os_find_input(p("sub/design.tre")), p("Sub/Design.TRE"));
    EXPECT_EQ(os_find_input(p("Sub\\DESIGN.tre")), p("Sub/Design.TRE"));
    EXPECT_TRUE(os_open_input(p("SUB/DESIGN.TRE")));
    // Two names that differ only in case: the exact one, or none.
    EXPECT_EQ(os_find_input(p("twin")), p("twin"));
    // "Twin" matches both files blindly, so there is no unique match and the name comes back
    // unchanged; the open below then fails.
    EXPECT_EQ(os_find_input(p("Twin")), p("Twin"));
    EXPECT_FALSE(os_open_input(p("Twin")));
}

TEST_F(FilesTest, WildcardsSortedAndBlindToCase) {
    const auto jed = os_find_files(p("Sub/*.jed"));
    ASSERT_EQ(jed.size(), 2u);
    EXPECT_EQ(jed[0], p("Sub/A.JED"));
    EXPECT_EQ(jed[1], p("Sub/b.jed"));
    // A.JED, b.jed and c.jdm match; Design.TRE has more than one character before its dot.
    EXPECT_EQ(os_find_files(p("sub/?.j*")).size(), 3u);
    // "*.*" needs a real dot here, so "noext" does not match, and an empty pattern matches only an
    // empty name.
    struct row {
        const char *pat, *name;
        bool match;
    } rows[] = {
        {"*", "anything", true},  {"*.*", "noext", false}, {"a?c", "ABC", true}, {"a*c", "abbbc", true},
        {"a*c", "abbbd", false},  {"*x*", "yyxyy", true},  {"?", "", false},     {"", "", true},
    };
    for (const row& r : rows) EXPECT_EQ(os_wild_match(r.pat, r.name), r.match) << r.pat << " " << r.name;
}

TEST_F(FilesTest, RenameRefusesAnExistingTarget) {
    touch("from", "1");
    touch("to", "2");
    EXPECT_FALSE(os_rename(p("from"), p("to"), true));
    EXPECT_TRUE(fs::exists(dir / "from"));
    EXPECT_TRUE(os_rename(p("from"), p("new"), true));
    EXPECT_FALSE(fs::exists(dir / "from"));
    // Without the refusal the existing "to" is replaced.
    EXPECT_TRUE(os_rename(p("new"), p("to"), false));
}

TEST_F(FilesTest, IdentityAndRemoval) {
    fs::create_hard_link(dir / "twin", dir / "alias");
    EXPECT_TRUE(os_same_file(p("twin"), p("alias")));
    EXPECT_FALSE(os_same_file(p("twin"), p("TWIN")));
    EXPECT_FALSE(os_same_file(p("twin"), p("missing")));
    EXPECT_TRUE(os_remove(p("alias")));
    // The name is already gone, so nothing is deleted and the answer is false.
    EXPECT_FALSE(os_remove(p("alias")));
    EXPECT_GT(os_free_space(dir.string()), 0u);
}

} // namespace
