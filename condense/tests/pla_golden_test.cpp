// condense tre pla run as a subprocess on small designs: the PLA files and
// the parse-tree copies it writes, compared byte for byte with files
// written by hand from the formats, and the refusals of design loading.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A missing file gives an empty string. The refusal tests rely on this when they compare the PLA
// text with "" to show that no output was produced.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Holds everything a test needs after the scratch directory is gone: the texts are read into
// memory, and the check for work files is made before the directory is removed.
struct run_result {
    int code = -1;
    std::string out;
    std::string pla;
    std::string aux;
    bool work_files_left = false;
};

// Runs condense tre pla on a parse-tree text in a scratch directory.
run_result run_tre_pla(const std::string& tree, const std::string& options) {
    // The name depends on the process id alone, so calls within one process share the directory
    // and must follow one another. Clearing it first keeps files of an earlier, interrupted test
    // out of the result.
    const fs::path work = fs::temp_directory_path() / ("kv-tre-pla-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    std::ofstream(work / "KAVRIN2.TRE", std::ios::binary) << tree;
    // The aux copy is requested on each run, so r.aux is filled without the caller asking. The
    // caller's options come last on the command line, unquoted, and may hold several words.
    const std::string cmd = "cd '" + work.string() + "' && KAVRIN='" + SAMPLE_DIR + "' '" + CONDENSE_EXE +
                            "' tre pla -auxo saved.aux " + options + " >out.txt 2>&1 </dev/null";
    const int status = std::system(cmd.c_str());
    run_result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read(work / "out.txt");
    r.pla = read(work / "KAVRIN2.PLA");
    r.aux = read(work / "saved.aux");
    r.work_files_left = fs::exists(work / "TEMP.TRE") || fs::exists(work / "TEMP.PLA");
    fs::remove_all(work);
    return r;
}

const fs::path data = fs::path(DESIGNS_DIR);

// Two rows run the same design with different options and share one aux file: the options change
// the PLA text but not the copy of the parse tree.
TEST(TreToPla, DesignsAsWrittenByHand) {
    struct row {
        const char* design;
        const char* options;
        const char* golden_pla;
        const char* golden_aux;
    } rows[] = {
        {"demo.TRE", "", "demo.PLA", "demo-aux.TRE"},
        {"forms.TRE", "", "forms.PLA", "forms-aux.TRE"},
        {"demo.TRE", "-mo", "demo-mo.PLA", "demo-aux.TRE"},
        // Every group of type f, rows with '|' before the outputs.
        {"forms.TRE", "-typef -debug", "forms-typef.PLA", "forms-aux.TRE"},
    };
    for (const row& r : rows) {
        const run_result res = run_tre_pla(read(data / r.design), r.options);
        EXPECT_EQ(res.code, 0) << r.design << " " << r.options << "\n" << res.out;
        EXPECT_EQ(res.pla, read(data / r.golden_pla)) << r.design << " " << r.options;
        EXPECT_EQ(res.aux, read(data / r.golden_aux)) << r.design << " " << r.options;
        EXPECT_FALSE(res.work_files_left);
    }
}

// The demo design with its header line and one equation replaced.
std::string demo_with(const std::string& header, const std::string& extra_equation) {
    std::string t = read(data / "demo.TRE");
    // The text up to the first newline is replaced and the newline itself is kept, so header must
    // not end in one.
    t = header + t.substr(t.find('\n'));
    // The new records go directly before the end record, after the equations already in the
    // design. With an empty extra_equation only the header changes. A design without "-5  -5"
    // would make the second substr throw.
    const std::size_t end = t.find("-5  -5");
    return t.substr(0, end) + extra_equation + t.substr(end);
}

TEST(TreToPla, LongLabelsWrapAndFillFurtherPinLines) {
    // Exactly twenty pin records must follow the device record: eight named inputs on 1 to 8, then
    // 73 on 9, 75 on 10, eight more 73 on 11 to 18, Y on 19 and 74 on 20. The expected labels
    // GND:10, Y.X:19 and VCC:20 depend on these positions.
    std::string t = "WIDE     NNNNNX\n1 223\n1  85\n1  86\n1  87\n1  88\n1  89\n1  90\n-2  -2\n"
                    "1  60\n2  1  WIDE\n2  201  20\n";
    for (int i = 1; i <= 8; ++i) t += "2  1  LONGINPUTNAME0" + std::to_string(i) + "\n";
    t += "2  73\n2  75\n";
    for (int i = 11; i <= 18; ++i) t += "2  73\n";
    t += "2  1  Y\n3  24\n2  74\n-3  -3\n3  65\n3  24\n4  1  Y\n";
    // Builds a chain nested to one side: pass 1 writes "4  17" and its operand at level 5, pass 7
    // writes "10  17" and its operand at level 11. The eighth name, also at level 11, is the
    // second operand of the last 17. The result is a single row of eight ones.
    for (int i = 1; i <= 7; ++i) t += std::to_string(3 + i) + "  17\n" + std::to_string(4 + i) + "  1  LONGINPUTNAME0" +
                                      std::to_string(i) + "\n";
    t += "11  1  LONGINPUTNAME08\n-5  -5\n-9  -9\n";
    const run_result res = run_tre_pla(t, "");
    EXPECT_EQ(res.code, 0) << res.out;
    // Each pin line starts with its own count of labels, and 3 + 3 + 5 covers the eleven used
    // pins; unused ones are left out. The first line is 65 characters long with its final blank,
    // and a fourth label of 18 would make it 83. The .ilb line breaks likewise at 68 characters,
    // where one more name would give 84.
    EXPECT_EQ(res.pla, "#DVQ FILENAME WIDE\n"
                       "#DVQ TITLE WIDE\n"
                       "#DVQ DEVICE KVL18V8\n"
                       "#DVQ JED_FILE KAVRIN2\n"
                       "#DVQ PIN 3 LONGINPUTNAME01:1 LONGINPUTNAME02:2 LONGINPUTNAME03:3 \n"
                       "#DVQ PIN 3 LONGINPUTNAME04:4 LONGINPUTNAME05:5 LONGINPUTNAME06:6 \n"
                       "#DVQ PIN 5 LONGINPUTNAME07:7 LONGINPUTNAME08:8 GND:10 Y.X:19 VCC:20 \n"
                       ".type f\n.i 8\n.o 1\n"
                       ".ilb LONGINPUTNAME01 LONGINPUTNAME02 LONGINPUTNAME03 LONGINPUTNAME04\n"
                       "     LONGINPUTNAME05 LONGINPUTNAME06 LONGINPUTNAME07 LONGINPUTNAME08\n"
                       ".ob  Y.X\n.phase 1\n#.p 1\n11111111 1\n.e\n#DVQ ENDGRP 0\n");
}

// The header rows differ from the accepted "NNNNNX" in one letter: an X in fourth place gives
// 10001, an x in fifth place gives 10002. The first two rows show that the word "error" is
// recognised in either case.
TEST(TreToPla, LoadingRefusals) {
    struct row {
        std::string tree;
        const char* message; // the start of the message line
    } rows[] = {
        {"error in design\n", "|> FATAL 1401"},
        {"Error\n", "|> FATAL 1401"},
        {demo_with("DEMO  NNNXNX", ""), "|> FATAL 10001"},
        {demo_with("DEMO  NNNNxX", ""), "|> FATAL 10002"},
        // A and A.D stand in one slot.
        {demo_with("DEMO  NNNNNX", "3  24\n4  611\n5  1  Y2\n4  1  A\n"), "|> FATAL 820  Y2.D "},
        // The file ends before its end record.
        {read(data / "demo.TRE").substr(0, read(data / "demo.TRE").find("-5  -5")), "|> FATAL 1101"},
    };
    for (const row& r : rows) {
        const run_result res = run_tre_pla(r.tree, "");
        EXPECT_EQ(res.code, 1) << r.message;
        // The newline in front requires the message to begin a line, so a number quoted in the
        // middle of other text does not count as a match.
        EXPECT_NE(res.out.find(std::string("\n") + r.message), std::string::npos) << res.out;
        EXPECT_EQ(res.pla, "") << r.message;
        EXPECT_FALSE(res.work_files_left) << r.message;
    }
}

// The added equation has the target /Y2 and the value A. It must not open a second group: the one
// group keeps a single output, becomes type fr and takes A as a third input after C and D.
TEST(TreToPla, BothFormsOfOneTargetStayAndNcIsNotRegistered) {
    // /Y2 joins Y2 as its inverted form; an equation for NC is dropped.
    const run_result res =
        run_tre_pla(demo_with("DEMO  NNNNNX", "3  24\n4  18\n5  1  Y2\n4  1  A\n3  24\n4  1  NC\n4  1  B\n"), "");
    EXPECT_EQ(res.code, 0) << res.out;
    EXPECT_NE(res.pla.find(".type fr\n.i 3\n.o 1\n.ilb C D A\n.ob  Y2.X\n"), std::string::npos) << res.pla;
    EXPECT_EQ(res.pla.find("NC"), std::string::npos);
}

TEST(TreToPla, SectionTooLargeEndsAtOnceWithoutWorkFiles) {
    std::string t = read(data / "demo.TRE");
    std::string group = "2 512\n3 1  BIG\n";
    // With the group's opening record, its name and the closing -200 record this makes 8203 extra
    // records, enough to pass the limit on one section.
    for (int i = 0; i < 8200; ++i) group += "3 1  M" + std::to_string(i) + "\n";
    group += "-200 -200\n";
    // "-3  -3\n" is seven characters long, so the group goes in directly after that record, at the
    // start of the next section.
    t.insert(t.find("-3  -3\n") + 7, group);
    const run_result res = run_tre_pla(t, "");
    EXPECT_EQ(res.code, 1);
    EXPECT_NE(res.out.find(" %% TREEFILE TOO LARGE: RUN WITH -1EQN OPTION %%\n %% PROGRAM ABNORMALLY TERMINATED\n"),
              std::string::npos)
        << res.out;
    // This end bypasses the normal closing: the exit code is 1, but the "File Processing
    // Terminated" line must not appear. Removal of the work files therefore cannot depend on the
    // summary being reached.
    EXPECT_EQ(res.out.find("File Processing"), std::string::npos); // no summary
    EXPECT_FALSE(res.work_files_left);
    EXPECT_EQ(res.pla, "");
}

TEST(TreToPla, UnknownDeviceIsRefused) {
    std::string t = read(data / "demo.TRE");
    // The replaced text is exactly ten characters, so only the device number changes and the pin
    // count of 20 still fits the records that follow.
    t.replace(t.find("2  201  20"), 10, "2  299  20");
    const run_result res = run_tre_pla(t, "");
    EXPECT_EQ(res.code, 1);
    EXPECT_NE(res.out.find("|> FATAL 1795"), std::string::npos) << res.out;
}

} // namespace

namespace {

// pla tre on the PLA that tre pla wrote, in one scratch directory.
struct back_result {
    int code = -1;
    std::string tree;
    std::string out;
    bool head_file_left = false;
};

// The two runs share one directory, and the second finds the PLA file under the default name the
// first wrote. The result goes to OUT.TRE so that the input tree is not overwritten. The first
// run's status is not kept; if it fails, that shows in the second run's result.
back_result round_trip(const std::string& design, const std::string& back_options) {
    const fs::path work = fs::temp_directory_path() / ("kv-back-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy_file(data / design, work / "KAVRIN2.TRE");
    const std::string env = "cd '" + work.string() + "' && KAVRIN='" + SAMPLE_DIR + "' '" + CONDENSE_EXE + "' ";
    std::system((env + "tre pla >/dev/null 2>&1 </dev/null").c_str());
    const int status = std::system((env + "pla tre -tre OUT " + back_options + " >out.txt 2>&1 </dev/null").c_str());
    back_result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.tree = read(work / "OUT.TRE");
    r.out = read(work / "out.txt");
    r.head_file_left = fs::exists(work / "TMPHEAD.TRE") || fs::exists(work / "TEMP.TRE");
    fs::remove_all(work);
    return r;
}

// The parts of the tree are checked by position: the head at the very start, the pins after the
// device record, the first equation right after "3  65", and the end records as the last 14
// characters, seven for each of the two lines.
TEST(PlaToTre, DefaultHeadAndDeferredHead) {
    const back_result plain = round_trip("demo.TRE", "");
    EXPECT_EQ(plain.code, 0) << plain.out;
    // The default head: the input's base name, five blanks, no step pending.
    EXPECT_EQ(plain.tree.rfind("KAVRIN2     NNNNNN\n1 223\n1  85\n", 0), 0u) << plain.tree;
    EXPECT_NE(plain.tree.find("1  60\n2  1  DEMO\n2  201  20\n2  1  A\n"), std::string::npos);
    EXPECT_NE(plain.tree.find("-3  -3\n3  65\n3  24\n4  1  Y2\n"), std::string::npos);
    EXPECT_EQ(plain.tree.substr(plain.tree.size() - 14), "-5  -5\n-9  -9\n");

    // With -p the head is written last and put in front: the same tree.
    const back_result deferred = round_trip("demo.TRE", "-p 4");
    EXPECT_EQ(deferred.code, 2) << deferred.out; // 1810: no splitting on a KVL device
    EXPECT_NE(deferred.out.find("|> WARNING 1810"), std::string::npos);
    // Comparing with the plain run proves that writing the head last changes neither its text nor
    // its place. The warning affects only the exit code.
    EXPECT_EQ(deferred.tree, plain.tree);
    EXPECT_FALSE(deferred.head_file_left);
}

// The first run is told to read forms.TRE, so its PLA file has the default name but no default
// tree exists. The second run finds that PLA file by itself and gets the aux file by option.
TEST(PlaToTre, TheAuxHeadComesFromTheAuxTree) {
    const fs::path work = fs::temp_directory_path() / ("kv-aux-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy_file(data / "forms.TRE", work / "forms.TRE");
    const std::string env = "cd '" + work.string() + "' && KAVRIN='" + SAMPLE_DIR + "' '" + CONDENSE_EXE + "' ";
    std::system((env + "tre pla -tre forms -auxo saved.aux >/dev/null 2>&1 </dev/null").c_str());
    // No KAVRIN2.TRE stands beside it: the head can only come from the aux tree.
    const int status = std::system((env + "pla tre -auxi saved.aux >out.txt 2>&1 </dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read(work / "out.txt");
    const std::string tree = read(work / "KAVRIN2.TRE");
    EXPECT_EQ(tree.rfind("FORMS        NNNNNN\n1 223\n1 85\n", 0), 0u) << tree;
    // The BUS group and its two members must come through the trip to PLA and back, with the
    // closing -200 record.
    EXPECT_NE(tree.find("2  512\n3  1  BUS\n3  1  Y3\n3  1  Y4\n-200  -200\n"), std::string::npos) << tree;
    fs::remove_all(work);
}

// A single directive with no group at all must end in the fatal message, and no tree file may be
// left that could pass for a result.
TEST(PlaToTre, NoGroupsIsFatal810) {
    const fs::path work = fs::temp_directory_path() / ("kv-810-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    std::ofstream(work / "KAVRIN2.PLA") << "#DVQ FILENAME X\n";
    const std::string cmd = "cd '" + work.string() + "' && KAVRIN='" + SAMPLE_DIR + "' '" + CONDENSE_EXE +
                            "' pla tre >out.txt 2>&1 </dev/null";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(read(work / "out.txt").find("|> FATAL 810"), std::string::npos) << read(work / "out.txt");
    EXPECT_FALSE(fs::exists(work / "KAVRIN2.TRE"));
    fs::remove_all(work);
}

} // namespace

#include <cstdio>
#include <vector>

#include "condense/tree_writer.h"
#include "ptree/ptree.h"

namespace {

// Nodes that only the test owns: texts and children live in the vectors.
ptre_node node_of(int token, const char* text, std::vector<ptre_node>* children = nullptr) {
    // The node borrows its text and its child array, and these tests never free it through the
    // tree functions. The children vector must outlive the node and must not grow afterwards,
    // since n.children points at its storage. The const_cast only fits the literal to the field's
    // type.
    ptre_node n = ptre_fresh_node();
    n.token = static_cast<std::int16_t>(token);
    n.text = const_cast<char*>(text);
    if (children) {
        n.child_count = static_cast<std::int16_t>(children->size());
        n.children = children->data();
    }
    return n;
}

// The writer remembers the last state between nodes, so the reset makes each call start from the
// same point and keeps the order of calls in a test irrelevant. The nodes of one call do share
// that memory, which is what the state records are checked by.
std::string written(const std::vector<const ptre_node*>& nodes) {
    std::FILE* f = std::tmpfile();
    tre_writer_reset();
    for (const ptre_node* n : nodes) tre_put_node(f, n, 3);
    std::string s;
    std::rewind(f);
    // The character is held in an int because a char could not tell EOF from a real byte.
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    std::fclose(f);
    return s;
}

TEST(TreeWriter, IndexTextsAndStateRecords) {
    // Index children in the name's text: a number as it stands, the radix
    // tokens as a decimal number; a name with another single child keeps
    // its child as a record and writes no text.
    std::vector<ptre_node> i4{node_of(4, "7")}, i602{node_of(602, "101")}, i603{node_of(603, "17")},
        i604{node_of(604, "1f")}, i605{node_of(605, "12")}, inv{node_of(1, "B")};
    // These vectors point into the ones above, and the sides vectors below copy nodes without
    // copying their children. All of them have to stay alive until written() returns.
    std::vector<ptre_node> q4{node_of(1, "Q", &i4)}, q602{node_of(1, "Q", &i602)}, q603{node_of(1, "Q", &i603)},
        q604{node_of(1, "Q", &i604)}, q605{node_of(1, "Q", &i605)}, other{node_of(1, "N", &inv)};
    std::vector<ptre_node> sides1{q4[0], q602[0]}, sides2{q603[0], q604[0]}, sides3{q605[0], other[0]};
    const ptre_node a1 = node_of(24, "on", &sides1), a2 = node_of(24, "off", &sides2), a3 = node_of(10, "on", &sides3);
    // The digits are read in the token's radix: 101 under 602 gives 5, 17 under 603 gives 15, 1f
    // under 604 gives 31, and 12 under 605 stays 12. The state starts as on, so the first node
    // writes no state record, the change to off writes 3 301 and the return to on writes 3 300.
    EXPECT_EQ(written({&a1, &a2, &a3}),
              "3  24\n4  1  Q[7]\n4  1  Q[5]\n"
              "3  301\n3  24\n4  1  Q[15]\n4  1  Q[31]\n"
              "3  300\n3  10\n4  1  Q[12]\n4  1\n5  1  B\n");
    // Two in state off after the start write one 3 301.
    const ptre_node b1 = node_of(24, "off", &sides1), b2 = node_of(24, "off", &sides2);
    EXPECT_EQ(written({&b1, &b2}), "3  301\n3  24\n4  1  Q[7]\n4  1  Q[5]\n3  24\n4  1  Q[15]\n4  1  Q[31]\n");
}

} // namespace
