// condense run as a subprocess: exit codes, banner, closing messages,
// summary lines, and no work file left behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

// Message texts of the test installation: each names its number, so the
// output shows exactly which messages a run wrote.
const char* test_messages =
    "101 HELP %d\n102 HELP-END\n103 W103 %s\n104 E104 %s\n105 E105 %s\n106 E106 %s\n107 E107 %s\n"
    "108 W108 %s\n109 F109\n111 F111\n114 E114 %s\n115 E115 %s\n116 E116 %s\n117 E117 %s\n118 E118 %s\n"
    "119 E119\n501 F501 %s\n502 F502 %s\n503 F503 %s\n504 F504 %s\n505 F505\n506 W506 %s\n"
    "801 I801 %s\n802 I802 %s\n803 I803 %s\n804 I804 %s\n810 F810 %s\n";

// Tests check this text as a prefix of the output. It contains no blank line of its own, so the
// first "\n\n" that body() finds lies at its closing newline or later, and the banner never gets
// into the compared part.
const char* banner = "KAVRIN4  CONDENSE   - MARKET RELEASE 1.5 (7-10-92)\n";

// A design of twenty unused pins on device 201 and no equations.
std::string empty_design() {
    // The device record "2 201  20" announces twenty pins, so the loop below must add exactly
    // twenty pin records. No record stands between "3 65" and "-5 -5", which is where a design's
    // equations would go.
    std::string t = "EMPTY     NNNNNX\n1 223\n1 85\n1 86\n1 87\n1 88\n1 89\n1 90\n-2 -2\n1 60\n2 1  EMPTY\n2 201  20\n";
    for (int i = 0; i < 20; ++i) t += "2 73\n";
    return t + "-3 -3\n3 65\n-5 -5\n-9 -9\n";
}

// The code stays -1 unless the shell exited normally, so a run ended by a signal cannot match an
// expected 0, 1 or 2.
struct run_result {
    int code = -1;
    std::string out;
};

// Each test gets its own tree under the temp directory: inst/dat acts as the installation that
// KAVRIN points to, and work is the current directory of the run. The captured output goes to
// root, not to work, so files() lists only what the test placed there and what condense left.
struct CondenseFrame : ::testing::Test {
    fs::path root, work;
    void SetUp() override {
        // The process id and the test name together keep tests apart when several run at once in
        // separate processes.
        root = fs::temp_directory_path() / ("kv-frame-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "inst" / "dat");
        fs::create_directories(root / "work");
        work = root / "work";
        write(root / "inst" / "dat" / "CONDENSE.MSG", test_messages);
        // The device table and databases come from the sample installation.
        for (const char* f : {"parse.msg", "KVLEXMIN.PDF", "VEXAPDF.PDF", "TVQPDF.PDF"}) {
            // copy_file throws on a missing source, so a sample installation without one of these
            // files is passed over here and the run has to do without it.
            const fs::path from = fs::path(SAMPLE_DAT) / f;
            if (fs::exists(from)) fs::copy_file(from, root / "inst" / "dat" / f);
        }
    }
    void TearDown() override { fs::remove_all(root); }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before any later run() can start condense on it.
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    // A file that cannot be opened reads as an empty string, so tests that care whether a file
    // exists also compare files().
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    run_result run(const std::string& args) {
        const fs::path out = root / "out.txt";
        // The paths are quoted but args is not, so the shell splits it into words. A word such as
        // "-?" is also a shell pattern; it reaches condense unchanged because no file in work
        // matches it. Standard error joins standard output, and /dev/null as input gives end of
        // file at once, so a prompt cannot hang the test.
        const std::string cmd = "cd '" + work.string() + "' && KAVRIN='" + (root / "inst").string() + "' '" +
                                CONDENSE_EXE + "' " + args + " >'" + out.string() + "' 2>&1 </dev/null";
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out)};
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        // Directory iteration has no fixed order, so the names are sorted before they are compared
        // with literal lists.
        for (const auto& e : fs::directory_iterator(work)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Everything after the banner, with the maximum-memory figure made neutral.
std::string body(const std::string& out) {
    // Without a blank line the whole text is kept, so a failed comparison shows everything the run
    // wrote. The memory figure changes between runs and is replaced by N, the form summary()
    // expects.
    const std::size_t start = out.find("\n\n");
    std::string rest = start == std::string::npos ? out : out.substr(start + 2);
    return std::regex_replace(rest, std::regex("allocated was: [0-9]+ bytes"), "allocated was: N bytes");
}

// Builds the closing lines as body() leaves them. For example, summary(false, "NULL", 1, 0) says
// "Processing Terminated", names the file NULL and counts one error and no warnings.
std::string summary(bool ok, const std::string& file, int errors, int warnings) {
    return "\n %%  MINIMIZE  %% Maximum memory allocated was: N bytes.\n\n %%  MINIMIZE  %% File " +
           std::string(ok ? "Processed Successfully" : "Processing Terminated") + ".  File: " + file +
           ".\n %%  MINIMIZE  %% ERROR count: " + std::to_string(errors) +
           "  WARNING count: " + std::to_string(warnings) + "\n";
}

// No input file is written, yet no missing-file message appears: the direction is refused before
// the input matters. The argument printed by HELP tells the refusals apart, and each row still
// counts one error.
TEST_F(CondenseFrame, RefusedDirections) {
    struct row {
        const char* args;
        const char* message;
    } rows[] = {
        {"tre tre", "F109\n"},
        {"pla pla", "HELP 10\n"},
        {"tre blif", "HELP 11\n"},
        {"pla blif", "HELP 11\n"},
        {"tre pla -auxi x", "HELP 12\n"},
        {"pla tre -auxo x", "HELP 13\n"},
        {"blif tre", "F111\n"},
    };
    for (const row& r : rows) {
        const run_result res = run(r.args);
        EXPECT_EQ(res.code, 1) << r.args;
        EXPECT_EQ(res.out.rfind(banner, 0), 0u) << r.args;
        EXPECT_EQ(body(res.out), std::string(r.message) + summary(false, "NULL", 1, 0)) << r.args;
        EXPECT_TRUE(files().empty()) << r.args;
    }
}

TEST_F(CondenseFrame, SuccessfulRunCopiesAndCleansUp) {
    write(work / "KAVRIN2.TRE", empty_design());
    const run_result res = run("-_ tre pla");
    EXPECT_EQ(res.code, 0);
    EXPECT_EQ(body(res.out), "I801 KAVRIN2.TRE\nI803 KAVRIN2.PLA\n" + summary(true, "KAVRIN2.TRE", 0, 0));
    // The vector stands in parentheses because the macro would otherwise split its braces at the
    // comma.
    EXPECT_EQ(files(), (std::vector<std::string>{"KAVRIN2.PLA", "KAVRIN2.TRE"}));
}

// The name is given without an extension, and the copy lands in keep.TRE. The old file must be
// overwritten, not kept or moved to another name, so the listing holds exactly three files.
TEST_F(CondenseFrame, AuxOutputReplacesAnExistingFile) {
    write(work / "KAVRIN2.TRE", empty_design());
    write(work / "keep.TRE", "old contents\n");
    const run_result res = run("tre pla -auxo keep");
    EXPECT_EQ(res.code, 0);
    EXPECT_NE(res.out.find("I804 keep.TRE\n"), std::string::npos);
    EXPECT_NE(read(work / "keep.TRE"), "old contents\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"KAVRIN2.PLA", "KAVRIN2.TRE", "keep.TRE"}));
}

TEST_F(CondenseFrame, MissingInputIsFatalAndLeavesNothing) {
    const run_result res = run("tre pla");
    EXPECT_EQ(res.code, 1);
    EXPECT_EQ(body(res.out), "F501 KAVRIN2.TRE\n" + summary(false, "NULL", 1, 0));
    EXPECT_TRUE(files().empty());
}

// The run succeeds and its summary says so, but a single warning is enough to turn the exit code
// from 0 into 2.
TEST_F(CondenseFrame, WarningsOnlyExitWithTwo) {
    write(work / "KAVRIN2.TRE", empty_design());
    const run_result res = run("tre pla -p x");
    EXPECT_EQ(res.code, 2);
    EXPECT_EQ(body(res.out), "W108 x\nI801 KAVRIN2.TRE\nI803 KAVRIN2.PLA\n" + summary(true, "KAVRIN2.TRE", 0, 1));
}

// The expected text is the entire body, so these runs must end without the summary lines. In the
// last row the unknown option is reported first, then E119, then the help.
TEST_F(CondenseFrame, CommandLineErrorsShowTheHelp) {
    struct row {
        const char* args;
        const char* shown;
    } rows[] = {
        {"", "E114 0\nHELP 0\nmore...HELP-END\n"},
        {"tre pla -help", "HELP 0\nmore...HELP-END\n"},
        {"-? tre", "HELP 0\nmore...HELP-END\n"},
        {"tre pla -xor -typef -zz", "E116 -zz\nE119\nHELP 0\nmore...HELP-END\n"},
    };
    for (const row& r : rows) {
        const run_result res = run(r.args);
        EXPECT_EQ(res.code, 1) << r.args;
        EXPECT_EQ(body(res.out), r.shown) << r.args;
        EXPECT_TRUE(files().empty()) << r.args;
    }
}

// Without a PLA file the run warns and writes the aux tree unchanged as its output, so the
// contents are compared byte for byte and the aux file itself must still be there.
TEST_F(CondenseFrame, MissingPlaHandsOnTheAuxTree) {
    write(work / "saved.aux", "DEMO     NNNNNN\n1 223\n");
    const run_result res = run("pla tre -auxi saved.aux");
    EXPECT_EQ(res.code, 2);
    EXPECT_EQ(read(work / "KAVRIN2.TRE"), "DEMO     NNNNNN\n1 223\n");
    EXPECT_NE(res.out.find("W506 KAVRIN2.PLA\n"), std::string::npos);
    EXPECT_EQ(files(), (std::vector<std::string>{"KAVRIN2.TRE", "saved.aux"}));
}

// With -log both output streams stay empty, and the banner, messages and summary all stand in
// run.log, in the same form body() handles for the console.
TEST_F(CondenseFrame, LogFileHoldsTheRun) {
    write(work / "KAVRIN2.TRE", empty_design());
    const run_result res = run("tre pla -log run");
    EXPECT_EQ(res.code, 0);
    EXPECT_EQ(res.out, "");
    const std::string log = read(work / "run.log");
    EXPECT_EQ(log.rfind(banner, 0), 0u);
    EXPECT_EQ(body(log), "I801 KAVRIN2.TRE\nI803 KAVRIN2.PLA\n" + summary(true, "KAVRIN2.TRE", 0, 0));
}

TEST_F(CondenseFrame, MissingMessageFileIsZ3) {
    fs::remove(root / "inst" / "dat" / "CONDENSE.MSG");
    write(work / "KAVRIN2.TRE", empty_design());
    const run_result res = run("tre pla");
    EXPECT_EQ(res.code, 1);
    EXPECT_EQ(body(res.out), "|> SYSTEM ERROR Z3  Cannot open the input message file CONDENSE.MSG.\n" +
                                 summary(false, "NULL", 1, 0));
    EXPECT_EQ(files(), (std::vector<std::string>{"KAVRIN2.TRE"}));
}

// The counts are the same as in WarningsOnlyExitWithTwo, 0 errors and 1 warning, yet the code must
// be 1 and no PLA may appear. The exit code therefore cannot be derived from the counts alone.
TEST_F(CondenseFrame, MessageMissingFromTheFileKeepsTheOutputsUntouched) {
    // 108 is absent: a system error that counts nothing must not pass for success.
    write(root / "inst" / "dat" / "CONDENSE.MSG", "101 HELP %d\n102 HELP-END\n801 I801 %s\n803 I803 %s\n");
    write(work / "KAVRIN2.TRE", empty_design());
    const run_result res = run("tre pla -p x");
    EXPECT_EQ(res.code, 1);
    EXPECT_EQ(body(res.out), "|> SYSTEM ERROR Z5  Input Message File Read Error. Message number is 108\n" +
                                 summary(false, "NULL", 0, 1));
    EXPECT_EQ(files(), (std::vector<std::string>{"KAVRIN2.TRE"}));
}

} // namespace
