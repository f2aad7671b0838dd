// condense on hostile inputs, run as a subprocess on the sample
// installation: designs that give no output column, covers larger than
// the heap's largest block, work files that are links to inputs, runs that
// split off more than 999 nodes, an added node on a device without nodes,
// endless and huge lines, folders as inputs, and very deep expressions.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct run_result {
    int code = -1;
    std::string out;
};

// The sample design's head: device 201 (KVL18V8, 20 pins, no nodes), the
// pins A B C D, GND on 10, Q0 on 17, Y1 inverted on 18, Y2 on 19, VCC on 20.
std::string design_head() {
    std::string t = "DEMO     NNNNNX\n1 223\n1  85\n1  86\n1  87\n1  88\n1  89\n1  90\n-2  -2\n1  60\n2  1  DEMO\n"
                    "2  201  20\n2  1  A\n2  1  B\n2  1  C\n2  1  D\n";
    for (int i = 5; i <= 9; ++i) t += "2  73\n";
    t += "2  75\n";
    for (int i = 11; i <= 16; ++i) t += "2  73\n";
    return t + "2  1  Q0\n3  10\n2  18\n3  1  Y1\n4  24\n2  1  Y2\n3  24\n2  74\n-3  -3\n";
}

std::string demo_design() {
    return design_head() +
           "3  65\n3  24\n4  1  Y1\n4  17\n5  1  A\n5  1  B\n3  24\n4  1  Y2\n4  16\n5  1  C\n5  18\n6  1  D\n"
           "-5  -5\n-9  -9\n";
}

struct CondenseDamage : ::testing::Test {
    fs::path root, work;
    void SetUp() override {
        root = fs::temp_directory_path() / ("kv-damage-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        work = root / "work";
        fs::create_directories(work);
    }
    void TearDown() override { fs::remove_all(root); }
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every run is bounded: a hang shows as exit code 124.
    run_result run(const std::string& args, int seconds = 60) {
        const fs::path out = root / "out.txt";
        const std::string cmd = "cd '" + work.string() + "' && KAVRIN='" + SAMPLE_DIR + "' timeout " +
                                std::to_string(seconds) + " '" + CONDENSE_EXE + "' " + args + " >'" + out.string() +
                                "' 2>&1 </dev/null";
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out)};
    }
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(work)) names.insert(e.path().filename().string());
        return names;
    }
    bool no_work_file() const {
        const std::set<std::string> f = files();
        return !f.count("TEMP.TRE") && !f.count("TEMP.PLA") && !f.count("TMPHEAD.TRE");
    }
};

bool has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// A PLA file for KVL18V8 with one group of the given rows over A and B.
std::string one_group_pla(int rows) {
    std::string t = "#DVQ FILENAME BIG\n#DVQ DEVICE KVL18V8\n#DVQ PIN 3 A:1 B:2 Y:19 \n.type f\n.i 2\n.o 1\n"
                    ".ilb A B\n.ob Y.X\n#.p " +
                    std::to_string(rows) + "\n";
    for (int i = 0; i < rows; ++i) t += i % 2 ? "10 1\n" : "01 1\n";
    return t + ".e\n#DVQ ENDGRP 0\n";
}

TEST_F(CondenseDamage, MultipleOutputsWithoutAnyColumnEndLikeAnEmptyDesign) {
    // No equations at all, and equations only for a pin of no signal: -mo
    // maps no output column either way.
    const std::string designs[] = {
        design_head() + "3  65\n-5  -5\n-9  -9\n",
        design_head() + "3  65\n3  24\n4  73\n4  1  A\n-5  -5\n-9  -9\n",
    };
    for (const std::string& d : designs) {
        write(work / "KAVRIN2.TRE", d);
        fs::remove(work / "KAVRIN2.PLA");
        const run_result r = run("tre pla -mo");
        EXPECT_EQ(r.code, 0) << r.out;
        // The naming line and no group, as without -mo.
        EXPECT_EQ(read(work / "KAVRIN2.PLA"), "#DVQ FILENAME DEMO\n");
        EXPECT_TRUE(no_work_file());
    }
}

TEST_F(CondenseDamage, CoverPastTheHeapsLargestBlockIsTheKitsFatalMessage) {
    // 5,121 rows over two inputs grow the cover past 8,191 cubes of 8
    // bytes; the cover stops at what the heap can hand out and the run
    // goes through.
    write(work / "KAVRIN2.PLA", one_group_pla(5121));
    run_result r = run("pla tre");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(has(r.out, "ZMALLOC"));
    EXPECT_TRUE(fs::exists(work / "KAVRIN2.TRE"));
    EXPECT_TRUE(no_work_file());

    // 8,191 rows cannot be held in one block: fatal 11400 with the kit's
    // text, the work files settled as after any fatal message.
    fs::remove(work / "KAVRIN2.TRE");
    write(work / "KAVRIN2.PLA", one_group_pla(8191));
    r = run("pla tre");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "FATAL 11400")) << r.out;
    EXPECT_TRUE(has(r.out, "largest block of 65524 bytes")) << r.out;
    EXPECT_FALSE(has(r.out, "ZMALLOC"));
    EXPECT_FALSE(fs::exists(work / "KAVRIN2.TRE"));
    EXPECT_TRUE(no_work_file());
}

TEST_F(CondenseDamage, WorkFileLinkedToAnInputNeverHarmsIt) {
    const std::string pla = read(fs::path(DESIGNS_DIR) / "demo.PLA");
    const std::string aux = read(fs::path(DESIGNS_DIR) / "demo-aux.TRE");
    struct row {
        const char* what;
        const char* args;
        const char* work_file;
        const char* input;
    } rows[] = {
        {"TEMP.TRE to the tree", "tre pla", "TEMP.TRE", "KAVRIN2.TRE"},
        {"TEMP.PLA to the tree", "tre pla", "TEMP.PLA", "KAVRIN2.TRE"},
        {"TEMP.PLA to the PLA", "pla tre", "TEMP.PLA", "KAVRIN2.PLA"},
        {"TEMP.TRE to the PLA", "pla tre", "TEMP.TRE", "KAVRIN2.PLA"},
        {"TEMP.TRE to the aux tree", "pla tre -auxi aux.TRE", "TEMP.TRE", "aux.TRE"},
        {"TMPHEAD.TRE to the aux tree", "pla tre -auxi aux.TRE -p 2", "TMPHEAD.TRE", "aux.TRE"},
    };
    for (const row& r : rows) {
        for (const bool hard : {false, true}) {
            SCOPED_TRACE(std::string(r.what) + (hard ? ", hard link" : ", symbolic link"));
            for (const auto& e : fs::directory_iterator(work)) fs::remove(e.path());
            write(work / "KAVRIN2.TRE", demo_design());
            write(work / "KAVRIN2.PLA", pla);
            write(work / "aux.TRE", aux);
            const std::string before = read(work / r.input);
            if (hard) fs::create_hard_link(work / r.input, work / r.work_file);
            else fs::create_symlink(r.input, work / r.work_file);
            const run_result res = run(r.args);
            EXPECT_EQ(res.code, 1) << res.out;
            EXPECT_TRUE(has(res.out, std::string("FATAL 502  Cannot create the work file ") + r.work_file)) << res.out;
            EXPECT_EQ(read(work / r.input), before);
            // Nothing was created: the link is where it was.
            EXPECT_TRUE(fs::exists(fs::symlink_status(work / r.work_file)));
        }
    }
}

TEST_F(CondenseDamage, WorkFileLinkedElsewhereIsReplacedNotWrittenThrough) {
    write(work / "KAVRIN2.TRE", demo_design());
    write(root / "elsewhere.txt", "keep me\n");
    fs::create_symlink(root / "elsewhere.txt", work / "TEMP.TRE");
    fs::create_hard_link(root / "elsewhere.txt", work / "TEMP.PLA");
    // A stale partial output that links elsewhere is replaced too.
    fs::create_symlink(root / "elsewhere.txt", work / "KAVRIN2.PLA.$$$");
    const run_result r = run("tre pla");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(read(root / "elsewhere.txt"), "keep me\n");
    EXPECT_TRUE(has(read(work / "KAVRIN2.PLA"), "#DVQ FILENAME DEMO\n"));
    EXPECT_TRUE(no_work_file());
    EXPECT_FALSE(fs::exists(fs::symlink_status(work / "KAVRIN2.PLA.$$$")));
}

// A PLA file for VEXA132 (44 pins): inputs I1 to I6 on pins 1 to 6 and
// outputs O7 to O44, each with 40 product terms; with -p 2 every output
// splits off 29 nodes (40 -> 21 -> 11 terms, the limit being 12).
std::string many_splits_pla() {
    std::string t = "#DVQ FILENAME SPLITS\n#DVQ DEVICE VEXA132\n";
    std::vector<std::string> labels;
    for (int p = 1; p <= 44; ++p) labels.push_back((p <= 6 ? "I" : "O") + std::to_string(p) + ":" + std::to_string(p));
    for (std::size_t i = 0; i < labels.size(); i += 8) {
        const std::size_t n = std::min<std::size_t>(8, labels.size() - i);
        t += "#DVQ PIN " + std::to_string(n);
        for (std::size_t k = i; k < i + n; ++k) t += " " + labels[k];
        t += " \n";
    }
    for (int out = 7; out <= 44; ++out) {
        t += ".type f\n.i 6\n.o 1\n.ilb I1 I2 I3 I4 I5 I6\n.ob O" + std::to_string(out) + ".X\n#.p 40\n";
        for (int m = 0; m < 40; ++m) {
            for (int b = 5; b >= 0; --b) t += (m >> b) & 1 ? '1' : '0';
            t += " 1\n";
        }
        t += ".e\n#DVQ ENDGRP 0\n";
    }
    return t;
}

TEST_F(CondenseDamage, MoreThan999GeneratedNodesKeepDistinctNames) {
    write(work / "KAVRIN2.PLA", many_splits_pla());
    const run_result r = run("pla tre -p 2");
    ASSERT_EQ(r.code, 0) << r.out.substr(0, 2000);
    // Every generated node is declared once, under a name of its own.
    const std::string tree = read(work / "KAVRIN2.TRE");
    const std::string decl = tree.substr(0, tree.find("\n3  65\n"));
    std::map<std::string, int> declared;
    const std::regex name_record(R"(2  1  +(_NODE[0-9A-F]+))");
    std::istringstream lines(decl);
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, m, name_record)) ++declared[m[1]];
    EXPECT_EQ(declared.size(), 38u * 29u);
    for (const auto& [name, count] : declared) EXPECT_EQ(count, 1) << name;
    EXPECT_EQ(declared.count("_NODE3E7"), 1u);
    EXPECT_EQ(declared.count("_NODE3E8"), 1u);
    EXPECT_EQ(declared.count("_NODE44D"), 1u); // the 1,102nd
}

TEST_F(CondenseDamage, AddedNodeOnADeviceWithoutNodesComesBack) {
    // KVL18V8 has no nodes; the design adds the node N1 = A & C.
    write(work / "KAVRIN2.TRE", design_head() + "-3  -3\n2  1  N1\n3  24\n-3  -3\n" +
                                    "3  65\n3  24\n4  1  N1\n4  17\n5  1  A\n5  1  C\n-5  -5\n-9  -9\n");
    run_result r = run("tre pla");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(has(read(work / "KAVRIN2.PLA"), "#DVQ NODE 1 N1.X:0 \n"));
    fs::remove(work / "KAVRIN2.TRE");
    r = run("pla tre");
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string tree = read(work / "KAVRIN2.TRE");
    // No added pins, then the added node, and its equation.
    EXPECT_TRUE(has(tree, "2  74\n-3  -3\n-3  -3\n2  1  N1\n3  24\n-3  -3\n3  65\n")) << tree;
    EXPECT_TRUE(has(tree, "3  24\n4  1  N1\n4  17\n5  1  A\n5  1  C\n")) << tree;
}

TEST_F(CondenseDamage, EndlessAndHugeLinesEndQuicklyWithTheReadersError) {
    std::ofstream(work / "huge.TRE", std::ios::binary) << std::string(16 << 20, 'A');
    fs::copy_file(work / "huge.TRE", work / "huge.PLA");
    fs::create_symlink("/dev/zero", work / "zero.TRE");
    fs::create_symlink("/dev/zero", work / "zero.PLA");
    write(work / "KAVRIN2.PLA", read(fs::path(DESIGNS_DIR) / "demo.PLA"));
    struct row {
        const char* args;
        const char* message;
    } rows[] = {
        {"tre pla -tre zero.TRE", "FATAL 1101"},
        {"tre pla -tre huge.TRE", "FATAL 1101"},
        {"pla tre -pla zero.PLA", "FATAL 1026"},
        {"pla tre -pla huge.PLA", "FATAL 1026"},
        {"pla tre -auxi zero.TRE", "FATAL 1101"},
    };
    for (const row& r : rows) {
        const run_result res = run(r.args, 30);
        EXPECT_EQ(res.code, 1) << r.args << "\n" << res.out;
        EXPECT_TRUE(has(res.out, r.message)) << r.args << "\n" << res.out;
        EXPECT_TRUE(no_work_file()) << r.args;
    }
}

TEST_F(CondenseDamage, EndlessInstallationFilesEndWithTheirMessages) {
    // Each data file in turn is an endless device; the run ends at once
    // with the message for that file.
    struct row {
        const char* file;
        const char* design;
        const char* message;
    } rows[] = {
        {"CONDENSE.MSG", "demo.TRE", "SYSTEM ERROR Z3  Cannot open the input message file CONDENSE.MSG."},
        {"parse.msg", "demo.TRE", "FATAL 1790"},
        {"VEXAPDF.PDF", "vexa116.TRE", "FATAL 1723"},
        {"KVLEXMIN.PDF", "kvl610.TRE", "FATAL 1703"},
        {"TVQPDF.PDF", "tvq168.TRE", "FATAL 1713"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        const fs::path inst = root / "inst";
        fs::remove_all(inst);
        fs::create_directories(inst / "dat");
        for (const auto& e : fs::directory_iterator(fs::path(SAMPLE_DIR) / "dat"))
            if (e.path().filename() != r.file) fs::copy_file(e.path(), inst / "dat" / e.path().filename());
        fs::create_symlink("/dev/zero", inst / "dat" / r.file);
        write(work / "KAVRIN2.TRE", read(fs::path(DESIGNS_DIR) / r.design));
        const std::string cmd = "cd '" + work.string() + "' && KAVRIN='" + inst.string() + "' timeout 30 '" +
                                CONDENSE_EXE + "' tre pla >'" + (root / "out.txt").string() + "' 2>&1 </dev/null";
        const int status = std::system(cmd.c_str());
        const std::string out = read(root / "out.txt");
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << out;
        EXPECT_TRUE(has(out, r.message)) << out;
        EXPECT_FALSE(fs::exists(work / "KAVRIN2.PLA"));
        EXPECT_TRUE(no_work_file());
    }
}

TEST_F(CondenseDamage, FolderAsAnInputCannotBeOpened) {
    fs::create_directories(work / "dir.TRE");
    fs::create_directories(work / "dir.PLA");
    write(work / "KAVRIN2.PLA", read(fs::path(DESIGNS_DIR) / "demo.PLA"));
    for (const char* args : {"tre pla -tre dir.TRE", "pla tre -pla dir.PLA", "pla tre -auxi dir.TRE"}) {
        const run_result r = run(args);
        EXPECT_EQ(r.code, 1) << args;
        EXPECT_TRUE(has(r.out, "FATAL 501  Cannot open the input file dir.")) << args << "\n" << r.out;
        EXPECT_TRUE(no_work_file()) << args;
    }
}

// Y2 = s0 op (s1 op (... op A)) with s_i the signals A, B, C, D in turn.
std::string chain_design(int depth, int op) {
    std::string t = design_head() + "3  65\n3  24\n4  1  Y2\n";
    int level = 4;
    for (int i = 0; i < depth; ++i) {
        t += std::to_string(level) + "  " + std::to_string(op) + "\n";
        t += std::to_string(level + 1) + "  1  " + std::string(1, "ABCD"[i % 4]) + "\n";
        ++level;
    }
    return t + std::to_string(level) + "  1  A\n-5  -5\n-9  -9\n";
}

// The function of the single group of a PLA file, as the set of input
// points (bit k for .ilb position k) where an F row covers it.
std::set<int> group_points(const std::string& pla, std::vector<std::string>& inputs) {
    std::istringstream in(pla);
    std::string line;
    std::set<int> points;
    inputs.clear();
    while (std::getline(in, line)) {
        if (line.rfind(".ilb", 0) == 0) {
            std::istringstream w(line.substr(4));
            for (std::string s; w >> s;) inputs.push_back(s);
        } else if (!line.empty() && (line[0] == '0' || line[0] == '1' || line[0] == '-')) {
            const std::string cube = line.substr(0, inputs.size());
            if (line.back() != '1') continue;
            for (int p = 0; p < (1 << inputs.size()); ++p) {
                bool in_cube = true;
                for (std::size_t k = 0; k < cube.size(); ++k)
                    if ((cube[k] == '1' && !(p >> k & 1)) || (cube[k] == '0' && (p >> k & 1))) in_cube = false;
                if (in_cube) points.insert(p);
            }
        }
    }
    return points;
}

TEST_F(CondenseDamage, DeepChainsExpandToTheirFunctions) {
    // At 4,000 levels every signal stands 1,000 times and A once more:
    // the exclusive-or chain is A, the AND chain all four, the OR chain
    // any of them. (Their cost against depth is in the benchmark.)
    struct row {
        int op;
        const char* what;
    } rows[] = {{14, "exclusive or"}, {17, "and"}, {16, "or"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        write(work / "KAVRIN2.TRE", chain_design(4000, r.op));
        const run_result res = run("tre pla");
        ASSERT_EQ(res.code, 0) << res.out;
        std::vector<std::string> inputs;
        const std::set<int> points = group_points(read(work / "KAVRIN2.PLA"), inputs);
        ASSERT_FALSE(inputs.empty());
        for (int p = 0; p < (1 << inputs.size()); ++p) {
            bool a = false, all = true, any = false;
            for (std::size_t k = 0; k < inputs.size(); ++k) {
                const bool v = p >> k & 1;
                if (inputs[k] == "A") a = v;
                all = all && v;
                any = any || v;
            }
            const bool want = r.op == 14 ? a : r.op == 17 ? all : any;
            EXPECT_EQ(points.count(p) == 1, want) << "point " << p;
        }
        if (r.op == 17 || r.op == 16) EXPECT_EQ(inputs.size(), 4u);
    }
    // An inversion chain of 8,180 levels (the section's records nearly
    // all used) runs without exhausting the stack.
    std::string t = design_head() + "3  65\n3  24\n4  1  Y2\n";
    int level = 4;
    for (int i = 0; i < 8180; ++i) t += std::to_string(level++) + "  18\n";
    write(work / "KAVRIN2.TRE", t + std::to_string(level) + "  1  A\n-5  -5\n-9  -9\n");
    const run_result res = run("tre pla");
    EXPECT_EQ(res.code, 0) << res.out;
    EXPECT_TRUE(has(read(work / "KAVRIN2.PLA"), ".ilb A\n.ob  Y2.X\n.phase 1\n#.p 1\n1 1\n.e\n"));
}

} // namespace
