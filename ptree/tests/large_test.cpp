// Large cases, generated here: the 8189-record limit of a section loaded
// whole, the immediate end of the program beyond it, one-equation
// mode on such a section, deep trees, many children and many signals.
#include <functional>

#include "ptree/tests/support.h"

namespace {

const std::string decls = "chip 16 6 X\npin A\npin B\npin C\npin D\npin E\npin F\nendlist\n";

// An equation section whose whole load (its records and the end record)
// is exactly `records` records: equations of 7 records, then one more
// that makes up the rest.
std::string section_of(int records, int& equations) {
    const int statements = records - 2; // the head and -5 -5
    const int sevens = (statements - 11) / 7;
    int rest = statements - 7 * sevens; // 11 to 17
    std::string s = tre_head() + decls + "eqns\n";
    for (int i = 0; i < sevens; ++i) s += "s (= A (+ B (* C D)))\n";
    // (= A (+ B (+ C ...))) of `rest` records: 24, A, then 16 and a name per pair.
    std::string tail = "F";
    int used = 3; // 24, A, F
    while (used + 2 <= rest) {
        tail = "(+ B " + tail + ")";
        used += 2;
    }
    if (used < rest) tail = "(/ " + tail + ")";
    s += "s (= A " + tail + ")\n";
    equations = sevens + 1;
    return s + "endeqns\nend\n";
}

std::string cleanup_marker;
void write_marker() {
    if (std::FILE* f = std::fopen(cleanup_marker.c_str(), "w")) std::fclose(f);
}

struct LargeTest : PtreeTest {
    // The two lines, exit code 1, and the program's cleanup first.
    void expect_too_large(const std::function<void()>& call) {
        const std::string out = env.path("stdout.txt");
        cleanup_marker = env.path("cleanup.txt");
        EXPECT_EXIT(
            {
                std::freopen(out.c_str(), "w", stdout);
                common_set_exit_cleanup(write_marker);
                call();
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(read_all(out), " %% TREEFILE TOO LARGE: RUN WITH -1EQN OPTION %%\n"
                                 " %% PROGRAM ABNORMALLY TERMINATED\n");
        EXPECT_TRUE(std::filesystem::exists(cleanup_marker));
    }
};

TEST_F(LargeTest, SectionOf8189RecordsIsLoaded) {
    int equations = 0;
    env.put(section_of(8189, equations));
    ASSERT_EQ(ptre_group15(), 0);
    ASSERT_EQ(ptre_group26(), 0);
    EXPECT_EQ(ptre_table_size(), 8189);
    EXPECT_EQ(ptre_value(51), equations);
    int handed = 0;
    ptre_node n = ptre_fresh_node();
    while (ptre_next26(n) == 0) {
        ++handed;
        ptre_free_value(n);
    }
    EXPECT_EQ(handed, equations);
}

TEST_F(LargeTest, SectionOf8190RecordsEndsTheProgram) {
    int equations = 0;
    env.put(section_of(8190, equations));
    expect_too_large([] {
        ptre_group15();
        ptre_group26();
    });
}

TEST_F(LargeTest, TheLimitIsTakenOnTheTrueCount) {
    // 8000 + 65536 records: a 16-bit count would wrap to 8000 and load
    // them; the full count ends the program.
    int equations = 0;
    env.put(section_of(8000 + 65536, equations));
    expect_too_large([] { ptre_group26(); });
}

TEST_F(LargeTest, OneEquationModeReadsALargeSection) {
    int equations = 0;
    env.put(section_of(8190, equations));
    ptre_set_one_eqn(true);
    ASSERT_EQ(ptre_group15(), 0);
    ASSERT_EQ(ptre_group26(), 0);
    int handed = 0;
    ptre_node n = ptre_fresh_node();
    int rc;
    while ((rc = ptre_next26(n)) == 0) {
        ++handed;
        if (handed == equations) {
            EXPECT_EQ(node_str(n).substr(0, 14), "(24 (1 A) (18 ");
        }
        ptre_free_value(n);
    }
    EXPECT_EQ(rc, 17);
    EXPECT_EQ(handed, equations);
    ptre_end26();
    // And by number, whatever the mode.
    ASSERT_EQ(ptre_eqn_at(&n, equations), 0);
    EXPECT_EQ(node_str(n).substr(0, 14), "(24 (1 A) (18 ");
    ptre_free_value(n);
    ptre_set_one_eqn(false);
}

TEST_F(LargeTest, ZlmjoinReadsLargeSectionsWithinItsAllocationLimit) {
    common_set_program(program_id::zlmjoin);
    int equations = 0;
    env.put(section_of(8000, equations));
    ASSERT_EQ(ptre_group15(), 0);
    ASSERT_EQ(ptre_group26(), 0);
    EXPECT_EQ(ptre_table_size(), 8000);
}

TEST_F(LargeTest, DeepTree) {
    // A right side of 3000 nested inversions.
    std::string s = tre_head() + decls + "eqns\n" + "at 3 (24 A)\n";
    for (int level = 4; level < 3004; ++level) s += "raw " + std::to_string(level) + " 18\n";
    s += "raw 3004 1 B\nendeqns\nend\n";
    env.put(s);
    ASSERT_EQ(ptre_group15(), 0);
    ASSERT_EQ(ptre_group26(), 0);
    ptre_node n = ptre_fresh_node();
    ASSERT_EQ(ptre_next26(n), 0);
    ASSERT_EQ(n.child_count, 2);
    int depth = 0;
    const ptre_node* p = &n.children[1];
    while (p->child_count == 1) {
        p = &p->children[0];
        ++depth;
    }
    EXPECT_EQ(depth, 3000);
    EXPECT_STREQ(p->text, "B");
    ptre_node copy = ptre_fresh_node();
    ASSERT_EQ(ptre_copy_node(copy, n), 0);
    ptre_free_value(copy);
    ptre_free_value(n);
}

TEST_F(LargeTest, ManyChildrenAndManySignals) {
    // 600 pins (full counts, no low byte), a GROUP of 300 members, and an
    // expression with 300 operands.
    std::string s = tre_head() + "chip 16 400 X\n";
    for (int i = 0; i < 600; ++i) s += "pin S" + std::to_string(i) + "\n";
    s += "endlist\ngroup G";
    for (int i = 0; i < 300; ++i) s += " S" + std::to_string(i);
    s += "\neqns\ns (= S0 (+";
    for (int i = 0; i < 300; ++i) s += " S" + std::to_string(i);
    s += "))\nendeqns\nend\n";
    env.put(s);
    ASSERT_EQ(ptre_group15(), 0);
    ptre_node n = ptre_fresh_node();
    ASSERT_EQ(ptre_pins(n), 0);
    EXPECT_EQ(n.child_count, 600);
    EXPECT_EQ(ptre_pin_count(), 400);
    EXPECT_EQ(ptre_node_count(), 200);
    EXPECT_STREQ(n.children[599].text, "S599");
    ptre_free_value(n);
    EXPECT_EQ(ptre_signal_count(), 600);
    EXPECT_EQ(ptre_signal_lookup("S599", 0), 599);
    EXPECT_STREQ(ptre_signal_name(600), "S599");
    ASSERT_EQ(ptre_group19(), 0);
    ASSERT_EQ(ptre_next19(n), 0);
    EXPECT_EQ(n.child_count, 301);
    ptre_free_value(n);
    ASSERT_EQ(ptre_group26(), 0);
    ASSERT_EQ(ptre_next26(n), 0);
    ASSERT_EQ(n.child_count, 2);
    EXPECT_EQ(n.children[1].child_count, 300);
    EXPECT_EQ(n.children[1].children[299].number, 299);
    ptre_free_value(n);
}

TEST_F(LargeTest, ManySignalsInZlmjoin) {
    common_set_program(program_id::zlmjoin);
    std::string s = tre_head() + "chip 16 300 X\n";
    for (int i = 0; i < 700; ++i) s += "pin (/ N" + std::to_string(i) + ")\n";
    env.put(s + "endlist\nend\n");
    ASSERT_EQ(ptre_group15(), 0);
    ptre_node n = ptre_fresh_node();
    ASSERT_EQ(ptre_pins(n), 0);
    EXPECT_EQ(n.child_count, 700); // pin list 1 with its full count
    ptre_free_value(n);
    EXPECT_STREQ(ptre_entry(699, 0)->name, "/N699");
    EXPECT_STREQ(ptre_entry_name(699, 0), "N699");
}

} // namespace
