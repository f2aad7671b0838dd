// The token table and expression nodes: child counts, building a node
// with its subtree, copies and their release.
#include "ptree/tests/support.h"

namespace {

// Each test runs once per program_id, and the inherited TearDown wants zalloc_total() at 0.
// Whatever a test takes from the library must therefore be freed by the test or lie where
// ptre_finish releases it.
struct TableTest : PtreeProfileTest {
    // Loads records into the token table as the body of a GROUP section:
    // record 0 is the head 2 512, the given records follow, then -200.
    void load(const std::string& records) {
        // The text is written raw, not through tre_text, so a case can choose levels and marks
        // freely. The closing -200 record stays in the table, so n given records make a table of n
        // + 2.
        env.put_raw("D NNNNNN\n1 1\n1 85\n1 86\n1 87\n1 88\n1 89\n1 90\n-2 -2\n"
                    "1 60\n2 1 X\n2 16 1\n2 1 A\n-3 -3\n"
                    "2 512\n" +
                    records + "-200 -200\n-9 -9\n");
        // ASSERT_EQ can only be used in a function returning void, and a failure leaves load
        // alone, not the test that called it.
        ASSERT_EQ(ptre_ready(19), 0);
        ASSERT_EQ(ptre_read_group(19), 0);
    }
};
PTREE_BOTH_PROFILES(TableTest);

// The record right after the current one fixes the child level. Records at just that level count
// until the subtree ends, and marks 300 and 301 are left out. For levels 3, 5, 4 the child level
// is 5, so B counts and C at level 4 does not: 1.
TEST_P(TableTest, ChildCounts) {
    struct child_case {
        const char* what;
        const char* records;
        int count;
    };
    const child_case cases[] = {
        {"next record at the same level", "3 1 A\n3 1 B\n4 1 C\n", 0},
        {"a state mark is no child", "3 1 A\n4 301\n4 1 B\n4 1 C\n", 2},
        {"grandchildren are not counted", "3 1 A\n4 1 B\n5 1 x\n4 1 C\n3 1 D\n", 2},
        {"the deeper level decides", "3 1 A\n5 1 B\n4 1 C\n", 1},
        {"the last record before the end", "3 1 A\n", 0},
        {"300 marks too", "3 1 A\n4 300\n4 300\n", 0},
    };
    for (const child_case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once per test, not once per case, so the table of the case before is dropped
        // here.
        ptree_start(GetParam());
        load(c.records);
        // Record 0 is the head that load puts in front, so the first given record is 1.
        ptre_set_current(1);
        EXPECT_EQ(ptre_child_count(ptre_level(1)), c.count);
    }
}

TEST_P(TableTest, RecordsAndTexts) {
    load("3 1 A\n3 4\n3 1 LONG NAME\n");
    // The head, three given records and the -200 record make 5, with -200 at index 4.
    EXPECT_EQ(ptre_table_size(), 5);
    EXPECT_EQ(ptre_level(0), 2);
    EXPECT_EQ(ptre_token(0), 512);
    EXPECT_EQ(ptre_text(0), nullptr);
    EXPECT_STREQ(ptre_text(1), "A");
    EXPECT_EQ(ptre_text(2), nullptr); // an empty text is none
    EXPECT_STREQ(ptre_text(3), "LONG NAME");
    EXPECT_EQ(ptre_level(4), -200);
    // Outside the table: nothing.
    EXPECT_EQ(ptre_text(5), nullptr);
    EXPECT_EQ(ptre_level(-1), 0);
    // ptre_put_token: an empty text is stored as none and stays the caller's.
    char* empty = strsave("");
    ptre_put_token(2, 3, 99, empty);
    EXPECT_EQ(ptre_token(2), 99);
    EXPECT_EQ(ptre_text(2), nullptr);
    zfree(empty);
    // A non-empty text passes to the table: the test does not free "Z", and the memory check at
    // the end would report it if ptre_free_table did not.
    ptre_put_token(2, 3, 98, strsave("Z"));
    EXPECT_STREQ(ptre_text(2), "Z");
    char* outside = strsave("W");
    // Index 9 lies outside the five records, so nothing is stored and the text remains the
    // caller's to free.
    ptre_put_token(9, 3, 1, outside);
    EXPECT_EQ(ptre_table_size(), 5);
    zfree(outside);
    ptre_free_table();
    EXPECT_EQ(ptre_table_size(), 0);
    ptre_free_table(); // an absent table
}

// Building starts at the current record and takes every deeper record below it, leaving the
// current index on the last one taken.
TEST_P(TableTest, BuildNodeConsumesItsSubtree) {
    // 0: 2 512, 1: A, 2: 16, 3: B, 4: C, 5: D, 6: -200
    load("3 1 A\n4 16\n5 1 B\n5 1 C\n3 1 D\n");
    ptre_set_current(1);
    ptre_node n = ptre_fresh_node();
    ASSERT_EQ(ptre_build_node(n), 0);
    EXPECT_EQ(node_str(n), "(1 A (16 (1 B) (1 C)))");
    // A node built from the table has no place in a signal list yet, which -1 and 255 stand for; a
    // pin from ptre_pins has real values in both.
    EXPECT_EQ(n.number, -1);
    EXPECT_EQ(n.list, 255);
    // Index 4 is C, the last record taken, not D at 5. A caller has to step on by one before
    // building the next node, as the test does by setting 5.
    EXPECT_EQ(ptre_current(), 4);
    ptre_free_value(n);
    ptre_set_current(5);
    ASSERT_EQ(ptre_build_node(n), 0);
    EXPECT_EQ(node_str(n), "(1 D)");
    EXPECT_EQ(ptre_current(), 5);
    ptre_free_value(n);
}

TEST_P(TableTest, BuildNodeSkipsMarksAndWhatADeeperLevelLeft) {
    // The child level of A is 5; the level-4 record after B is no child.
    load("3 1 A\n5 1 B\n4 1 C\n3 1 D\n");
    ptre_set_current(1);
    ptre_node n = ptre_fresh_node();
    ASSERT_EQ(ptre_build_node(n), 0);
    EXPECT_EQ(node_str(n), "(1 A (1 B))");
    // Only A and B were taken, so C at index 3 is still ahead of the current index.
    EXPECT_EQ(ptre_current(), 2);
    ptre_free_value(n);
    // Marks among children are passed over.
    ptree_start(GetParam());
    load("3 16\n4 301\n4 1 B\n4 300\n4 1 C\n");
    ptre_set_current(1);
    ASSERT_EQ(ptre_build_node(n), 0);
    EXPECT_EQ(node_str(n), "(16 (1 B) (1 C))");
    // Marks are consumed although they give no child: 16 is at 1, the marks at 2 and 4, B at 3 and
    // C at 5.
    EXPECT_EQ(ptre_current(), 5);
    ptre_free_value(n);
}

TEST_P(TableTest, NodeAllocation) {
    EXPECT_EQ(ptre_alloc_nodes(0), nullptr);
    EXPECT_EQ(ptre_alloc_nodes(-3), nullptr);
    ptre_node* nodes = ptre_alloc_nodes(3);
    ASSERT_NE(nodes, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(nodes[i].token, 0);
        EXPECT_EQ(nodes[i].text, nullptr);
        EXPECT_EQ(nodes[i].number, -1);
        EXPECT_EQ(nodes[i].list, 255);
        EXPECT_EQ(nodes[i].child_count, 0);
    }
    // Plain zfree is enough here because fresh nodes hold no text and no children.
    zfree(nodes);
    EXPECT_EQ(ptre_alloc_text(0), nullptr);
    EXPECT_EQ(ptre_alloc_text(-1), nullptr);
    char* t = ptre_alloc_text(5);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], '\0');
    zfree(t);
}

// ptre_alloc_text gives a non-null but empty string, which the copy turns into a null text. The
// own_text flags are set by hand so that ptre_free_node releases the source's strings too.
TEST_P(TableTest, CopyOfAnEmptyTextHasNone) {
    ptre_node* source = ptre_alloc_nodes(1);
    source->token = 7;
    source->text = ptre_alloc_text(4);
    source->own_text = true;
    source->children = ptre_alloc_nodes(1);
    source->child_count = 1;
    source->children[0].text = strsave("K");
    source->children[0].own_text = true;
    ptre_node copy = ptre_fresh_node();
    ASSERT_EQ(ptre_copy_node(copy, *source), 0);
    EXPECT_EQ(copy.token, 7);
    EXPECT_EQ(copy.text, nullptr);
    ASSERT_EQ(copy.child_count, 1);
    EXPECT_STREQ(copy.children[0].text, "K");
    // The copy is deep: with a shared pointer, freeing the copy and then the source would release
    // "K" twice.
    EXPECT_NE(copy.children[0].text, source->children[0].text);
    ptre_free_value(copy);
    EXPECT_EQ(copy.children, nullptr);
    // ptre_free_node also releases the node itself, which came from ptre_alloc_nodes;
    // ptre_free_value empties a node that lives elsewhere, such as the local copy.
    ptre_free_node(source);
    ptre_free_node(nullptr);
}

TEST_P(TableTest, FreeingACopyOfAResolvedNodeLeavesTheName) {
    env.put(tre_head() + "chip 16 1 X\npin A\nendlist\nend\n");
    ASSERT_EQ(ptre_group15(), 0);
    ptre_node pins = ptre_fresh_node();
    ASSERT_EQ(ptre_pins(pins), 0);
    ASSERT_EQ(pins.child_count, 1);
    const ptre_node& a = pins.children[0];
    EXPECT_EQ(a.number, 0);
    EXPECT_EQ(a.list, 0);
    EXPECT_TRUE(a.own_text); // a copy owns its text
    ptre_node again = ptre_fresh_node();
    ASSERT_EQ(ptre_copy_node(again, a), 0);
    EXPECT_EQ(again.number, 0);
    ptre_free_value(again);
    ptre_free_value(pins);
    // ptre_signal_name counts from 1 and ptre_entry_name from 0, so both lines read the same
    // entry, whose name must survive the release of both copies.
    EXPECT_STREQ(ptre_signal_name(1), "A");
    EXPECT_STREQ(ptre_entry_name(0, 0), "A");
}

TEST_P(TableTest, ReleasingTwiceDoesNothingMore) {
    env.put(tre_head() + "chip 16 1 X\npin A\nendlist\ngroup G A\nend\n");
    ASSERT_EQ(ptre_group15(), 0);
    ASSERT_EQ(ptre_group19(), 0);
    ptre_release();
    EXPECT_EQ(ptre_design_root(), nullptr);
    EXPECT_EQ(ptre_table_size(), 0);
    ptre_release();
    EXPECT_EQ(ptre_design_root(), nullptr);
    // The signal lists outlive the root.
    EXPECT_EQ(ptre_signal_count(), 1);
}

} // namespace
