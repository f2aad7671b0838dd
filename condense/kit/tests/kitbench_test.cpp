/*
 * Checks kitbench at two levels: kitbench_read on texts held in memory, and the whole tool through
 * kitbench_main. The read tests go through tables of file texts and compare the cubes, notes or
 * error text that come back. The run tests share a fixture that writes the text to a file in a
 * directory of its own, calls the tool with temporary streams and hands back the exit code and
 * both outputs. One run feeds the written complement back into kitbench_read and compares it with
 * the cover point by point.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "condense/kit/tests/kit_test_support.h"
#include "condense/kit/tools/kitbench_lib.h"

namespace {

TEST(KitbenchRead, FilesItTakes) {
    struct row {
        std::string text;
        int inputs;
        std::vector<std::string> f;
        bool split_note;
    };
    // A row after ".end" is not taken, and under ".type fr" the row "01 0" goes to the OFF-set, so
    // F keeps "10 1" alone.
    const row rows[] = {
        {".i 3\n.o 1\n.p 2\n01- 1\n1-0 1\n.e\n", 3, {"01- 1", "1-0 1"}, false},
        {"# a comment\n.i 2\n.o 1\n.ilb a b\n.ob y\n11 1\n.end\n00 1\n", 2, {"11 1"}, false},
        {".i 2\r\n.o 1\r\n10 1\r\n01 1\r\n", 2, {"10 1", "01 1"}, false},
        {".i 2\n.o 1\n.type fr\n10 1\n01 0\n", 2, {"10 1"}, false},
        {".i 2\n.o 1\n10 0\n", 2, {}, false},
        {".i 3\n.o 1\n01\n1 1\n", 3, {"011 1"}, true},
        {".i 0\n.o 1\n 1\n", 0, {" 1"}, false},
        {".i 2\n.o 1\n.e\n", 2, {}, false},
        {".i 2\n.o 1\n11 1\n\x1a", 2, {"11 1"}, false},
    };
    for (const row& r : rows) {
        text_stream in(r.text);
        kitbench_input input;
        std::string error, notes;
        ASSERT_TRUE(kitbench_read(in.file, "t.pla", input, error, notes)) << r.text << ": " << error;
        EXPECT_EQ(input.desc.inputs, r.inputs);
        EXPECT_EQ(input.desc.outputs, 1);
        EXPECT_EQ(rows_of(input.desc, *input.pla->F), r.f) << r.text;
        EXPECT_EQ(!notes.empty(), r.split_note) << r.text;
    }
}

TEST(KitbenchRead, FilesItRefuses) {
    struct row {
        std::string text, error;
    };
    const row rows[] = {
        {"", "t.pla:1: no .i and .o lines"},
        {".i 3\n.o 2\n", "t.pla:2: .o 2: only one-output files are taken"},
        {".o 1\n", "t.pla:1: .o before .i"},
        {".i x\n", "t.pla:1: .i needs a count of inputs"},
        {".i -3\n", "t.pla:1: .i needs a count of inputs"},
        {".i 2\n.o 1\n.i 2\n", "t.pla:3: .i after the cube description"},
        {".mv 3 1 2\n", "t.pla:1: .mv: only binary inputs are taken"},
        {".i 2\n.o 1\n.type fx\n", "t.pla:3: unknown .type fx"},
        {"01 1\n", "t.pla:1: a cube row before .i and .o"},
        {".i 3\n.o 1\n011 1\n0x1 1\n", "t.pla:4: 'x' is no row character"},
        {".i 3\n.o 1\n01", "t.pla:3: the file ends inside a row"},
        {".i 3\n.o 1\n.p x\n", "t.pla:3: .p needs a count of rows"},
    };
    for (const row& r : rows) {
        text_stream in(r.text);
        kitbench_input input;
        std::string error, notes;
        EXPECT_FALSE(kitbench_read(in.file, "t.pla", input, error, notes)) << r.text;
        EXPECT_EQ(error, r.error) << r.text;
    }
}

class KitbenchRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test name keep test programs that run at the same time out of
        // each other's directory.
        dir = std::filesystem::temp_directory_path() /
              ("kitbench_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs the tool on a file of the given text; out and err take its streams.
    int run(const std::vector<std::string>& args, const std::string& text, std::string& out, std::string& err) {
        const std::string file = (dir / "in.pla").string();
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before the tool opens it.
        std::ofstream(file) << text;
        std::vector<std::string> argv_text{"kitbench"};
        for (const std::string& a : args) argv_text.push_back(a == "FILE" ? file : a);
        // The pointers are taken only when argv_text is complete: a later push_back could move the
        // strings and leave them dangling. No null ends the list, so the tool must go by argc.
        std::vector<char*> argv;
        for (std::string& a : argv_text) argv.push_back(a.data());
        std::FILE* o = std::tmpfile();
        std::FILE* e = std::tmpfile();
        const int rc = kitbench_main(static_cast<int>(argv.size()), argv.data(), o, e);
        out = slurp(o);
        err = slurp(e);
        return rc;
    }

    // Reads a stream from its start and closes it, which also deletes a file made by tmpfile, so a
    // stream can be read only once.
    static std::string slurp(std::FILE* f) {
        std::rewind(f);
        std::string s;
        for (int c = std::getc(f); c != EOF; c = std::getc(f)) s += static_cast<char>(c);
        std::fclose(f);
        return s;
    }

    std::filesystem::path dir;
};

TEST_F(KitbenchRun, WritesTheComplementAsAPlaFile) {
    std::string out, err;
    ASSERT_EQ(run({"complement", "FILE"}, ".i 3\n.o 1\n.p 1\n01- 1\n.e\n", out, err), 0) << err;
    // "01-" holds where x0 is 0 and x1 is 1, so its complement is x0 = 1 or x1 = 0: the two
    // overlapping cubes "1--" and "-0-".
    EXPECT_EQ(out, ".i 3\n.o 1\n.p 2\n1-- 1\n-0- 1\n.e\n");
    EXPECT_NE(err.find("3 inputs, 1 cubes in, 2 cubes out"), std::string::npos) << err;
    // Time and peak differ from run to run, so only the fixed words between them are looked for.
    EXPECT_NE(err.find(" s, peak "), std::string::npos) << err;
}

TEST_F(KitbenchRun, ItsOutputReadsBackAsTheComplement) {
    // x0 x1 + x2 x3' + x0' x4: the written complement, read back through
    // the tool's own reading, holds exactly the points the cover misses.
    std::string out, err;
    ASSERT_EQ(run({"complement", "FILE"}, ".i 5\n.o 1\n11--- 1\n--10- 1\n0---1 1\n.e\n", out, err), 0) << err;
    text_stream back(out);
    kitbench_input input;
    std::string error, notes;
    ASSERT_TRUE(kitbench_read(back.file, "out", input, error, notes)) << error;
    const cover& r = *input.pla->F;
    for (int m = 0; m < 32; ++m) {
        const auto bit = [m](int k) { return (m >> k) & 1; };
        const bool on = (bit(0) && bit(1)) || (bit(2) && !bit(3)) || (!bit(0) && bit(4));
        int holding = 0;
        for (int i = 0; i < r.count; ++i) {
            bool inside = true;
            // A variable's two bits say which values the cube admits, 1 for a 0, 2 for a 1 and 3
            // for both. A point lies inside when the bit for its value is set in each of the five
            // variables.
            for (int k = 0; k < 5; ++k) inside = inside && (cube_var(cover_cube(r, i), k) & (bit(k) ? 2 : 1));
            holding += inside;
        }
        // Cubes may overlap, so a point the cover misses needs at least one cube, and a point it
        // holds needs none. For m = 3, x0 and x1 are both 1, the cover holds the point, and
        // holding must be 0.
        EXPECT_EQ(holding > 0, !on) << m;
    }
}

TEST_F(KitbenchRun, CommandLinesAndFilesItRefuses) {
    struct row {
        std::vector<std::string> args;
        std::string text;
        int rc;
        std::string err;
    };
    // Code 2 stands for a wrong command line and 1 for a file that cannot be taken. The 70000
    // inputs are refused by the kit itself, whose fatal message reaches err through the tool's own
    // call-back.
    const row rows[] = {
        {{}, "", 2, "usage: kitbench complement FILE"},
        {{"complement"}, "", 2, "usage"},
        {{"expand", "FILE"}, "", 2, "usage"},
        {{"complement", "FILE", "more"}, "", 2, "usage"},
        {{"complement", "/nonexistent/x.pla"}, "", 1, "cannot open /nonexistent/x.pla"},
        {{"complement", "FILE"}, ".i 2\n.o 3\n", 1, ".o 3: only one-output files are taken"},
        {{"complement", "FILE"}, ".i 70000\n.o 1\n", 1, "kit fatal 11400"},
    };
    for (const row& r : rows) {
        std::string out, err;
        EXPECT_EQ(run(r.args, r.text, out, err), r.rc) << r.err;
        EXPECT_NE(err.find(r.err), std::string::npos) << err;
        EXPECT_EQ(out, "");
    }
}

} // namespace
