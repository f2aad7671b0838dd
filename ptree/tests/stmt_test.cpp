// Statement sections: items and their states, conditionals, selections,
// reading whole, one equation at a time and by number.
#include "ptree/tests/support.h"

namespace {

// Eight pins, A to H, which get the indexes 0 to 7. A test that needs a name that is no signal
// uses a letter outside this range, such as Z.
const std::string decls = "chip 16 8 X\npin A\npin B\npin C\npin D\npin E\npin F\npin G\npin H\nendlist\n";

std::string section(const std::string& statements) {
    return tre_head() + decls + "eqns\n" + statements + "endeqns\nend\n";
}

// The states of the current section's items, in order.
std::string item_states() {
    std::string s;
    // "none" means that no section is current, while "-" stands for an item whose state is not set
    // because it has not been built yet. That is how the one-equation tests see which items have
    // been read.
    const ptre_eqn_section* sec = ptre_eqn_section_current();
    if (!sec) return "none";
    for (std::int32_t i = 0; i < sec->item_count; ++i) {
        const ptre_eqn_item& it = sec->items[i];
        if (!s.empty()) s += " ";
        s += it.state ? std::to_string(*it.state) : "-";
    }
    return s;
}

// Every equation the section hands out, as node texts.
std::string all_next26() {
    std::string s;
    // Runs until ptre_next26 gives a nonzero code, which is not passed on. The items are used up
    // on the way, so a second call for the same section returns an empty string.
    for (;;) {
        int rc = 0;
        const std::string n = query_str(ptre_next26, &rc);
        if (rc) break;
        s += n + "\n";
    }
    return s;
}

struct StmtTest : PtreeProfileTest {};
PTREE_BOTH_PROFILES(StmtTest);

// Without a mark a statement has state 300; off sets 301 and on sets 300 again. When marks follow
// each other the last one counts, so "on, off" before a statement gives 301.
TEST_P(StmtTest, StatesFollowTheLastMark) {
    struct state_case {
        const char* statements;
        const char* states;
    };
    const state_case cases[] = {
        {"s (= A B)\n", "300"},
        {"off\ns (= A B)\ns (= C D)\non\ns (:= E F)\n", "301 301 300"},
        {"on\noff\ns (= A B)\n", "301"},
        {"off\ns (= A B)\non\n", "301"},          // a trailing mark belongs to no statement
        {"s (*= A B)\noff\ns (if A (0 (= C D)))\n", "300 301"},
    };
    for (const state_case& c : cases) {
        SCOPED_TRACE(c.statements);
        ptree_start(GetParam());
        env.put(section(c.statements));
        ASSERT_EQ(ptre_group26(), 0);
        EXPECT_EQ(item_states(), c.states);
    }
}

TEST_P(StmtTest, MarksInsideListsCarryOn) {
    // The mark that closes the first list sets the state of what follows
    // in the file, and the second list is still the second list.
    env.put(section("s (if A (0 (= C D) off) (0 (= E F)))\ns (= G H)\n"
                    "on\ns (if B (0 off (= C D) on (= E F)))\n"));
    ASSERT_EQ(ptre_group26(), 0);
    // An item has the state in force where it begins. The first starts unmarked at 300, the off
    // inside it is still in force for (= G H), and the on after that gives the third its 300,
    // whatever marks stand inside it.
    EXPECT_EQ(item_states(), "300 301 300");
    const ptre_eqn_section* sec = ptre_eqn_section_current();
    ASSERT_NE(sec, nullptr);
    const ptre_cond* c1 = sec->items[0].cond;
    ASSERT_NE(c1, nullptr);
    ASSERT_EQ(c1->first_count, 1);
    EXPECT_EQ(*c1->first[0].state, 300);
    ASSERT_EQ(c1->second_count, 1);
    EXPECT_EQ(*c1->second[0].state, 301);
    const ptre_cond* c3 = sec->items[2].cond;
    ASSERT_NE(c3, nullptr);
    ASSERT_EQ(c3->first_count, 2);
    EXPECT_EQ(*c3->first[0].state, 301);
    EXPECT_EQ(*c3->first[1].state, 300);
    // The marks do not show in the nodes handed out. They can be read from the states of the items
    // alone.
    EXPECT_EQ(all_next26(), "(40 (1 A) (0 (24 (1 C) (1 D))) (0 (24 (1 E) (1 F))))\n"
                            "(24 (1 G) (1 H))\n"
                            "(40 (1 B) (0 (24 (1 C) (1 D)) (24 (1 E) (1 F))))\n");
}

TEST_P(StmtTest, ConditionalsAndSelections) {
    env.put(section("s (if A (0 (= C D)))\n"
                    "s (if A (0 (= C D)) (0))\n"
                    "s (case A (0 (4 \"0\") (0 (= C D)) (4 \"1\") (0 (= D C) (= E F))))\n"
                    "s (case B (0 (4 \"0\") (0 (= C D)) (4 \"1\")))\n"));
    ASSERT_EQ(ptre_group26(), 0);
    const ptre_eqn_section* sec = ptre_eqn_section_current();
    ASSERT_NE(sec, nullptr);
    ASSERT_EQ(sec->item_count, 4);
    // The second statement, with an empty second list, hands out the same node text as this one,
    // which has none.
    EXPECT_EQ(sec->items[0].cond->second_count, 0);
    EXPECT_EQ(sec->items[0].cond->second, nullptr);
    // The records of a selection are taken in pairs, a value and the list that belongs to it. In
    // the node handed out each pair is wrapped in a 0 node of its own.
    ASSERT_EQ(sec->items[2].select->case_count, 2);
    EXPECT_EQ(sec->items[2].select->cases[1].count, 2);
    EXPECT_EQ(sec->items[3].select->case_count, 1); // an unpaired value is no case
    EXPECT_EQ(all_next26(),
              "(40 (1 A) (0 (24 (1 C) (1 D))))\n"
              "(40 (1 A) (0 (24 (1 C) (1 D))))\n"
              "(35 (1 A) (0 (0 (4 0) (0 (24 (1 C) (1 D)))) (0 (4 1) (0 (24 (1 D) (1 C)) (24 (1 E) (1 F))))))\n"
              "(35 (1 B) (0 (0 (4 0) (0 (24 (1 C) (1 D))))))\n");
}

TEST_P(StmtTest, NamesResolveOnAssignmentsUnlessTheLeftIsToken52) {
    env.put(section("s (= A (+ B Z))\ns (= (52 \"A\") B)\n"));
    // The pin lists are read first because the equations are resolved against the signals they
    // enter.
    ASSERT_EQ(ptre_group15(), 0);
    ASSERT_EQ(ptre_group26(), 0);
    const ptre_eqn_section* sec = ptre_eqn_section_current();
    ASSERT_NE(sec, nullptr);
    const ptre_assign* a = sec->items[0].assign;
    EXPECT_EQ(a->left.number, 0);
    EXPECT_EQ(a->left.list, 0);
    EXPECT_EQ(a->right.children[0].number, 1);
    EXPECT_EQ(a->right.children[1].number, -1); // Z is no signal
    const ptre_assign* b = sec->items[1].assign;
    // A token 52 on the left turns resolving off for the whole assignment. B is a signal and would
    // have index 1, but its node keeps -1 and just its text.
    EXPECT_EQ(b->left.number, -1);
    EXPECT_EQ(b->right.number, -1);
    EXPECT_STREQ(b->right.text, "B");
}

TEST_P(StmtTest, StatementsWithTooFewChildren) {
    const char* cases[] = {
        "s (= A)\n",
        "s (:=)\n",
        "s (if A)\n",
        "s (case A)\n",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        ptree_start(GetParam());
        // The first statement is complete, so the test also shows that one short statement spoils
        // the whole section: the request answers 29, and not even the good equation is handed out.
        env.put(section(std::string("s (= A B)\n") + c));
        EXPECT_EQ(ptre_group26(), 29);
        int rc = 0;
        query_str(ptre_next26, &rc);
        EXPECT_EQ(rc, 17);
        // The failed request still has to be given up before the next case starts.
        ptre_end26();
    }
}

TEST_P(StmtTest, OtherRecordsAtTheHeadLevelAreNoEquations) {
    env.put(section("s (= A B)\nat 3 (99 X)\ns (= C D)\n"));
    ASSERT_EQ(ptre_group26(), 0);
    // ptre_value(51) is the number of equations. The record with token 99 stands at the same level
    // as they do but is not counted.
    EXPECT_EQ(ptre_value(51), 2);
    EXPECT_EQ(all_next26(), "(24 (1 A) (1 B))\n(24 (1 C) (1 D))\n");
}

TEST_P(StmtTest, Next26AfterTheLastStartsAgain) {
    env.put(section("s (= A B)\ns (= C D)\n"));
    ASSERT_EQ(ptre_group26(), 0);
    EXPECT_EQ(all_next26(), "(24 (1 A) (1 B))\n(24 (1 C) (1 D))\n");
    int rc = 0;
    query_str(ptre_next26, &rc);
    EXPECT_EQ(rc, 17); // the items were handed out and freed
    ptre_end26();
    // Whether the root is still there depends on what else is held, so both outcomes are accepted
    // as long as the statement record is gone.
    EXPECT_EQ(ptre_design_root() ? ptre_design_root()->stmt : nullptr, nullptr);
    EXPECT_EQ(ptre_group26(), 1); // every section read
}

TEST_P(StmtTest, EquationSectionsReadOneAfterAnother) {
    env.put(tre_head() + decls + "eqns\ns (= A B)\nendeqns\neqns\noff\ns (= C D)\ns (= E F)\nendeqns\nend\n");
    ASSERT_EQ(ptre_group26(), 0);
    // This count covers the equations of all sections, 1 + 2, although just the first section has
    // been read and holds one item.
    EXPECT_EQ(ptre_value(51), 3);
    EXPECT_EQ(ptre_eqn_section_current()->item_count, 1);
    EXPECT_EQ(all_next26(), "(24 (1 A) (1 B))\n");
    ASSERT_EQ(ptre_group26(), 0);
    // The off at the start of the second section holds for both of its statements.
    EXPECT_EQ(item_states(), "301 301");
    EXPECT_EQ(all_next26(), "(24 (1 C) (1 D))\n(24 (1 E) (1 F))\n");
    EXPECT_EQ(ptre_group26(), 1);
    ptre_end26();
}

TEST(StmtOneEqn, EquationsOneAtATime) {
    ptree_env env;
    ptree_start(program_id::condense);
    ptre_set_one_eqn(true);
    env.put(section("off\ns (= A B)\ns (= C D)\non\ns (:= E F)\n"));
    ASSERT_EQ(ptre_group15(), 0);
    ASSERT_EQ(ptre_group26(), 0);
    EXPECT_EQ(item_states(), "- - -"); // nothing built yet
    EXPECT_EQ(ptre_table_size(), 1);    // the head alone
    std::string got;
    // One more than there are equations, so that the last call runs past the end. It returns 17
    // and an empty text, which leaves the extra line break at the end of the expected string.
    int codes[4];
    for (int& c : codes) {
        const std::string n = query_str(ptre_next26, &c);
        got += n + "\n";
    }
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 0);
    EXPECT_EQ(codes[2], 0);
    EXPECT_EQ(codes[3], 17);
    EXPECT_EQ(got, "(24 (1 A) (1 B))\n(24 (1 C) (1 D))\n(10 (1 E) (1 F))\n\n");
    // One-equation mode hands the pin lists out once.
    int rc = 0;
    query_str(ptre_pins, &rc);
    EXPECT_EQ(rc, 0);
    query_str(ptre_pins, &rc);
    EXPECT_EQ(rc, 15);
    ptre_end26();
    ptre_set_one_eqn(false);
    ptre_finish();
    EXPECT_EQ(zalloc_total(), 0u);
}

TEST(StmtOneEqn, StatesAndTheReadAfterTheLast) {
    ptree_env env;
    ptree_start(program_id::condense);
    ptre_set_one_eqn(true);
    env.put(section("off\ns (= A B)\ns (= C D)\non\ns (:= E F)\n"));
    ASSERT_EQ(ptre_group26(), 0);
    std::string states;
    for (int k = 0; k < 3; ++k) {
        // Each call builds one more item, and the states show which: "301 - -" after the first,
        // then "301 301 -", then all three. Calls after the last one answer 1, however often they
        // are repeated.
        ASSERT_EQ(ptre_read_eqn_item(), 0);
        states += item_states() + "|";
    }
    EXPECT_EQ(states, "301 - -|301 301 -|301 301 300|");
    EXPECT_EQ(ptre_read_eqn_item(), 1);
    EXPECT_EQ(ptre_read_eqn_item(), 1);
    ptre_end26();
    ptre_set_one_eqn(false);
    ptre_finish();
    EXPECT_EQ(zalloc_total(), 0u);
}

TEST(StmtByNumber, EachEquationReadsItsOwnRecords) {
    ptree_env env;
    ptree_start(program_id::condense);
    env.put(tre_head() + decls +
            "eqns\noff\ns (= A B)\non\noff\non\ns (:= C (+ D E))\ns (if A (0 (= F G)))\nendeqns\n"
            "eqns\ns (*= H A)\nendeqns\nend\n");
    ASSERT_EQ(ptre_group15(), 0);
    ptre_end15();
    ptre_end26();
    EXPECT_EQ(ptre_design_root(), nullptr); // released: the file is closed
    // The count comes from the index, which outlives the release of the design.
    EXPECT_EQ(ptre_value(51), 4);
    ptre_node n = ptre_fresh_node();
    struct by_number {
        int n;
        int code;
        const char* node;
        int records;
    };
    // Equations are numbered through all sections, so number 4 is the first one of the second
    // section. A conditional takes up a number as well: its six records can be read, but
    // ptre_eqn_at answers 17 because it is no single assignment.
    const by_number cases[] = {
        {1, 0, "(24 (1 A) (1 B))", 3},
        {2, 0, "(10 (1 C) (16 (1 D) (1 E)))", 5}, // its three marks are not re-read
        {3, 17, "", 6},                           // a conditional
        {4, 0, "(700 (1 H) (1 A))", 3},           // in the second section
        {0, 17, "", -1},
        {5, 17, "", -1},
    };
    for (const by_number& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(ptre_eqn_at(&n, c.n), c.code);
        if (c.code == 0) {
            EXPECT_EQ(node_str(n), c.node);
            // This holds although group 15 was given up above, so the signal list stays usable
            // after ptre_end15.
            EXPECT_GE(n.children[0].number, 0); // resolved against the signal list
        }
        ptre_free_value(n);
        // The numbers 0 and 5 lie outside 1 to 4 and have no records; their -1 skips this part.
        if (c.records >= 0) {
            ASSERT_EQ(ptre_read_eqn_records(c.n), 0);
            EXPECT_EQ(ptre_table_size(), c.records);
        }
    }
    EXPECT_EQ(ptre_eqn_at(nullptr, 1), 17);
    ptre_finish();
    EXPECT_EQ(zalloc_total(), 0u);
}

TEST(StmtByNumber, ZlmjoinHasNoReadingByNumber) {
    ptree_env env;
    ptree_start(program_id::zlmjoin);
    env.put(section("s (= A B)\n"));
    ASSERT_EQ(ptre_group15(), 0);
    ptre_node n = ptre_fresh_node();
    // Number 1 exists in this file and would be read under condense. Here it gets the answer that
    // a number out of range gets there.
    EXPECT_EQ(ptre_eqn_at(&n, 1), 17);
    EXPECT_EQ(ptre_read_eqn_records(1), 17);
    // Nor one-equation mode: the switch changes nothing.
    ptre_set_one_eqn(true);
    EXPECT_FALSE(ptre_one_eqn());
    ASSERT_EQ(ptre_group26(), 0);
    // With the switch ignored, the section is read whole and handed out as usual.
    EXPECT_EQ(all_next26(), "(24 (1 A) (1 B))\n");
    ptre_set_one_eqn(false);
    ptre_finish();
    EXPECT_EQ(zalloc_total(), 0u);
    // ptree_start made zlmjoin the current program for the whole process, so condense is put back
    // for whatever runs next.
    common_set_program(program_id::condense);
}

} // namespace
