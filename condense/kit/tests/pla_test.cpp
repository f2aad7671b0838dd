/*
 * Checks the PLA side of the kit: the words of ".type", the record with its labels and phase set,
 * and the reading of single cube rows. The row tests are tables: a text goes into a stream,
 * pla_read_cube takes one row from it, and the test compares the covers, the line count, the
 * outcome and what is left in the stream. Tests that replace a call-back put the default hooks
 * back at their end, since the hooks are shared by all tests of the program.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "condense/kit/pla.h"
#include "condense/kit/tests/kit_test_support.h"

namespace {

// Takes everything from the present position on, so it has to come last in a check: the stream is
// used up afterwards.
std::string rest_of(std::FILE* f) {
    std::string s;
    for (int c = std::getc(f); c != EOF; c = std::getc(f)) s += static_cast<char>(c);
    return s;
}

TEST(PlaTypes, EveryWordOfTheTable) {
    // The values add up: f is 1, d is 2, r is 4, and a closing c adds 256, so "fdc" is 256 + 2 + 1
    // = 259.
    const std::pair<const char*, int> words[] = {
        {"f", 1},      {"r", 4},      {"d", 2},       {"fd", 3},    {"fr", 5},     {"dr", 6},     {"fdr", 7},
        {"fc", 257},   {"rc", 260},   {"dc", 258},    {"fdc", 259}, {"frc", 261},  {"drc", 262},  {"fdrc", 263},
        {"pleasure", 8}, {"eqn", 16}, {"eqntott", 16}, {"kiss", 128}, {"cons", 256}, {"scons", 512},
    };
    for (const auto& [word, flags] : words) EXPECT_EQ(pla_type_of(word), flags) << word;
    // Only whole words in the table's own spelling match. Another case, another letter order, a
    // trailing blank or the beginning of a longer word give -1.
    for (const char* word : {"", "F", "rf", "fdrr", "x", "f ", "fcd", "eqnt"}) EXPECT_EQ(pla_type_of(word), -1) << word;
    // Twenty words are listed above, so a word added to the table without an entry here fails the
    // test.
    EXPECT_EQ(pla_types.size(), 20u);
}

TEST(PlaRecord, LabelsThroughTheCallBack) {
    const cube_desc d = cube_desc_make(3, 2);
    pla_ptr pla = pla_new(pla_type_f);
    pla_set_labels(*pla, d);
    // Three inputs with two parts each and two outputs make 3 * 2 + 2 = 8 labels, which are empty
    // by default.
    EXPECT_EQ(pla->label, std::vector<std::string>(8));

    // Static, so that the lambda can write it without a capture.
    static int asked = -1;
    kit_hooks h = kit_default_hooks();
    h.labels = [](pla_record& p, int parts) {
        asked = parts;
        p.label.assign(static_cast<std::size_t>(parts), "x");
    };
    kit_set_hooks(h);
    pla_ptr other = pla_new(pla_type_f);
    pla_set_labels(*other, d);
    EXPECT_EQ(asked, 8);
    EXPECT_EQ(other->label[7], "x");
    kit_set_hooks(kit_default_hooks());
}

TEST(PlaRecord, PhaseSet) {
    const cube_desc d = cube_desc_make(2, 3);
    pla_ptr pla = pla_new(pla_type_f | pla_type_r);
    EXPECT_FALSE(pla->phase);
    EXPECT_TRUE(pla_phase(*pla, d, 1)); // no phase set: every output positive
    // Makes the set with each output positive; only then is there a set in which a single output
    // can be turned negative.
    pla_phase_init(*pla, d);
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(pla_phase(*pla, d, j));
    pla_set_phase(*pla, d, 1, false);
    EXPECT_TRUE(pla_phase(*pla, d, 0));
    EXPECT_FALSE(pla_phase(*pla, d, 1));
    EXPECT_TRUE(pla_phase(*pla, d, 2));
    pla_phase_init(*pla, d); // an existing set stays as it is
    EXPECT_FALSE(pla_phase(*pla, d, 1));
}

TEST(PlaRecord, CubeTextThroughTheCallBack) {
    kit_hooks h = kit_default_hooks();
    h.cube_text = [](const cube_desc& d, const set_word* c) { return std::string("cube of ") + std::to_string(d.inputs); };
    kit_set_hooks(h);
    const cube_desc d = cube_desc_make(5, 1);
    set_ptr s = set_new(d);
    EXPECT_EQ(cube_text(d, s.get()), "cube of 5");
    kit_set_hooks(kit_default_hooks());
}

TEST(PlaReadCube, Rows) {
    struct row {
        int inputs, outputs, type;
        std::string text;
        row_status status;
        std::vector<std::string> f, d, r; // cubes received
        int lines;                        // lines counted
        bool split;
        std::string left;                 // what stays in the stream
    };
    const int f = pla_type_f, fd = pla_type_f | pla_type_d, fr = pla_type_f | pla_type_r, fdr = 7;
    // The outputs 4, 3 and 2 mean the same as 1, 0 and -, so "1 432" gives the same cubes as "1
    // 10-", and ~ enters no cover. Among the inputs 2 reads as -, while ? keeps a value of its
    // own, and | is passed over like a blank.
    const row rows[] = {
        {4, 1, f, "01-? 1\nnext", row_status::read, {"01-? 1"}, {}, {}, 0, false, "\nnext"},
        {3, 1, f, "1|0 \t2\t1 rest", row_status::read, {"10- 1"}, {}, {}, 0, false, " rest"},
        {3, 1, f, "01\n1 1\n", row_status::read, {"011 1"}, {}, {}, 1, true, "\n"},
        {3, 1, f, "01\r\n1\n\n 1", row_status::read, {"011 1"}, {}, {}, 3, true, ""},
        {2, 1, f, "2- 1", row_status::read, {"-- 1"}, {}, {}, 0, false, ""},
        {0, 1, f, " 1\n", row_status::read, {" 1"}, {}, {}, 0, false, "\n"},
        // An output sets a cover only when the type has it.
        {2, 1, f, "01 0", row_status::read, {}, {}, {}, 0, false, ""},
        {2, 1, fr, "01 0", row_status::read, {}, {}, {"01 1"}, 0, false, ""},
        {2, 1, f, "01 -", row_status::read, {}, {}, {}, 0, false, ""},
        {2, 1, fd, "1- -", row_status::read, {}, {"1- 1"}, {}, 0, false, ""},
        {2, 1, fd, "1- 2", row_status::read, {}, {"1- 1"}, {}, 0, false, ""},
        {2, 1, fdr, "1- ~", row_status::read, {}, {}, {}, 0, false, ""},
        {1, 3, fdr, "1 10-", row_status::read, {"1 100"}, {"1 001"}, {"1 010"}, 0, false, ""},
        {1, 3, fdr, "1 432", row_status::read, {"1 100"}, {"1 001"}, {"1 010"}, 0, false, ""},
        {1, 3, fdr, "0 ~1~", row_status::read, {"0 010"}, {}, {}, 0, false, ""},
        {1, 3, f, "0 111", row_status::read, {"0 111"}, {}, {}, 0, false, ""},
        // Any other character drops the row and gives the rest of its line.
        {3, 1, f, "0x1 1\nnext", row_status::dropped, {}, {}, {}, 1, false, "next"},
        {3, 1, f, "01\n1 z 9\nnext", row_status::dropped, {}, {}, {}, 2, true, "next"},
        {3, 1, f, "#01 1", row_status::dropped, {}, {}, {}, 0, false, ""},
        {3, 1, f, "011 .", row_status::dropped, {}, {}, {}, 0, false, ""},
        // The end inside a row; a Ctrl-Z stays for the caller.
        {3, 1, f, "01", row_status::truncated, {}, {}, {}, 0, false, ""},
        {3, 1, f, "011 ", row_status::truncated, {}, {}, {}, 0, false, ""},
        {3, 1, f, "0\x1a", row_status::truncated, {}, {}, {}, 0, false, "\x1a"},
    };
    for (const row& r : rows) {
        const cube_desc d = cube_desc_make(r.inputs, r.outputs);
        pla_ptr pla = pla_new(r.type);
        text_stream in(r.text);
        // A start other than 0 shows that the reading adds to the caller's count instead of
        // setting it.
        int line = 10;
        const row_outcome out = pla_read_cube(in.file, d, *pla, line);
        EXPECT_EQ(out.status, r.status) << r.text;
        // The three covers exist after the first row whatever the type is, and even when the row
        // was dropped or cut short. The comparisons below dereference them, so the test must stop
        // here if one is null.
        ASSERT_TRUE(pla->F && pla->D && pla->R) << r.text;
        EXPECT_EQ(rows_of(d, *pla->F), r.f) << r.text;
        EXPECT_EQ(rows_of(d, *pla->D), r.d) << r.text;
        EXPECT_EQ(rows_of(d, *pla->R), r.r) << r.text;
        EXPECT_EQ(line, 10 + r.lines) << r.text;
        EXPECT_EQ(out.split, r.split) << r.text;
        EXPECT_EQ(rest_of(in.file), r.left) << r.text;
    }
}

TEST(PlaReadCube, ADroppedRowTellsItsCharacterLineAndRest) {
    struct row {
        std::string text;
        int bad_char, bad_line;
        std::string rest;
    };
    const row rows[] = {
        {"0x1 1\nnext", 'x', 1, "1 1\n"},
        {"01\n1 z 9\nnext", 'z', 2, " 9\n"},
        {"01-5", '5', 1, ""},
        {"01- 1", 0, 0, ""}, // read: nothing dropped
        {"?!", '!', 1, ""},
        {"0\n\n1\t,; rest\r\nnext", ',', 3, "; rest\r\n"},
    };
    const cube_desc d = cube_desc_make(3, 1);
    for (const row& r : rows) {
        pla_ptr pla = pla_new(pla_type_f);
        text_stream in(r.text);
        int line = 1;
        const row_outcome out = pla_read_cube(in.file, d, *pla, line);
        EXPECT_EQ(out.bad_char, r.bad_char) << r.text;
        EXPECT_EQ(out.bad_line, r.bad_line) << r.text;
        EXPECT_EQ(out.rest, r.rest) << r.text;
    }
}

TEST(PlaReadCube, CoversOfAnotherSetSizeAreFatal1601) {
    fatal_capture fc;
    const cube_desc d3 = cube_desc_make(3, 1), d4 = cube_desc_make(4, 1);
    pla_ptr pla = pla_new(pla_type_f);
    // Put in beforehand, this cover is laid out for four inputs, while the row is read with a
    // description of three.
    pla->F = cover_new(d4, 10);
    text_stream in("011 1");
    int line = 1;
    EXPECT_THROW(pla_read_cube(in.file, d3, *pla, line), main_unwind);
    EXPECT_EQ(fatal_capture::number(), 1601);
}

TEST(PlaReadCube, RowsFollowingEachOther) {
    const cube_desc d = cube_desc_make(3, 1);
    pla_ptr pla = pla_new(pla_type_f | pla_type_r);
    text_stream in("011 1\n1-0 0\n--1 1\n");
    int line = 1;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pla_read_cube(in.file, d, *pla, line).status, row_status::read);
        EXPECT_EQ(std::getc(in.file), '\n'); // the caller's loop takes the newline
        ++line;
    }
    EXPECT_EQ(rows_of(d, *pla->F), (std::vector<std::string>{"011 1", "--1 1"}));
    EXPECT_EQ(rows_of(d, *pla->R), (std::vector<std::string>{"1-0 1"}));
    // capacity counts the room made, not the cubes: F holds two cubes here and has room for ten.
    EXPECT_EQ(pla->F->capacity, 10);
    // The start of 1 plus the three line ends this loop took; the row reading added none, as no
    // row was split.
    EXPECT_EQ(line, 4);
}

} // namespace
