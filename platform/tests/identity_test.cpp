/*
 * Checks that identity follows the file and not the name, and that an output can be opened,
 * compared and only then emptied. Each test gets a scratch folder where "one" can also be reached
 * through a hard and a symbolic link, while "two" is a separate file to compare against.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/identity.h"

namespace fs = std::filesystem;

namespace {

struct IdentityTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kv-identity-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "folder");
        std::ofstream(dir / "one") << "one\n";
        std::ofstream(dir / "two") << "two\n";
        fs::create_hard_link(dir / "one", dir / "hard");
        fs::create_symlink(dir / "one", dir / "soft");
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string p(const std::string& n) { return (dir / n).string(); }
    // Reads by name through a stream of its own, so it sees what has reached the file and not what
    // another stream still buffers.
    std::string read(const std::string& n) {
        std::ifstream in(dir / n, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(IdentityTest, LinksShareTheIdentityOfTheirFile) {
    file_ptr one = os_open_input(p("one")), two = os_open_input(p("two"));
    file_ptr hard = os_open_input(p("hard")), soft = os_open_input(p("soft"));
    ASSERT_TRUE(one && two && hard && soft);
    EXPECT_EQ(os_identity(one.get()), os_identity(hard.get()));
    EXPECT_EQ(os_identity(one.get()), os_identity(soft.get()));
    EXPECT_NE(os_identity(one.get()), os_identity(two.get()));
    // A null stream has no identity, and the empty optional tests as false.
    EXPECT_FALSE(os_identity(nullptr));
}

TEST_F(IdentityTest, AFolderIsNoInputAndKnownAsOne) {
    EXPECT_FALSE(os_open_input(p("folder"), "rb"));
    // Opened with plain fopen because os_open_input refuses folders, as the first check shows.
    file_ptr folder(std::fopen(p("folder").c_str(), "rb"));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(os_is_folder(folder.get()));
    file_ptr file = os_open_input(p("one"), "rb");
    EXPECT_FALSE(os_is_folder(file.get()));
    // A directory cannot be opened for writing, so the output call fails too.
    EXPECT_FALSE(os_open_output_unchanged(p("folder")));
}

TEST_F(IdentityTest, OutputKeepsItsContentsUntilTruncated) {
    file_ptr out = os_open_output_unchanged(p("one"));
    ASSERT_TRUE(out);
    // Opening for output has not shortened the file.
    EXPECT_EQ(read("one"), "one\n");
    // "hard" is another name for the file being written: the very clash that must be noticed
    // before truncating.
    file_ptr in = os_open_input(p("hard"));
    EXPECT_EQ(os_identity(out.get()), os_identity(in.get()));
    ASSERT_TRUE(os_truncate_output(out.get()));
    std::fputs("new\n", out.get());
    // The close flushes "new" to the file; reading it back earlier could miss the text.
    ASSERT_TRUE(os_close(out));
    EXPECT_EQ(read("one"), "new\n");

    // An absent output is created empty; a device is written as it is.
    file_ptr fresh = os_open_output_unchanged(p("fresh"));
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fs::exists(dir / "fresh"));
    file_ptr null = os_open_output_unchanged("/dev/null");
    ASSERT_TRUE(null);
    // The device is not a regular file, so the call succeeds without trying to truncate it.
    EXPECT_TRUE(os_truncate_output(null.get()));
}

} // namespace
