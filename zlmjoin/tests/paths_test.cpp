/*
 * Checks how paths are joined, how directories and files are found without regard to case, how the
 * state's paths are filled in, and how the working directory is changed. The lookups run against a
 * small temporary tree, and their results are compared with canonical paths, since the temporary
 * directory may itself be reached through a symbolic link.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/process.h"
#include "zlmjoin/paths.h"

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps parallel runs apart. The directory names differ in case, exe
// and Dat, so that lookups by EXE and DAT have something to prove.
struct temp_dir {
    fs::path path;
    temp_dir() {
        path = fs::temp_directory_path() / ("zlmjoin_paths_" + std::to_string(::getpid()));
        // Clears what an interrupted run with the same process id may have left behind.
        fs::remove_all(path);
        fs::create_directories(path / "exe");
        fs::create_directories(path / "Dat");
        std::ofstream(path / "exe" / "syntree.exe") << "x";
        std::ofstream(path / "Dat" / "PARSE.MSG") << "x";
    }
    ~temp_dir() { fs::remove_all(path); }
};

TEST(Paths, JoinPath) {
    struct {
        std::string dir, name, joined;
    } cases[] = {
        {"/k", "ZLMJOIN.SWP", "/k/ZLMJOIN.SWP"},
        {"/k/", "ZLMJOIN.SWP", "/k/ZLMJOIN.SWP"},
        {"/k", "/abs", "/k/abs"},
        {"", "NAME", "NAME"},
        {std::string(140, 'd'), "ABC", std::string(140, 'd') + "/ABC"}, // 140 + 3 + 1 = 144: dropped
    };
    for (auto& c : cases) {
        // The length limit is tested on both sides: 140 + 3 + 1 = 144 drops the directory and
        // leaves the bare name, while 139 + 3 + 1 = 143 still joins.
        if (c.dir.size() == 140) {
            EXPECT_EQ(join_path(c.dir, c.name), "ABC");
            EXPECT_EQ(join_path(std::string(139, 'd'), "ABC"), std::string(139, 'd') + "/ABC");
        } else {
            EXPECT_EQ(join_path(c.dir, c.name), c.joined);
        }
    }
}

TEST(Paths, FindDirAndFile) {
    temp_dir t;
    const std::string k = t.path.string();
    EXPECT_EQ(find_dir(k + "/", ""), fs::canonical(t.path).string()); // trailing '/' dropped
    EXPECT_EQ(find_dir(k, "EXE"), fs::canonical(t.path / "exe").string()); // blind to case
    EXPECT_EQ(find_dir(k, "DOC"), ".");                                     // absent
    // A backslash in the base path works as a separator.
    EXPECT_EQ(find_dir(k + "\\Dat", ""), fs::canonical(t.path / "Dat").string());
    const std::string exe = find_dir(k, "EXE");
    EXPECT_EQ(find_file(exe, "SYNTREE.EXE"), fs::canonical(t.path / "exe" / "syntree.exe").string());
    EXPECT_EQ(find_file(exe, "KAVRIN.EXE"), "KAVRIN.EXE"); // not found: the bare name
    EXPECT_EQ(find_file(find_dir(k, "DAT"), "parse.msg"), fs::canonical(t.path / "Dat" / "PARSE.MSG").string());
}

TEST(Paths, ResolveWithAndWithoutKavrin) {
    temp_dir t;
    zj_state s;
    // The swap and view files are placed in the base directory itself; the editor, which the tree
    // does not hold, stays a bare name.
    resolve_paths(s, t.path.string().c_str());
    EXPECT_EQ(s.paths.swap, fs::canonical(t.path).string() + "/ZLMJOIN.SWP");
    EXPECT_EQ(s.paths.view, fs::canonical(t.path).string() + "/ZLMJOIN.TMP");
    EXPECT_EQ(s.paths.editor, "ED.EXE");
    zj_state u;
    resolve_paths(u, nullptr); // K is the current directory
    EXPECT_EQ(u.paths.k, os_current_dir());
}

TEST(Paths, ChangeDir) {
    temp_dir t;
    const std::string here = os_current_dir();
    // An empty name, a dot and the current directory all count as success.
    EXPECT_EQ(change_dir(""), 0);
    EXPECT_EQ(change_dir("."), 0);
    EXPECT_EQ(change_dir(here), 0);
    EXPECT_EQ(change_dir((t.path / "nosuch").string()), 3);
    EXPECT_EQ(change_dir((t.path / "exe").string()), 0);
    EXPECT_EQ(os_current_dir(), fs::canonical(t.path / "exe").string());
    // The working directory belongs to the whole process, so it is put back for later tests, and
    // before t is destroyed and removes the directory the process stands in.
    ASSERT_EQ(change_dir(here), 0);
}

} // namespace
