// Query interface: the header queries, the absence codes, the counts.
#include "ptree/tests/support.h"

namespace {

struct QueryTest : PtreeProfileTest {};
PTREE_BOTH_PROFILES(QueryTest);

TEST_P(QueryTest, NothingBeforeTheFileIsRead) {
    int rc = 0;
    using query = int (*)(ptre_node&);
    // The queries share one signature, so a table can pair each with the code it must give while
    // no file has been opened.
    const std::pair<query, int> cases[] = {
        {ptre_title, 1},   {ptre_hdr_flag1, 1}, {ptre_hdr_flag6, 1}, {ptre_hdr_number, 1},
        {ptre_hdr_item1, 5}, {ptre_hdr_item6, 10}, {ptre_chip, 14},   {ptre_pins, 15},
        {ptre_pins2, 15},  {ptre_pins3, 15},    {ptre_next19, 16},   {ptre_next26, 17},
        {ptre_next24, 30}, {ptre_next45, 32},
    };
    for (const auto& [q, code] : cases) {
        query_str(q, &rc);
        EXPECT_EQ(rc, code);
    }
    ptre_node n = ptre_fresh_node();
    EXPECT_EQ(ptre_hdr_flag(n, 0), 1);
    EXPECT_EQ(ptre_hdr_flag(n, 7), 1);
    // 0 and 7 lie just outside the items 1 to 6 and give 1, not the 5 to 10 range that the items
    // themselves use above.
    EXPECT_EQ(ptre_hdr_item(n, 0), 1);
    EXPECT_EQ(ptre_hdr_item(n, 7), 1);
    EXPECT_EQ(ptre_eqn_at(&n, 1), 17);
    EXPECT_EQ(ptre_value(51), 0);
}

TEST_P(QueryTest, HeaderNumberAndTitle) {
    env.put_raw("DESIGN NNNNNN\n1 -1\n1 85\n1 86\n1 87\n1 88\n1 89\n1 90\n-2 -2\n1 60\n2 1 X\n2 16 1\n2 1 A\n-3 -3\n-9 -9\n");
    ASSERT_EQ(ptre_open(), 0);
    // The -1 of the header line comes back as its low 16 bits, 65536 - 1.
    EXPECT_EQ(query_str(ptre_hdr_number), "(0 65535)"); // handed out as unsigned digits
    EXPECT_EQ(query_str(ptre_title), "(0 DESIGN)");
    ptre_close();
    int rc = 0;
    query_str(ptre_title, &rc);
    // Closing brings back the answer given before any file was read.
    EXPECT_EQ(rc, 1);
    // A header line without a name.
    ptree_start(GetParam());
    // The empty first line stands for the header line, so the title is absent while the number 5
    // on the next line is still read.
    env.put_raw("\n1 5\n1 85\n1 86\n1 87\n1 88\n1 89\n1 90\n-2 -2\n1 60\n2 1 X\n2 16 1\n2 1 A\n-3 -3\n-9 -9\n");
    ASSERT_EQ(ptre_open(), 0);
    query_str(ptre_title, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(query_str(ptre_hdr_flag1), "(0  )");
    EXPECT_EQ(query_str(ptre_hdr_number), "(0 5)");
}

TEST_P(QueryTest, NextGroupAfterTheLast) {
    env.put(tre_head() + "chip 16 1 X\npin A\nendlist\ngroup G A B\ngroup H\ngroup I A\nend\n");
    ASSERT_EQ(ptre_group15(), 0);
    ASSERT_EQ(ptre_group19(), 0);
    EXPECT_EQ(query_str(ptre_next19), "(512 (1 G) (1 A) (1 B))");
    // A group without members is still handed out and does not end the walk.
    EXPECT_EQ(query_str(ptre_next19), "(512 (1 H))");
    EXPECT_EQ(query_str(ptre_next19), "(512 (1 I) (1 A))");
    int rc = 0;
    query_str(ptre_next19, &rc);
    EXPECT_EQ(rc, 16);
}

TEST_P(QueryTest, HandedOutNodesAreTheCallersCopies) {
    env.put(tre_head() + "chip 16 1 X\npin A\nendlist\neqns\ns (= A A)\nendeqns\nend\n");
    ASSERT_EQ(ptre_group15(), 0);
    ptre_node a = ptre_fresh_node();
    ptre_node b = ptre_fresh_node();
    ASSERT_EQ(ptre_pins(a), 0);
    ASSERT_EQ(ptre_pins(b), 0);
    // Two calls must give separate texts; if they shared one, freeing a would leave b's text
    // dangling for the check below.
    EXPECT_NE(a.children[0].text, b.children[0].text);
    EXPECT_TRUE(a.children[0].own_text);
    ptre_free_value(a);
    EXPECT_EQ(node_str(b), "(0 (1 A))");
    ptre_free_value(b);
    ASSERT_EQ(ptre_group26(), 0);
    ptre_node e = ptre_fresh_node();
    ASSERT_EQ(ptre_next26(e), 0);
    // A is the first pin, so it carries number 0 in list 0, while the operator at the root names
    // no signal and carries -1 and 255.
    EXPECT_EQ(e.children[0].number, 0);
    EXPECT_EQ(e.children[0].list, 0);
    EXPECT_EQ(e.number, -1);
    EXPECT_EQ(e.list, 255);
    ptre_free_value(e);
}

TEST_P(QueryTest, Counts) {
    // The two further endlist lines close pin lists that hold no pins.
    env.put(tre_head() + "chip 16 1 X\npin A\nendlist\nendlist\nendlist\ns703 P Q M\ns801 t\ns802 u\n"
                         "eqns\ns (= A M)\nendeqns\nsec81\ns (:= A M)\npart2\ns (= M A)\nend81\nend\n");
    ASSERT_EQ(ptre_open(), 0);
    struct value_case {
        int selector;
        int value;
    };
    // A known selector with nothing to count gives 0, as 53 does, while an unknown one gives -1.
    // The row for -51 makes sure that the sign is not dropped, since 51 is known.
    const value_case cases[] = {
        {51, 1}, {52, 2}, {53, 0}, {54, 1}, {55, 0}, {56, 2}, {57, 1}, {58, 0},
        {59, 1}, {64, 0}, {521, 2}, {0, -1}, {60, -1}, {522, -1}, {-51, -1},
    };
    for (const value_case& c : cases) EXPECT_EQ(ptre_value(c.selector), c.value) << c.selector;
}

} // namespace
