// Declaration readers: the CHIP statement, the pin lists, GROUP, token-703
// and token-801 sections, their releases and their malformed forms.
#include "ptree/tests/support.h"

namespace {

struct DeclTest : PtreeProfileTest {};
PTREE_BOTH_PROFILES(DeclTest);

// Feeds raw records, so that the number and text fields can be malformed in ways a well-formed
// declaration would not show.
TEST_P(DeclTest, ChipStatement) {
    struct chip_case {
        const char* records;
        int code;
        const char* node;
    };
    // Blanks inside the name are dropped, so KVL 22V10 reads as KVL22V10. A pin count is read up
    // to its first non-digit, 12abc giving 12, while 99999 exceeds 32767 and fails with 29.
    const chip_case cases[] = {
        {"2 1 KVL 22V10\n2 16 24\n", 0, "(16 KVL22V10 (24))"},
        {"2 1  K V L \n2 16 24\n", 0, "(16 KVL (24))"},
        {"2 1\n2 16 24\n", 0, "(16  (24))"},          // no name: an empty text
        {"2 1 X\n2 22\n", 0, "(22 X (0))"},           // no pin count: 0
        {"2 1 X\n2 22 12abc\n", 0, "(22 X (12))"},
        {"2 1 X\n2 22 99999\n", 29, ""},              // beyond 16 bits
    };
    for (const chip_case& c : cases) {
        SCOPED_TRACE(c.records);
        // Starts afresh for each case, as the declarations are read once and a second ptre_group15
        // would return 1.
        ptree_start(GetParam());
        env.put_raw(std::string("D NNNNNN\n1 1\n1 85\n1 86\n1 87\n1 88\n1 89\n1 90\n-2 -2\n1 60\n") + c.records +
                    "2 1 A\n-3 -3\n-9 -9\n");
        ASSERT_EQ(ptre_group15(), c.code);
        if (c.code) {
            int rc = 0;
            query_str(ptre_chip, &rc);
            EXPECT_EQ(rc, 14); // the declarations were released
            continue;
        }
        EXPECT_EQ(query_str(ptre_chip), c.node);
    }
}

// The chip statement declares two pins, so the first list splits after B: N1 is counted as a node,
// though all three stand in the same list.
TEST_P(DeclTest, PinListsAndTheirNumbers) {
    env.put(tre_head() +
            "chip 16 2 X\npin A\npin B\npin N1\nendlist\n"
            "pin P1\nendlist\npin N2\npin (/ N3)\nendlist\nend\n");
    ASSERT_EQ(ptre_group15(), 0);
    EXPECT_EQ(query_str(ptre_pins), "(0 (1 A) (1 B) (1 N1))");
    EXPECT_EQ(ptre_pin_count(), 2);
    EXPECT_EQ(ptre_node_count(), 1);
    EXPECT_EQ(query_str(ptre_pins2), "(0 (1 P1))");
    // A negated name is wrapped in a token-18 node in the tree, but the signal list below holds
    // the bare name N3.
    EXPECT_EQ(query_str(ptre_pins3), "(0 (1 N2) (18 (1 N3)))");
    // Pins, nodes, added pins, added nodes.
    const char* order[] = {"A", "B", "N1", "P1", "N2", "N3"};
    // Stops the test on a wrong count, since the loop below asks for exactly six names, numbered
    // from 1.
    ASSERT_EQ(ptre_signal_count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(ptre_signal_name(i + 1), order[i]);
    EXPECT_EQ(ptre_value(56), 2);
    // Asked again, the lists are there again (outside one-equation mode).
    EXPECT_EQ(query_str(ptre_pins2), "(0 (1 P1))");
}

// The first endlist closes the pins, the other two close added lists with nothing in them. These
// still count as two lists and read as an empty list, not as an error.
TEST_P(DeclTest, EmptyAddedLists) {
    env.put(tre_head() + "chip 16 1 X\npin A\nendlist\nendlist\nendlist\nend\n");
    ASSERT_EQ(ptre_group15(), 0);
    EXPECT_EQ(ptre_value(56), 2);
    EXPECT_EQ(query_str(ptre_pins2), "(0)");
    EXPECT_EQ(query_str(ptre_pins3), "(0)");
    EXPECT_EQ(ptre_signal_count(), 1);
}

// With no pins at all the reader must still stop in the right place, so that the GROUP section
// behind the list is found.
TEST_P(DeclTest, EmptyPinListOne) {
    env.put(tre_head() + "chip 16 0 X\nendlist\ngroup G A\nend\n");
    ASSERT_EQ(ptre_group15(), 0);
    EXPECT_EQ(query_str(ptre_pins), "(0)");
    EXPECT_EQ(ptre_signal_count(), 0);
    ASSERT_EQ(ptre_group19(), 0);
    EXPECT_EQ(query_str(ptre_next19), "(512 (1 G) (1 A))");
}

// The power-up entry becomes a token-77 node at the head of the list and does not hide the pin
// after it.
TEST_P(DeclTest, AddedListStartingWithPowerUp) {
    env.put(tre_head() + "chip 16 1 X\npin A\nendlist\npin pwr\npin B\nendlist\nendlist\nend\n");
    ASSERT_EQ(ptre_group15(), 0);
    EXPECT_EQ(ptre_value(56), 2);
    EXPECT_EQ(query_str(ptre_pins2), "(0 (77 POWER_UP) (1 B))");
}

// Chip and pins can be read by separate calls, in this order. Until the pins are read, asking for
// them gives 15 while the chip is already there.
TEST_P(DeclTest, ChipAndPinsReadApart) {
    env.put(tre_head() + "chip 16 2 KVL X\npin A\npin (/ B)\nendlist\ngroup G A\nend\n");
    ASSERT_EQ(ptre_read_chip(), 0);
    EXPECT_EQ(query_str(ptre_chip), "(16 KVLX (2))");
    int rc = 0;
    query_str(ptre_pins, &rc);
    EXPECT_EQ(rc, 15);
    ASSERT_EQ(ptre_read_pins(), 0);
    EXPECT_EQ(query_str(ptre_pins), "(0 (1 A) (18 (1 B)))");
    EXPECT_EQ(ptre_read_chip(), 1); // asked for before
    // The combined reader also returns 1 once the parts have been read singly.
    EXPECT_EQ(ptre_group15(), 1);
    ASSERT_EQ(ptre_group19(), 0);
    EXPECT_EQ(query_str(ptre_next19), "(512 (1 G) (1 A))");
    // Releases the chip record alone: it then reports 14, and the pin list can still be read.
    ptre_end17();
    EXPECT_EQ(ptre_decl_present(17), 0);
    query_str(ptre_chip, &rc);
    EXPECT_EQ(rc, 14);
    EXPECT_EQ(query_str(ptre_pins), "(0 (1 A) (18 (1 B)))");
}

// A second reading returns 1 and must not enter the pins again, so the signal count stays at 1.
TEST_P(DeclTest, DeclarationsReadTwice) {
    env.put(tre_head() + "chip 16 1 X\npin A\nendlist\nend\n");
    ASSERT_EQ(ptre_group15(), 0);
    EXPECT_EQ(ptre_group15(), 1);
    // The first reading stays.
    EXPECT_EQ(query_str(ptre_pins), "(0 (1 A))");
    EXPECT_EQ(ptre_signal_count(), 1);
}

// Three sections cover the plain form, an empty one, which yields a single token-0 node, and a
// name with a subtree. Each query hands out the next section, and 16 reports the end.
TEST_P(DeclTest, GroupSections) {
    env.put(tre_head() +
            "chip 16 1 X\npin A\nendlist\n"
            "group G A B\n"
            "raw 2 512\nraw -200 -200\n"          // neither name nor members
            "group (H (4 \"1\"))\n"                // a name with a subtree, no members
            "end\n");
    ASSERT_EQ(ptre_group15(), 0);
    ASSERT_EQ(ptre_group19(), 0);
    EXPECT_EQ(ptre_decl_present(512), 1);
    EXPECT_EQ(query_str(ptre_next19), "(512 (1 G) (1 A) (1 B))");
    EXPECT_EQ(query_str(ptre_next19), "(512 (0))");
    EXPECT_EQ(query_str(ptre_next19), "(512 (1 H (4 1)))");
    int rc = 0;
    query_str(ptre_next19, &rc);
    EXPECT_EQ(rc, 16);
    // Unlike ptre_group15, a repeated call returns 0. It doesn't restart the sections already
    // handed out.
    EXPECT_EQ(ptre_group19(), 0); // built already
    // Members are not entered as signals.
    EXPECT_EQ(ptre_signal_count(), 1);
    ptre_end19();
    EXPECT_EQ(ptre_decl_present(512), 0);
    query_str(ptre_next19, &rc);
    EXPECT_EQ(rc, 16);
}

// The record below 512 stands at level 3, where a name would be at level 2. Written raw, as this
// form has no name record at all.
TEST_P(DeclTest, GroupWithoutNameRecordTakesItsFirstMember) {
    env.put_raw("D NNNNNN\n1 1\n1 85\n1 86\n1 87\n1 88\n1 89\n1 90\n-2 -2\n"
                "1 60\n2 1 X\n2 16 1\n2 1 A\n-3 -3\n"
                "2 512\n3 1 A\n-200 -200\n-9 -9\n");
    ASSERT_EQ(ptre_group15(), 0);
    ASSERT_EQ(ptre_group19(), 0);
    EXPECT_EQ(query_str(ptre_next19), "(512 (1 A))");
}

// The first two texts of a section are followed by its members. The empty section still yields two
// token-1 nodes without text, so the two leading places are filled in each result.
TEST_P(DeclTest, Token703Sections) {
    env.put(tre_head() +
            "chip 16 1 X\npin A\nendlist\n"
            "s703 A B X Y\n"
            "raw 2 703\nraw -102 -102\n"          // no texts, no members
            "s703 P Q (M (24))\n"
            "end\n");
    ASSERT_EQ(ptre_group15(), 0);
    ASSERT_EQ(ptre_group24(), 0);
    EXPECT_EQ(ptre_value(54), 3);
    EXPECT_EQ(query_str(ptre_next24), "(703 (1 A) (1 B) (1 X) (1 Y))");
    EXPECT_EQ(query_str(ptre_next24), "(703 (1) (1))");
    EXPECT_EQ(query_str(ptre_next24), "(703 (1 P) (1 Q) (1 M (24)))");
    int rc = 0;
    query_str(ptre_next24, &rc);
    EXPECT_EQ(rc, 30);
    // Members come after all pins.
    ASSERT_EQ(ptre_signal_count(), 4);
    EXPECT_STREQ(ptre_signal_name(2), "X");
    EXPECT_STREQ(ptre_signal_name(3), "Y");
    EXPECT_STREQ(ptre_signal_name(4), "M");
    // M carries 24 as a child in the file, and this is the storage expected unless zlmjoin()
    // holds.
    EXPECT_EQ(ptre_entry(3, 0)->storage, zlmjoin() ? 0 : 24);
    ptre_end24();
    query_str(ptre_next24, &rc);
    EXPECT_EQ(rc, 30);
}

// A text of 79 characters must come back whole. Code 32 is returned both before the section is
// loaded and after its one text was handed out.
TEST_P(DeclTest, Token801Section) {
    env.put(tre_head() + "chip 16 1 X\npin A\nendlist\ns801 " + std::string(79, 'w') + "\nend\n");
    ASSERT_EQ(ptre_group15(), 0);
    int rc = 0;
    query_str(ptre_next45, &rc);
    EXPECT_EQ(rc, 32); // not loaded
    ASSERT_EQ(ptre_group45(), 0);
    EXPECT_EQ(ptre_decl_present(801), 1);
    EXPECT_EQ(query_str(ptre_next45), "(801 " + std::string(79, 'w') + ")");
    query_str(ptre_next45, &rc);
    EXPECT_EQ(rc, 32); // one text, then the end
    ptre_end45();
    EXPECT_EQ(ptre_decl_present(801), 0);
}

TEST_P(DeclTest, SectionsThatAreNotInTheFile) {
    env.put(tre_head() + "chip 16 1 X\npin A\nendlist\nend\n");
    EXPECT_EQ(ptre_group0(), 0);
    ptre_end0();
    // The declarations are read first, so each 1 below stands for a section that isn't in the file
    // and not for a missing chip statement.
    ASSERT_EQ(ptre_group15(), 0);
    EXPECT_EQ(ptre_group19(), 1);
    EXPECT_EQ(ptre_group24(), 1);
    EXPECT_EQ(ptre_group45(), 1);
    EXPECT_EQ(ptre_group26(), 1);
}

// A GROUP section is in the file, yet ptre_group19 returns 1 as well when there is no chip
// statement before it.
TEST_P(DeclTest, NoChipStatement) {
    env.put(tre_head() + "group G A\nend\n");
    EXPECT_EQ(ptre_group15(), 1);
    EXPECT_EQ(ptre_group19(), 1);
    int rc = 0;
    query_str(ptre_pins, &rc);
    EXPECT_EQ(rc, 15);
}

// Known tokens give 0 or 1 for absent or present; 19 is not one of them and gives -1. Reading the
// declarations sets 60, 17 and 18 together, and ptre_end15 clears them.
TEST_P(DeclTest, DeclPresentFlags) {
    env.put(tre_head() + "chip 16 1 X\npin A\nendlist\nend\n");
    for (int t : {17, 18, 60, 512, 801, 802}) EXPECT_EQ(ptre_decl_present(t), 0) << t;
    EXPECT_EQ(ptre_decl_present(19), -1);
    ASSERT_EQ(ptre_group15(), 0);
    EXPECT_EQ(ptre_decl_present(60), 1);
    EXPECT_EQ(ptre_decl_present(17), 1);
    EXPECT_EQ(ptre_decl_present(18), 1);
    ptre_end15();
    for (int t : {17, 18, 60, 512, 801, 802}) EXPECT_EQ(ptre_decl_present(t), 0) << t;
}

// The order of the releases matters here: the root lives on as long as the chip record is held,
// and the last call finds nothing else and drops it.
TEST_P(DeclTest, ReleasingThePinListsAlone) {
    env.put(tre_head() + "chip 16 1 X\npin A\nendlist\nend\n");
    ASSERT_EQ(ptre_group15(), 0);
    ptre_end18(); // the chip record is still held
    int rc = 0;
    query_str(ptre_pins, &rc);
    EXPECT_EQ(rc, 15);
    EXPECT_EQ(query_str(ptre_chip), "(16 X (1))");
    ptre_end17();
    ptre_end18(); // nothing else held: the declarations go
    EXPECT_EQ(ptre_design_root(), nullptr);
}

// The items stand out of order in the file, 90 first and 87 last, so they must be found by number
// and not by position. The leading blank of pat is dropped, and item 88 without a text reads as an
// empty one.
TEST_P(DeclTest, HeaderItems) {
    env.put("head D NNNNNN\nnumber 1\nitem 90 date\nitem 86  pat\nitem 85 T\nitem 88\nitem 89 c\nitem 87 r\n"
            "endhdr\nchip 16 1 X\npin A\nendlist\nend\n");
    int rc = 0;
    query_str(ptre_hdr_item1, &rc);
    // The error code is 4 plus the item's place: 5 for the first item here, 10 for the sixth after
    // the release below.
    EXPECT_EQ(rc, 5); // not loaded
    ASSERT_EQ(ptre_group0(), 0);
    EXPECT_EQ(query_str(ptre_hdr_item1), "(85 T)");
    EXPECT_EQ(query_str(ptre_hdr_item2), "(86 pat)");
    EXPECT_EQ(query_str(ptre_hdr_item3), "(87 r)");
    EXPECT_EQ(query_str(ptre_hdr_item4), "(88 )");
    EXPECT_EQ(query_str(ptre_hdr_item5), "(89 c)");
    EXPECT_EQ(query_str(ptre_hdr_item6), "(90 date)");
    EXPECT_EQ(ptre_group0(), 0);
    ptre_end0();
    query_str(ptre_hdr_item6, &rc);
    EXPECT_EQ(rc, 10);
    // The declarations are found after the header items.
    EXPECT_EQ(ptre_group15(), 0);
}

// Six items are present, but 91 stands in for 87. The third query must report 7, that is 4 + 3,
// and the items after the gap must keep their places.
TEST_P(DeclTest, MissingHeaderItem) {
    env.put("head D NNNNNN\nnumber 1\nitem 85\nitem 86\nitem 88\nitem 89\nitem 90\nitem 91\nendhdr\n"
            "chip 16 1 X\npin A\nendlist\nend\n");
    ASSERT_EQ(ptre_group0(), 0);
    int rc = 0;
    query_str(ptre_hdr_item3, &rc);
    EXPECT_EQ(rc, 7);
    EXPECT_EQ(query_str(ptre_hdr_item4), "(88 )");
    ptre_end0();
}

TEST_P(DeclTest, ShortHeaderPart) {
    // Four items only: the reader stops at the header's end record and the
    // declarations behind it are still found.
    env.put("head D NNNNNN\nnumber 1\nitem 85 T\nitem 86\nitem 87\nitem 88\nendhdr\n"
            "chip 16 1 X\npin A\nendlist\nend\n");
    ASSERT_EQ(ptre_group0(), 0);
    EXPECT_EQ(query_str(ptre_hdr_item1), "(85 T)");
    int rc = 0;
    query_str(ptre_hdr_item5, &rc);
    // The fifth item was never read, so the code is 4 + 5 = 9.
    EXPECT_EQ(rc, 9);
    ptre_end0();
    ASSERT_EQ(ptre_group15(), 0);
    EXPECT_EQ(query_str(ptre_pins), "(0 (1 A))");
}

} // namespace
