// The file format and the reader core: header line, records, the design
// index, the answers to malformed files, finding sections in order.
#include "ptree/tests/support.h"

namespace {

// Two pins, A and B, and one equation. FinishReturnsToTheStart counts on exactly these two when it
// expects a signal count of 2, so a pin added here changes that test as well.
const std::string small_body =
    "chip 16 2 KVL16V8\n"
    "pin A\n"
    "pin B\n"
    "endlist\n"
    "eqns\n"
    "s (= A B)\n"
    "endeqns\n"
    "end\n";

// GetParam() is the program id of the profile under test. Tests that go through several files pass
// it to ptree_start before each one, so no state carries over from one file to the next.
struct ReaderTest : PtreeProfileTest {};
PTREE_BOTH_PROFILES(ReaderTest);

// Asks for flags 1 to 6 one by one and joins their texts. A flag that cannot be read adds nothing,
// so the result is then shorter than six characters and cannot match a full set of flags by
// accident. The node is freed either way.
std::string flags_of() {
    std::string flags;
    for (int k = 1; k <= 6; ++k) {
        ptre_node n = ptre_fresh_node();
        if (ptre_hdr_flag(n, k) == 0) flags += n.text;
        ptre_free_value(n);
    }
    return flags;
}

// For a nonzero code the name and flags are not compared, which is why the refused lines leave
// them empty.
struct header_case {
    const char* line;
    int code;
    const char* name;
    const char* flags;
};

// Blanks and tabs around the flags do not count, so "D\tN\tNNN N N" still yields six flags, the
// third of them read as a blank. The rule on case holds for the third flag alone: in "NNNXxX" the
// last three come back as they were written.
TEST_P(ReaderTest, HeaderLineForms) {
    // Flag 3 is kept only as a lower-case x; anything else reads as a blank.
    const header_case cases[] = {
        {"D NNNNNN", 0, "D", "NN NNN"},
        {"D N N N N N N", 0, "D", "NN NNN"},
        {"D     NNNNNN", 0, "D", "NN NNN"},
        {"D\tN\tNNN N N", 0, "D", "NN NNN"},
        {"D NNXNNN", 0, "D", "NN NNN"},
        {"D NNxNNN", 0, "D", "NNxNNN"},
        {"D NNNXxX", 0, "D", "NN XxX"},
        {"D ZYxWVU", 0, "D", "ZYxWVU"},
        {"D NN", 0, "D", "NN    "},      // missing flags read as blanks
        {"D", 0, "D", "      "},
        {"ABCDEFGHIJKL NNNNNN", 0, "ABCDEFGHIJKL", "NN NNN"}, // 12 characters
        {"ABCDEFGHIJKLM NNNNNN", 28, "", ""},                  // 13 characters
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ NNNNNN", 28, "", ""},
    };
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.line);
        // The header is read once a run, so without a new start the second case would still see
        // the header of the first.
        ptree_start(GetParam());
        env.put(tre_head(c.line) + small_body);
        ASSERT_EQ(ptre_open(), c.code);
        // A refused header leaves no title or flags to compare, so the 13-character name ends here
        // while the 12-character one goes on.
        if (c.code) continue;
        EXPECT_EQ(query_str(ptre_title), std::string("(0 ") + c.name + ")");
        EXPECT_EQ(flags_of(), c.flags);
    }
}

TEST_P(ReaderTest, FailedParseFileAnswers29) {
    const char* lines[] = {"ERROR", "ERRORS FOUND", "ERROR: syntax"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        ptree_start(GetParam());
        env.put(tre_head(line) + small_body);
        EXPECT_EQ(ptre_open(), 29);
        // There is no restart in between, so this also shows that a failed ptre_open does not turn
        // a later request for the design into a success.
        EXPECT_EQ(ptre_group15(), 29);
    }
    // Only the exact five capitals count inside the library.
    for (const char* line : {"error NNNNNN", "ERRO NNNNNN"}) {
        // "error" differs in case and "ERRO" is a letter short. Both are taken as ordinary design
        // names, and the file opens.
        SCOPED_TRACE(line);
        ptree_start(GetParam());
        env.put(tre_head(line) + small_body);
        EXPECT_EQ(ptre_open(), 0);
    }
}

// Files the prescan refuses; each case breaks one rule of the format.
struct malformed_case {
    // Shown through SCOPED_TRACE when a check fails. The files are long runs of numbers, so this
    // is what tells the cases apart in the test output.
    const char* what;
    std::string text;
};

TEST_P(ReaderTest, MalformedFilesAnswer29) {
    // A complete header: the title line, a line with two numbers, the six items 85 to 90 and the
    // closing -2 -2. Cases that start with it get past the header, so the refusal comes from what
    // follows.
    const std::string head = "D NNNNNN\n1 223\n1 85\n1 86\n1 87\n1 88\n1 89\n1 90\n-2 -2\n";
    // A complete CHIP section, closed by -3 -3. Added after head, it leaves the end record -9 -9
    // as the one thing still missing, which is the case "no -9 -9".
    const std::string chip = "1 60\n2 1 X\n2 16 2\n2 1 A\n2 1 B\n-3 -3\n";
    const malformed_case cases[] = {
        {"empty file", ""},
        {"header line only", "D NNNNNN\n"},
        {"one number on the header-number line", "D NNNNNN\n1\n1 85\n-2 -2\n" + chip + "-9 -9\n"},
        {"no header end", "D NNNNNN\n1 223\n1 85\n1 86\n"},
        {"no -3 -3 after CHIP", head + "1 60\n2 1 X\n2 16 2\n2 1 A\n-9 -9\n"},
        {"CHIP at the end of the file", head + "1 60\n2 1 X\n"},
        {"no -9 -9", head + chip},
        {"no -200 -200", head + chip + "2 512\n3 1 G\n3 1 A\n-9 -9\n"},
        {"no -102 -102", head + chip + "2 703\n3 1 P\n3 1 Q\n-9 -9\n"},
        {"no -5 -5", head + chip + "3 65\n3 24\n4 1 A\n4 1 B\n-9 -9\n"},
        {"no -4 -4", head + chip + "3 81\n3 1 A\n-9 -9\n"},
        {"no -6 -6", head + chip + "4 71\n4 1 A\n-9 -9\n"},
        {"a line that is no record", head + chip + "3 65\nthree 24\n-5 -5\n-9 -9\n"},
        {"a level beyond 16 bits", head + chip + "3 65\n70000 24\n-5 -5\n-9 -9\n"},
        {"a token beyond 16 bits", head + chip + "3 65\n3 -40000\n-5 -5\n-9 -9\n"},
        {"a record without its token", head + chip + "3 65\n3\n-5 -5\n-9 -9\n"},
        {"a text of 80 characters", head + chip + "3 65\n3 24 " + std::string(80, 'T') + "\n-5 -5\n-9 -9\n"},
        {"a line of 2000 characters", head + chip + std::string(2000, '7') + "\n-9 -9\n"},
        {"26 statement sections", head + chip + [] {
             // Sections of a single record are enough to reach the limit: 26 are refused here,
             // while AcceptedVariations reads 25.
             std::string s;
             for (int i = 0; i < 26; ++i) s += "3 523\n";
             return s + "-9 -9\n";
         }()},
        {"11 blocks", [&] {
             // This lambda captures by reference because it builds on head and chip. The eleven
             // blocks stand between the two, and the CHIP section after them is complete, so the
             // number of blocks is what gets refused.
             std::string s = head;
             for (int i = 0; i < 11; ++i) s += "1 500\n2 1 S\n2 16 1\n-3 -3\n1 0\n";
             return s + chip + "-9 -9\n";
         }()},
        {"Ctrl-Z before the end record", head + chip + "\x1A-9 -9\n"},
    };
    for (const malformed_case& c : cases) {
        SCOPED_TRACE(c.what);
        ptree_start(GetParam());
        // put_raw is given the level and token numbers themselves, not the short statements that
        // put is given, since these faults could not be written as statements.
        env.put_raw(c.text);
        EXPECT_EQ(ptre_open(), 29);
        // With a new start ptre_group15 is the first request of its run, so its 29 comes from its
        // own look at the file and not from the ptre_open above.
        ptree_start(GetParam());
        env.put_raw(c.text);
        EXPECT_EQ(ptre_group15(), 29);
    }
}

// The near side of the limits in MalformedFilesAnswer29: 25 statement sections against 26, and a
// text of 79 characters against 80. Ctrl-Z is accepted here because it comes after -9 -9, where
// nothing is read any more; before the end record it makes the file malformed.
TEST_P(ReaderTest, AcceptedVariations) {
    const std::string head = "D NNNNNN\n1 223 the rest is ignored\n1 85\n1 86\n1 87\n1 88\n1 89\n1 90\n-2 -2\n";
    const malformed_case cases[] = {
        {"25 statement sections", head + "1 60\n2 1 X\n2 16 1\n2 1 A\n-3 -3\n" + [] {
             std::string s;
             for (int i = 0; i < 25; ++i) s += "3 523\n";
             return s + "-9 -9\n";
         }()},
        {"a text of 79 characters", head + "1 60\n2 1 " + std::string(79, 'T') + "\n2 16 1\n2 1 A\n-3 -3\n-9 -9\n"},
        {"blank lines and tabs", head + "\n1\t60\n  2  1\tX\n\n2 16 1\n2 1 A\n-3 -3\n-9 -9\n"},
        {"CR LF line ends", "D NNNNNN\r\n1 1\r\n1 85\r\n1 86\r\n1 87\r\n1 88\r\n1 89\r\n1 90\r\n-2 -2\r\n"
                            "1 60\r\n2 1 X\r\n2 16 1\r\n2 1 A\r\n-3 -3\r\n-9 -9\r\n"},
        {"anything after the end record", head + "1 60\n2 1 X\n2 16 1\n2 1 A\n-3 -3\n-9 -9\ngarbage\n\x1A"},
    };
    // Each file has a pin A, so one check serves them all. Finding it shows that the records were
    // understood, not merely let through by the prescan.
    for (const malformed_case& c : cases) {
        SCOPED_TRACE(c.what);
        ptree_start(GetParam());
        env.put_raw(c.text);
        ASSERT_EQ(ptre_open(), 0);
        ASSERT_EQ(ptre_group15(), 0);
        int rc = 0;
        const std::string pins = query_str(ptre_pins, &rc);
        EXPECT_EQ(rc, 0);
        EXPECT_NE(pins.find("(1 A)"), std::string::npos) << pins;
    }
}

TEST_P(ReaderTest, TextsKeepInnerBlanksAndReadTabsAsBlanks) {
    env.put_raw("D NNNNNN\n1 1\n1 85 \t a\tb  c \n1 86\n1 87\n1 88\n1 89\n1 90\n-2 -2\n"
                "1 60\n2 1 X\n2 16 1\n2 1 A\n-3 -3\n-9 -9\n");
    ASSERT_EQ(ptre_group0(), 0);
    // The text was "\t a\tb  c ". The blanks before it are dropped, the tab between a and b
    // becomes one blank, and the two blanks before c and the one after it are kept.
    EXPECT_EQ(query_str(ptre_hdr_item1), "(85 a b  c )");
    ptre_end0();
}

TEST_P(ReaderTest, FileThatCannotBeOpened) {
    // Setting the name does not look for the file, so the answer is still 0. The missing file
    // shows up as 2 at the first request that has to open it, whichever of the three that is.
    EXPECT_EQ(ptre_set_file(env.path("NOSUCH.TRE")), 0);
    EXPECT_EQ(ptre_open(), 2);
    EXPECT_EQ(ptre_group15(), 2);
    EXPECT_EQ(ptre_fopen(), 2);
}

TEST_P(ReaderTest, FileNameLimits) {
    // The length is checked when the name is set, and 80 characters are refused with 3. No file of
    // either name has been written.
    EXPECT_EQ(ptre_set_file(std::string(79, 'a')), 0);
    EXPECT_EQ(ptre_set_file(std::string(80, 'a')), 3);
    // The DOS limit on the base name does not hold here.
    const std::string p = env.put(tre_head() + small_body, "ABCDEFGHI.TRE");
    // The base name ABCDEFGHI has nine characters, one more than DOS allows.
    EXPECT_EQ(ptre_set_file(p), 0);
    EXPECT_EQ(ptre_open(), 0);
}

TEST_P(ReaderTest, NameIsFoundBlindToCase) {
    env.put(tre_head() + small_body, "Design.Tre");
    // The file is on disk as Design.Tre, so on a file system that tells case apart the opening has
    // to search for a matching name.
    ASSERT_EQ(ptre_set_file(env.path("DESIGN.TRE")), 0);
    EXPECT_EQ(ptre_open(), 0);
}

TEST_P(ReaderTest, MissingSectionLeavesThePositionAlone) {
    // No GROUP section: asking for it answers 1, and the token-703
    // sections behind the place it searched are still found.
    env.put(tre_head() +
            "chip 16 2 X\npin A\npin B\nendlist\n"
            "s703 P Q M\n"
            "s801 text\n"
            "eqns\ns (= A M)\nendeqns\nend\n");
    ASSERT_EQ(ptre_group15(), 0);
    EXPECT_EQ(ptre_group19(), 1);
    ASSERT_EQ(ptre_group24(), 0);
    EXPECT_EQ(query_str(ptre_next24), "(703 (1 P) (1 Q) (1 M))");
    EXPECT_EQ(ptre_group45(), 0);
    EXPECT_EQ(query_str(ptre_next45), "(801 text)");
}

TEST_P(ReaderTest, SectionsAreFoundForwardOnly) {
    // Once the token-703 sections were read, the GROUP sections before
    // them lie behind the reading position.
    env.put(tre_head() + "chip 16 1 X\npin A\nendlist\ngroup G A\ns703 P Q M\nend\n");
    ASSERT_EQ(ptre_group15(), 0);
    ASSERT_EQ(ptre_group24(), 0);
    // The file does have a GROUP section, yet the answer is the same 1 as for a file without one.
    // Callers have to ask for sections in file order.
    EXPECT_EQ(ptre_group19(), 1);
}

TEST_P(ReaderTest, DesignIndex) {
    env.put(tre_head() +
            "chip 16 3 X\n"
            "pin A\npin (/ (B :=))\npin nc\n"
            "endlist\n"
            "pin (P (706 \"Q\"))\nendlist\nendlist\n"
            "group G A B\ngroup H A\n"
            "s703 P Q M N\n"
            "s801 t\ns802 u\n"
            "eqns\n"
            "off\n"
            "s (= A B)\n"
            "on\noff\n"
            "s (:= B (+ A M))\n"
            "endeqns\n"
            "sec81\ns (:= A B)\ns (= B A)\npart2\ns (= M N)\nend81\n"
            "sec71\ns x\ns (y (2 z))\nend71\n"
            "single 523\nsingle 524\n"
            "end\n");
    // ptre_open alone fills the index. No group has been requested yet, so the counts below come
    // from the pass over the file and not from nodes that were built.
    ASSERT_EQ(ptre_open(), 0);
    const ptre_index& ix = ptre_design_index();
    EXPECT_EQ(ix.present, 1);
    EXPECT_EQ(ix.blocks, 0);
    EXPECT_EQ(ix.chips, 1);
    EXPECT_EQ(ix.pin_list_parts, 2);
    EXPECT_EQ(ix.chip_records, 2);
    // 2 1 A, 2 18, 3 1 B, 4 10, 2 73, -3; 2 1 P, 3 706 Q, -3; -3.
    EXPECT_EQ(ix.pin_records, 10);
    EXPECT_EQ(ix.named_pins, 2); // A and B of pin list 1
    EXPECT_EQ(ix.groups, 2);
    // The head and the closing record count too: 512, G, A, B and the end make 5, and 512, H, A
    // and the end make 4.
    EXPECT_EQ(ix.group_records, 9);
    EXPECT_EQ(ix.sections_703, 1);
    // The head 703, the four names P, Q, M and N, and the closing record.
    EXPECT_EQ(ix.records_703, 6);
    EXPECT_EQ(ix.sections_801, 1);
    EXPECT_EQ(ix.records_801, 3);
    EXPECT_EQ(ix.sections_802, 1);
    EXPECT_EQ(ix.records_802, 3);
    EXPECT_EQ(ix.equation_sections, 1);
    EXPECT_EQ(ix.equations, 2);
    // Head, 301, 24 A B, 300, 301, 10 B 16 A M.
    EXPECT_EQ(ix.equation_records, 12);
    ASSERT_NE(ix.equation_counts, nullptr);
    // The counts leave out the section's head: 4 and 7 make 11, and the head brings
    // equation_records to 12.
    EXPECT_EQ(ix.equation_counts[0], 4); // its mark, its record, A, B
    EXPECT_EQ(ix.equation_counts[1], 7); // two marks, 10, B, 16, A, M
    EXPECT_EQ(ix.equation_marks[0], 1);
    EXPECT_EQ(ix.equation_marks[1], 2);
    EXPECT_EQ(ix.sections_81, 1);
    // Both parts together: two assignments before part2 and one after it.
    EXPECT_EQ(ix.assignments_81, 3);
    EXPECT_EQ(ix.items_81, 3); // the head, := A B, = B A
    EXPECT_EQ(ix.items_81_second, 2); // 82, = M N
    // The head, three records for each of the three assignments, and the 82 that starts the second
    // part: 1 + 9 + 1. The closing record is not counted, unlike in the GROUP and 703 counts.
    EXPECT_EQ(ix.records_81, 11);
    EXPECT_EQ(ix.sections_71, 1);
    EXPECT_EQ(ix.items_71, 2);
    // The head, then 1 and 3 records for the two items, as counts_71 gives them below.
    EXPECT_EQ(ix.records_71, 5);
    ASSERT_NE(ix.counts_71, nullptr);
    EXPECT_EQ(ix.counts_71[0], 1);
    EXPECT_EQ(ix.counts_71[1], 3);
    EXPECT_EQ(ix.statement_sections, 5);
    // The heads stand in file order, not sorted by token. The sizes repeat equation_records,
    // records_81 and records_71, and the two single sections hold nothing but their head.
    const int heads[] = {65, 81, 71, 523, 524};
    const int sizes[] = {12, 11, 5, 1, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ix.section_heads[i], heads[i]);
        EXPECT_EQ(ix.section_sizes[i], sizes[i]);
    }
    EXPECT_EQ(ix.header_items, 6);
    // Equation offsets exist in condense's profile only.
    EXPECT_EQ(ix.equation_offsets == nullptr, zlmjoin());
    EXPECT_EQ(ptre_value(52), 3);
    EXPECT_EQ(ptre_value(521), 2);
}

TEST_P(ReaderTest, OneEquationModeGathersNamesFromToken81Sections) {
    const std::string text = tre_head() +
                             "chip 16 1 X\npin A\nendlist\n"
                             "sec81\nat 3 (:= (2 \"S1\") (3 \"T1\"))\nat 3 (= (2 \"S0\"))\n"
                             "part2\nat 3 (= (3 \"S2\"))\nat 3 (:= (4 \"N\"))\nend81\nend\n";
    // The mode has to be on before ptre_open, because the names are gathered while the design is
    // indexed.
    ptre_set_one_eqn(true);
    env.put(text);
    ASSERT_EQ(ptre_open(), 0);
    if (zlmjoin()) {
        // zlmjoin's build has no such mode.
        EXPECT_EQ(ptre_list_count(1), 0);
        EXPECT_EQ(ptre_list_count(2), 0);
        return;
    }
    // After := the next record one level down is looked at once; "=" only
    // counts in the second part.
    ASSERT_EQ(ptre_list_count(1), 1);
    // S1 is the record right after :=. T1 comes second under it and is passed over, and S0 stands
    // under = in the first part, where = does not count.
    EXPECT_STREQ(ptre_entry_name(0, 1), "S1");
    ASSERT_EQ(ptre_list_count(2), 1);
    // S2 stands under = in the second part. N, under token 4, enters neither list.
    EXPECT_STREQ(ptre_entry_name(0, 2), "S2");
    EXPECT_EQ(ptre_entry(0, 2)->flag, 1);
    // Indexing again does not gather twice.
    ptre_release();
    ASSERT_EQ(ptre_group15(), 0);
    EXPECT_EQ(ptre_list_count(1), 1);

    // A new start drops the mode set above, so the same text now gathers nothing.
    ptree_start(program_id::condense);
    env.put(text);
    ASSERT_EQ(ptre_open(), 0);
    EXPECT_EQ(ptre_list_count(1), 0); // not in one-equation mode
}

TEST_P(ReaderTest, HasGroupFlags) {
    env.put(tre_head() + "chip 16 1 X\npin A\nendlist\ngroup G A\nend\n");
    EXPECT_EQ(ptre_has_group(19), 0);
    ASSERT_EQ(ptre_group15(), 0);
    // One request for group 15 sets the flags of 17 and 18 as well.
    EXPECT_EQ(ptre_has_group(15), 1);
    EXPECT_EQ(ptre_has_group(17), 1);
    EXPECT_EQ(ptre_has_group(18), 1);
    ASSERT_EQ(ptre_group19(), 0);
    EXPECT_EQ(ptre_has_group(19), 1);
    EXPECT_EQ(ptre_has_group(24), 0);
    // -1 is kept for numbers that name no group, so a caller can tell them from a group that has
    // not been read, which answers 0.
    EXPECT_EQ(ptre_has_group(99), -1);
    EXPECT_EQ(ptre_has_group(261), -1);
    ptre_end19();
    EXPECT_EQ(ptre_has_group(19), 0);
}

TEST_P(ReaderTest, ReleaseClosesAndLaterRequestsReopen) {
    env.put(tre_head() + "chip 16 1 X\npin A\nendlist\ngroup G A\ns703 P Q M\nend\n");
    ASSERT_EQ(ptre_group15(), 0);
    ASSERT_EQ(ptre_group19(), 0);
    // Giving up group 19 and then group 15 does not yet remove the root, since the root lives as
    // long as one of its records is held.
    ptre_end19();
    ptre_end15();
    EXPECT_NE(ptre_design_root(), nullptr); // the statement record still holds the 703 count
    ASSERT_EQ(ptre_group24(), 0);
    EXPECT_EQ(query_str(ptre_next24), "(703 (1 P) (1 Q) (1 M))");
    ptre_end24();
    // No ptre_group26 came before this, yet the call is needed: it gives up the statement record,
    // and the root goes with that last record.
    ptre_end26();
    EXPECT_EQ(ptre_design_root(), nullptr);
    // The reading position is kept: the GROUP sections lie behind it.
    EXPECT_EQ(ptre_group19(), 1);
}

TEST_P(ReaderTest, FinishReturnsToTheStart) {
    env.put(tre_head() + small_body);
    ASSERT_EQ(ptre_open(), 0);
    ASSERT_EQ(ptre_group15(), 0);
    EXPECT_EQ(ptre_group15(), 1); // asked before
    // Finishing goes further than releasing the groups one by one: it also clears the index and
    // the signal list, leaves no memory allocated and forgets the reading position. That is why
    // the file can be read again from its start without ptree_start.
    EXPECT_EQ(ptre_finish(), 0);
    EXPECT_EQ(ptre_design_root(), nullptr);
    EXPECT_EQ(ptre_design_index().present, 0);
    EXPECT_EQ(ptre_signal_count(), 0);
    EXPECT_EQ(zalloc_total(), 0u);
    // Everything can be read again.
    ASSERT_EQ(ptre_open(), 0);
    ASSERT_EQ(ptre_group15(), 0);
    EXPECT_EQ(ptre_signal_count(), 2);
}

} // namespace
