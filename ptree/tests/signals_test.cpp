// Signal lists: entering the pin lists, resolving names, the accessors by
// number and by index, and the misuses that raise message 90.
#include "ptree/tests/support.h"

namespace {

// The text for load_pins must end each pin with a line break, because endlist is added right
// behind it. A failed ASSERT_EQ in here leaves load_pins alone, and the calling test goes on.
struct SignalsTest : PtreeProfileTest {
    void load_pins(const std::string& pins) {
        env.put(tre_head() + "chip 16 2 X\n" + pins + "endlist\nend\n");
        ASSERT_EQ(ptre_group15(), 0);
    }
};
PTREE_BOTH_PROFILES(SignalsTest);

TEST_P(SignalsTest, PinListEntries) {
    // 2 18 / 3 1 A / 4 10 / 2 1 B, then 2 73 and the other reserved names.
    load_pins("pin (/ (A :=))\npin B\npin nc\npin vcc\npin gnd\npin pwr\n");
    ASSERT_EQ(ptre_signal_count(), 6);
    const char* names[] = {"A", "B", "NC", "VCC", "GND", "POWER_UP"};
    // Signal numbers start at 1, while entry and lookup indexes start at 0, so number i + 1 and
    // index i are the same signal. Reserved names are stored in capitals, and pwr is stored as
    // POWER_UP.
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(ptre_signal_name(i + 1), names[i]);
        EXPECT_STREQ(ptre_entry_name(i, 0), names[i]);
        EXPECT_EQ(ptre_signal_lookup(names[i], 0), i);
    }
    // A pin written with "/" has flag 0 and a plain one has flag 1.
    EXPECT_EQ(ptre_signal_flag(1), 0);
    EXPECT_EQ(ptre_signal_flag(2), 1);
    if (zlmjoin()) {
        // One flag-and-name text per entry; storage is passed over.
        EXPECT_STREQ(ptre_entry(0, 0)->name, "/A");
        EXPECT_STREQ(ptre_entry(1, 0)->name, " B");
        EXPECT_EQ(ptre_entry(0, 0)->storage, 0);
    } else {
        EXPECT_STREQ(ptre_entry(0, 0)->name, "A");
        // 10 is the token of the := record that follows A in the pin list. B has no such record
        // and keeps 0.
        EXPECT_EQ(ptre_entry(0, 0)->storage, 10);
        EXPECT_EQ(ptre_entry(1, 0)->storage, 0);
    }
}

TEST_P(SignalsTest, ExtraTextAndItsIndex) {
    // P carries two extras: its storage, the = record with token 24, and a 706 text that names
    // another pin of the same list.
    load_pins("pin (P = (706 \"N\"))\npin Q\npin N\n");
    EXPECT_EQ(ptre_signal_count(), 3);
    // zlmjoin passes over the text as it does the storage, so no signal can be named by one and
    // the index stays 0.
    if (zlmjoin()) {
        EXPECT_EQ(ptre_signal_text(1, 0), nullptr);
        EXPECT_EQ(ptre_signal_index(3), 0);
        return;
    }
    EXPECT_STREQ(ptre_signal_text(1, 0), "N");
    EXPECT_EQ(ptre_entry(0, 0)->storage, 24);
    EXPECT_EQ(ptre_signal_index(3), 1); // N is named by signal 1's extra text
    // 0 means that no extra text names Q. Signal numbers start at 1, so it cannot be mistaken for
    // a signal.
    EXPECT_EQ(ptre_signal_index(2), 0);
}

TEST_P(SignalsTest, StorageBeforeAnyEntryIsIgnored) {
    // Storage and text belong to the entry before them. Here there is none yet, and they must not
    // be saved up for A, which comes later.
    load_pins("pin :=\npin (706 \"T\")\npin A\n");
    ASSERT_EQ(ptre_signal_count(), 1);
    EXPECT_STREQ(ptre_signal_name(1), "A");
    EXPECT_EQ(ptre_entry(0, 0)->storage, 0);
    EXPECT_EQ(ptre_entry(0, 0)->text, nullptr);
}

TEST_P(SignalsTest, LookupIsExactAndBounded) {
    load_pins("pin Abc\npin B\n");
    EXPECT_EQ(ptre_signal_lookup("Abc", 0), 0);
    // Signal names are compared with their case, unlike the name of the design file.
    EXPECT_EQ(ptre_signal_lookup("ABC", 0), -1);
    EXPECT_EQ(ptre_signal_lookup("abc", 0), -1);
    EXPECT_EQ(ptre_signal_lookup("", 0), -1);
    EXPECT_EQ(ptre_signal_lookup(nullptr, 0), -1);
    EXPECT_EQ(ptre_signal_lookup("Abc", 4), -1);
    EXPECT_EQ(ptre_signal_lookup("Abc", -1), -1);
    EXPECT_EQ(ptre_signal_lookup("Abc", 3), -1); // list 3 is accepted, and empty
    // The accessors by index answer null outside the list; with two entries, index 2 is already
    // past the end. Those that take a signal number raise message 90 instead.
    EXPECT_EQ(ptre_entry_name(-1, 0), nullptr);
    EXPECT_EQ(ptre_entry_name(2, 0), nullptr);
    EXPECT_EQ(ptre_entry_name(0, 7), nullptr);
    EXPECT_EQ(ptre_entry(2, 0), nullptr);
    EXPECT_EQ(ptre_entry(-5, 0), nullptr);
}

TEST_P(SignalsTest, SignalUsed) {
    load_pins("pin nc\npin gnd\npin vcc\npin Q\npin Nc\n");
    // nc, gnd and vcc are reserved and do not count as used. The last pin is written Nc, which is
    // not the reserved spelling, so it is a signal like Q and gives 1.
    const int used[] = {0, 0, 0, 1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ptre_signal_used(i), used[i]) << i;
    EXPECT_EQ(ptre_signal_used(5), 0);
    EXPECT_EQ(ptre_signal_used(-1), 0);
}

TEST_P(SignalsTest, AppendGrowsTheList) {
    // The number passed in must be the next free one. The loop keeps to that from 1 to 120, and
    // the names read back afterwards show that growing the list lost none of the entries checked.
    for (int i = 1; i <= 120; ++i) ptre_signal_append(i, ("S" + std::to_string(i)).c_str());
    ASSERT_EQ(ptre_signal_count(), 120);
    EXPECT_STREQ(ptre_signal_name(51), "S51");
    EXPECT_STREQ(ptre_signal_name(120), "S120");
    EXPECT_EQ(ptre_signal_flag(100), 1);
    EXPECT_EQ(ptre_entry(99, 0)->storage, 0);
    ptre_signal_set_flag(100, 0);
    EXPECT_EQ(ptre_signal_flag(100), 0);
    // A flag is kept as 0 or 1, so 7 reads back as 1.
    ptre_signal_set_flag(100, 7);
    EXPECT_EQ(ptre_signal_flag(100), 1);
}

TEST_P(SignalsTest, SignalSetFillsWithNc) {
    load_pins("pin A\npin B\n");
    ptre_signal_entry e{};
    // The entry in the profile's own form: zlmjoin's name carries its flag.
    char name[] = "/E";
    char text[] = "T";
    // Stepping over the first character leaves "E" for condense, while zlmjoin gets "/E", in which
    // the slash stands for flag 0.
    e.name = zlmjoin() ? name : name + 1;
    e.flag = 0;
    e.storage = 700;
    e.text = text;
    // The list has two signals, so setting number 5 first fills 3 and 4 with NC. Appending with
    // the same gap would raise message 90.
    ptre_signal_set(5, e);
    ASSERT_EQ(ptre_signal_count(), 5);
    EXPECT_STREQ(ptre_signal_name(3), "NC");
    EXPECT_STREQ(ptre_signal_name(4), "NC");
    EXPECT_STREQ(ptre_signal_name(5), "E");
    EXPECT_EQ(ptre_signal_flag(5), 0);
    if (zlmjoin()) {
        EXPECT_STREQ(ptre_entry(4, 0)->name, "/E");
        // The entry came with storage 700 and the text "T", but zlmjoin keeps neither.
        EXPECT_EQ(ptre_entry(4, 0)->storage, 0);
        EXPECT_EQ(ptre_signal_text(5, 0), nullptr);
    } else {
        EXPECT_EQ(ptre_entry(4, 0)->storage, 700);
        EXPECT_STREQ(ptre_signal_text(5, 0), "T");
    }
    // An entry without a name keeps the old one.
    ptre_signal_entry keep{};
    keep.flag = 1;
    ptre_signal_set(1, keep);
    EXPECT_STREQ(ptre_signal_name(1), "A");
    EXPECT_EQ(ptre_signal_flag(1), 1);
}

TEST_P(SignalsTest, RenamingLeavesResolvedNodesValid) {
    load_pins("pin A\npin B\n");
    ptre_node n = ptre_fresh_node();
    n.token = 1;
    n.text = strsave("B");
    n.own_text = true;
    ptre_resolve_signals(n, 0);
    // The number put into a node is an index from 0, so 1 means signal number 2, the one renamed
    // next.
    ASSERT_EQ(n.number, 1);
    ptre_set_signal_name(2, "RENAMED");
    EXPECT_STREQ(ptre_signal_name(2), "RENAMED");
    EXPECT_STREQ(n.text, "B"); // the old name is still there to read
    // The library's own pin list nodes too: handing them out copies them.
    ptre_node pins = ptre_fresh_node();
    ASSERT_EQ(ptre_pins(pins), 0);
    EXPECT_EQ(node_str(pins), "(0 (1 A) (1 B))");
    ptre_free_value(pins);
    ptre_free_value(n);
    // Lookups go by the new name at once, and the old one no longer leads to the signal, even
    // though nodes resolved earlier can still read it.
    EXPECT_EQ(ptre_signal_lookup("RENAMED", 0), 1);
    EXPECT_EQ(ptre_signal_lookup("B", 0), -1);
}

TEST_P(SignalsTest, ResolvingReservedNames) {
    load_pins("pin vcc\npin gnd\npin A\n");
    // (16 (74) (17 (75) (77) (1 A) (1 Z)))
    ptre_node n = ptre_fresh_node();
    n.token = 16;
    // The child count has to be set along with the array, because resolving and freeing go through
    // the children by that count.
    n.children = ptre_alloc_nodes(2);
    n.child_count = 2;
    n.children[0].token = 74;
    ptre_node& p = n.children[1];
    p.token = 17;
    p.children = ptre_alloc_nodes(4);
    p.child_count = 4;
    p.children[0].token = 75;
    p.children[1].token = 77;
    p.children[2].token = 1;
    p.children[2].text = strsave("A");
    // Marks the strsave copy as belonging to the node, so that it is freed with the node.
    p.children[2].own_text = true;
    p.children[3].token = 1;
    p.children[3].text = strsave("Z");
    p.children[3].own_text = true;
    ptre_resolve_signals(n, 0);
    if (zlmjoin()) {
        // Only POWER_UP gets its reserved name.
        EXPECT_EQ(node_str(n), "(16 (74) (17 (75) (77 POWER_UP) (1 A) (1 Z)))");
        // The list does contain VCC, but zlmjoin does not look up token 74, so the node keeps -1.
        EXPECT_EQ(n.children[0].number, -1);
    } else {
        EXPECT_EQ(node_str(n), "(16 (74 VCC) (17 (75 GND) (77 POWER_UP) (1 A) (1 Z)))");
        // The pins were entered as vcc, gnd, A, so their indexes are 0, 1 and 2.
        EXPECT_EQ(n.children[0].number, 0);
        EXPECT_EQ(p.children[0].number, 1);
    }
    EXPECT_EQ(p.children[1].number, -1); // no POWER_UP signal
    EXPECT_EQ(p.children[2].number, 2);
    EXPECT_EQ(p.children[3].number, -1);
    // Z is not in the list. Such a node is left with number -1 and list 255, so neither can be
    // taken for a real place.
    EXPECT_EQ(p.children[3].list, 255);
    // Resolving again changes nothing and frees nothing twice.
    ptre_resolve_signals(n, 0);
    EXPECT_EQ(p.children[2].number, 2);
    ptre_free_value(n);
}

TEST_P(SignalsTest, SignalNumberZeroIsMessage90) {
    load_pins("pin A\n");
    if (zlmjoin()) {
        // zlmjoin writes the text to the console and ends with exit code 1.
        const std::string out = env.path("console.txt");
        // The statement runs in a child process, because the call ends the program. EXPECT_EXIT
        // matches what is written to stderr, while the message goes to stdout, so the child sends
        // stdout to a file that is read here afterwards.
        EXPECT_EXIT(
            {
                std::freopen(out.c_str(), "w", stdout);
                ptre_signal_name(0);
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_NE(read_all(out).find("INTERNAL_ERROR Z9 Call to Ptre function with illegal parameter"),
                  std::string::npos);
        return;
    }
    testing::internal::CaptureStdout();
    // condense does not end the process; it leaves the call by throwing main_unwind. The text has
    // been written by then, and the message state stays fatal after the exception is caught.
    EXPECT_THROW(ptre_signal_name(0), main_unwind);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("INTERNAL_ERROR Z9 Call to Ptre function with illegal parameter"), std::string::npos);
    EXPECT_EQ(msg_state(), state_fatal);
}

TEST(SignalsMisuse, NumbersOutsideTheListAreMessage90) {
    // These cases run under condense alone, since zlmjoin would end the whole test program at the
    // first one.
    ptree_start(program_id::condense);
    // With a single signal in the list, 1 is the one valid number and 2 the next to append. So 2
    // is already too high for a name, and appending 5 would leave a hole.
    ptre_signal_append(1, "A");
    struct misuse_case {
        const char* what;
        // A plain function pointer is enough because none of the lambdas in the table captures
        // anything.
        void (*call)();
    };
    const misuse_case cases[] = {
        {"name of 0", [] { ptre_signal_name(0); }},
        {"flag of 0", [] { ptre_signal_flag(0); }},
        {"set flag of 0", [] { ptre_signal_set_flag(0, 1); }},
        {"text of 0", [] { ptre_signal_text(0, 0); }},
        {"index of 0", [] { ptre_signal_index(0); }},
        {"rename 0", [] { ptre_set_signal_name(0, "X"); }},
        {"set 0", [] { ptre_signal_set(0, ptre_signal_entry{}); }},
        {"name past the count", [] { ptre_signal_name(2); }},
        {"negative number", [] { ptre_signal_flag(-4); }},
        {"text of list 9", [] { ptre_signal_text(1, 9); }},
        {"append leaving a hole", [] { ptre_signal_append(5, "X"); }},
        {"append over an entry", [] { ptre_signal_append(1, "X"); }},
    };
    for (const misuse_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left the message state fatal, so it is reset to let each misuse start
        // from a clean state.
        msg_reset();
        testing::internal::CaptureStdout();
        EXPECT_THROW(c.call(), main_unwind);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Z9"), std::string::npos);
    }
    // None of the refused calls changed the list, not even the appends or the set.
    EXPECT_EQ(ptre_signal_count(), 1);
    ptre_finish();
    EXPECT_EQ(zalloc_total(), 0u);
}

} // namespace
