/*
 * Checks the command line parser through the options it leaves behind: the recorded faults, the
 * file names, the flags and the polarity mode. The parse helper resets the shared options and runs
 * the parser on a fresh word list, so each table row starts from the same state and assertions
 * must read the options before the next parse. The last tests call the file name and option word
 * helpers directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condense/args.h"

namespace {

// The words are taken by value because argv needs writable character pointers; they point into
// this copy, which lives until the parser returns.
void parse(std::vector<std::string> words) {
    run_opts_reset();
    std::vector<char*> argv;
    static std::string prog = "condense";
    argv.push_back(prog.data());
    for (std::string& w : words) argv.push_back(w.data());
    parse_args(static_cast<int>(argv.size()), argv.data(), "CONDENSE");
}

// Keeps the order in which the faults were recorded, so the comparison in the fault table checks
// order and repeats as well as the numbers.
std::vector<int> numbers() {
    std::vector<int> n;
    for (const arg_entry& e : run_opts().errors) n.push_back(e.number);
    return n;
}

TEST(CondenseArgs, FaultTable) {
    // The file clashes are found without regard to case and against default names too: -log
    // kavrin2.pla collides with the default output KAVRIN2.PLA. In the last row -a is a valid
    // option, so the seven faults begin with -b. For -p, a missing word, a non-number, 0 and 1 all
    // give 108.
    struct row {
        std::vector<std::string> words;
        std::vector<int> entries;
        const char* first_text;
    } rows[] = {
        {{}, {114}, "0"},
        {{"tre"}, {114}, "1"},
        {{"-x", "pla"}, {115, 117}, "-x"},
        {{"tre", "pla", "-bogus"}, {116}, "-bogus"},
        {{"tri", "plb"}, {117, 118}, "tri"},
        {{"tre", "pla", "-p", "x"}, {108}, "x"},
        {{"tre", "pla", "-p"}, {108}, ""},
        {{"tre", "pla", "-p", "1"}, {108}, "1"},
        {{"tre", "pla", "-p", "0"}, {108}, "0"},
        {{"tre", "pla", "-xor", "-typef"}, {119}, ""},
        {{"tre", "pla", "-log", "kavrin2.pla"}, {103}, "kavrin2.pla"},
        {{"tre", "pla", "-pla", "kavrin2.tre"}, {105}, "kavrin2.tre"},
        {{"tre", "pla", "-tre", "kavrin2.pla"}, {104}, "kavrin2.pla"},
        {{"pla", "tre", "-auxi", "KAVRIN2.PLA"}, {106}, "KAVRIN2.PLA"},
        {{"tre", "pla", "-auxo", "kavrin2.pla"}, {107}, "kavrin2.pla"},
        {{"tre", "pla", "-auxo"}, {107}, "KAVRIN2.TRE"}, // the aux output would replace the input
        {{"pla", "tre", "-auxi", "kavrin2.tre"}, {106}, "kavrin2.tre"}, // the aux input is the output
        {{"tre", "pla", "-a", "-b", "-c", "-e", "-f", "-g", "-h", "-i"}, {116, 116, 116, 116, 116, 116, 116}, "-b"},
    };
    for (const row& r : rows) {
        parse(r.words);
        EXPECT_EQ(numbers(), r.entries) << testing::PrintToString(r.words);
        // The guard keeps a row that unexpectedly records no fault from indexing an empty list;
        // the comparison above has already failed it.
        if (!run_opts().errors.empty()) EXPECT_EQ(run_opts().errors[0].text, r.first_text);
    }
}

// Help leaves a single entry wherever it stands: the missing or misplaced kind words around it add
// no fault of their own.
TEST(CondenseArgs, HelpEndsParsing) {
    for (auto words : {std::vector<std::string>{"tre", "pla", "-help"}, {"-?", "tre"}, {"-HELP"}}) {
        parse(words);
        // Must be an ASSERT, since the next line reads the first entry.
        ASSERT_EQ(run_opts().errors.size(), 1u);
        EXPECT_EQ(run_opts().errors[0].kind, 21);
    }
}

// An extension is added only when the name part has none, so the dot in d.x/name does not count,
// and a name ending in a separator receives the default file name. Of two -log options the first
// is kept, and a log name that clashes with the output falls back to CONDENSE.log.
TEST(CondenseArgs, FileNames) {
    struct row {
        std::vector<std::string> words;
        const char *input, *output, *log;
    } rows[] = {
        {{"tre", "pla"}, "KAVRIN2.TRE", "KAVRIN2.PLA", ""},
        {{"tre", "pla", "-pla", "out"}, "KAVRIN2.TRE", "out.PLA", ""},
        {{"tre", "pla", "-pla", "out.x"}, "KAVRIN2.TRE", "out.x", ""},
        {{"tre", "pla", "-pla", "dir\\"}, "KAVRIN2.TRE", "dir\\KAVRIN2.PLA", ""},
        {{"tre", "pla", "-pla", "d.x/name"}, "KAVRIN2.TRE", "d.x/name.PLA", ""},
        {{"tre", "pla", "-pla"}, "KAVRIN2.TRE", "KAVRIN2.PLA", ""},
        {{"pla", "tre", "-pla", "In", "-tre", "Out"}, "In.PLA", "Out.TRE", ""},
        {{"tre", "pla", "-log", "a", "-log", "b"}, "KAVRIN2.TRE", "KAVRIN2.PLA", "a.log"},
        {{"tre", "pla", "-log"}, "KAVRIN2.TRE", "KAVRIN2.PLA", "CONDENSE.log"},
        {{"tre", "pla", "-log", "kavrin2.pla"}, "KAVRIN2.TRE", "KAVRIN2.PLA", "CONDENSE.log"},
        {{"TRE", "PLA", "-TRE", "MyDesign"}, "MyDesign.TRE", "KAVRIN2.PLA", ""},
    };
    for (const row& r : rows) {
        parse(r.words);
        const run_options& o = run_opts();
        EXPECT_EQ(o.input, r.input) << testing::PrintToString(r.words);
        EXPECT_EQ(o.output, r.output) << testing::PrintToString(r.words);
        EXPECT_EQ(o.log, r.log) << testing::PrintToString(r.words);
    }
}

TEST(CondenseArgs, AuxDefaultsAndKinds) {
    // The word after -auxi is itself an option, so it is not taken as the file name and the
    // default applies.
    parse({"pla", "tre", "-auxi", "-min"});
    EXPECT_EQ(run_opts().aux_input, "KAVRIN2.aux");
    EXPECT_EQ(run_opts().input_kind, kind_pla);
    EXPECT_EQ(run_opts().output_kind, kind_tre);
    parse({"tre", "pla", "-auxo", "keep"});
    EXPECT_EQ(run_opts().aux_output, "keep.TRE");
    EXPECT_TRUE(run_opts().errors.empty());
}

// The polarity options have a fixed precedence, not one by position: -ao wins over a later -al,
// while -ah wins over an earlier -a. -min alone turns on the XOR split and -a, which gives mode 4.
TEST(CondenseArgs, FlagsAndPolarity) {
    parse({"tre", "pla", "-min"});
    EXPECT_TRUE(run_opts().xor_split);
    EXPECT_TRUE(run_opts().a);
    EXPECT_EQ(polarity_mode(), 4);
    struct row {
        std::vector<std::string> words;
        int mode;
    } rows[] = {
        {{"tre", "pla"}, 0},
        {{"tre", "pla", "-al"}, 1},
        {{"tre", "pla", "-ah"}, 2},
        {{"tre", "pla", "-ao", "-al"}, 3},
        {{"tre", "pla", "-a", "-ah"}, 2},
    };
    for (const row& r : rows) {
        parse(r.words);
        EXPECT_EQ(polarity_mode(), r.mode);
    }
    // A repeated -p keeps the first value and is not a fault.
    parse({"tre", "pla", "-p", "12", "-p", "3"});
    EXPECT_EQ(run_opts().p, 12);
    EXPECT_TRUE(run_opts().processing);
    EXPECT_TRUE(run_opts().errors.empty());
}

TEST(CondenseArgs, MakeFileNameAndExtPos) {
    const std::string empty, plain = "x", dotted = "x.y", dir = "d/";
    EXPECT_EQ(make_file_name(nullptr, "B", ".E"), "B.E");
    EXPECT_EQ(make_file_name(&empty, "B", ".E"), "B.E");
    EXPECT_EQ(make_file_name(&plain, "B", ".E"), "x.E");
    EXPECT_EQ(make_file_name(&dotted, "B", ".E"), "x.y");
    EXPECT_EQ(make_file_name(&dir, "B", ".E"), "d/B.E");
    std::string n = "abc";
    // The answer is the index of the last dot. A name without one gets a dot appended, so the
    // string passed in changes: "abc" becomes "abc." with index 3.
    EXPECT_EQ(ext_pos(n), 3u);
    EXPECT_EQ(n, "abc.");
    n = "a.b.c";
    EXPECT_EQ(ext_pos(n), 3u);
}

TEST(CondenseArgs, KindWordsAndOptionsBlindToCase) {
    EXPECT_EQ(arg_kind("TRE"), arg_tre);
    EXPECT_EQ(arg_kind("-LOG"), arg_log);
    // A shortened option is not accepted as -log.
    EXPECT_EQ(arg_kind("-l"), arg_other);
    EXPECT_EQ(arg_kind("-1EQN"), arg_1eqn);
}

} // namespace
