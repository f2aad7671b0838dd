// The merge and the merged design writer; expected texts are written from
// the design source format.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "zlmjoin/merge.h"
#include "zlmjoin/textfile.h"
#include "zlmjoin/tests/pins.h"

namespace fs = std::filesystem;

namespace {

// Ignores all output and only counts the yes/no questions. A test sets the answer beforehand and
// checks the count to see whether the merge asked at all.
struct no_ui : zj_ui {
    int asked = 0;
    bool answer = true;
    void message(int, int, const std::vector<msg_value>&) override {}
    void status_message(int) override {}
    bool ask_yes_no(const std::string&) override {
        ++asked;
        return answer;
    }
    void show_log(const std::string&) override {}
    void show_status() override {}
};

// Appends a reference and raises the pin's reference count by hand, because the merge adds these
// counts up when it dissolves pins. In these tests flag 16 goes with a pin that was active high
// when referenced, 32 with an active low one, and 0x40 adds an inversion.
item* ref(item_list& l, item* pin, int flags, int suffix = 0) {
    item* r = new_item(item_pinref);
    r->a = pin;
    r->flags = static_cast<std::int16_t>(flags);
    r->suffix = static_cast<std::int16_t>(suffix);
    pin->pin->refs = static_cast<std::int16_t>(pin->pin->refs + 1);
    list_insert(l, r);
    return r;
}

// Appends an operator or fixed symbol by its code; 10 is written as ":=", 17 as "*" and 24 as "=".
void run(item_list& l, int code) {
    item* r = new_item(item_run);
    r->code = static_cast<std::int16_t>(code);
    list_insert(l, r);
}

// Code 12 opens the right side of an equation and 13 closes it. Both point to the reference on the
// left, through which the writer can tell whether that pin has changed polarity.
void mark(item_list& l, item* eq_ref, int code) {
    item* m = new_item(item_equ);
    m->a = eq_ref;
    m->code = static_cast<std::int16_t>(code);
    list_insert(l, m);
}

// Pads the declaration so that the semicolon stands at column 42. The declaration must not be
// longer than 42 characters, as the unsigned subtraction would wrap; longer lines are spelled out
// in the test.
std::string pin_line(const std::string& decl, const std::string& comment = "") {
    return decl + std::string(42 - decl.size(), ' ') + "; " + comment + "\n";
}

// The device starts at column 25 and is followed by one blank, so with chip and device both empty
// the CHIP line is 4 + 22 = 26 characters.
const std::string empty_header = "TITLE    \nPATTERN  \nREVISION \nAUTHOR   \nCOMPANY  \nDATE     \n"
                                 "CHIP" + std::string(22, ' ') + "\n";

// Both headings must be in the text. The 13 is the length of the first one, two line ends on
// either side of nine letters; without equations the result is empty.
std::string equations_of(const std::string& text) {
    const std::size_t a = text.find("\n\nEQUATIONS\n\n");
    const std::size_t b = text.find("\n\nSIMULATION\n\n");
    return text.substr(a + 13, b - a - 13);
}

struct writer : ::testing::Test {
    zj_state s;
    void TearDown() override { free_all(s); }
};

// Pins are added out of order to show the sorting: number 1 comes first, then the pin and the node
// that share number 3, and number 0, written as a question mark, goes last.
TEST_F(writer, SortOrderAndDeclarations) {
    add_pin(s.out_pins, "B", 3);
    add_pin(s.out_pins, "A", 0);
    add_pin(s.out_pins, "a", 3, kind_node);
    item* z = add_pin(s.out_pins, "Z", 1, kind_pin, pol_low, st_reg);
    z->pin->comment_read = "clock";
    const std::string t = merged_text(s);
    EXPECT_EQ(t, empty_header + pin_line("PIN  1 /Z REGISTERED ", "clock") + pin_line("PIN  3  B  ") +
                     pin_line("NODE 3  a  ") + pin_line("PIN  ?  A  ") + "\n\nEQUATIONS\n\n\n\nSIMULATION\n\n");
    // The list keeps the sorted order.
    EXPECT_EQ(get_name_str(s.out_pins.first, view_read), "Z");
    EXPECT_EQ(get_name_str(s.out_pins.last, view_read), "A");
}

TEST_F(writer, HeaderPairAndLongDeclaration) {
    s.header.title = "Merged";
    s.header.chip = "U1";
    s.header.device = "KVL20V8";
    item* clk = add_pin(s.out_pins, "CLK", 1, kind_pin, pol_low, st_reg);
    item* n = add_pin(s.out_pins, "ND", 2, kind_node, pol_high, st_comb);
    clk->a = n;
    n->a = clk;
    add_pin(s.out_pins, "VERY_LONG_NAME", 5, kind_pin, pol_low, st_comb)->a = nullptr;
    // This declaration comes to 45 characters with its pair, past column 42, so the comment
    // follows after a single blank instead of padding.
    item* q = add_pin(s.out_pins, "QQ", 6, kind_pin, pol_high, st_comb);
    item* p = add_pin(s.out_pins, "PARTNER_NAME_X", 7);
    q->a = p;
    p->a = q;
    const std::string t = merged_text(s);
    const std::string expected =
        "TITLE    Merged\nPATTERN  \nREVISION \nAUTHOR   \nCOMPANY  \nDATE     \n"
        "CHIP     U1              KVL20V8 \n" +
        pin_line("PIN  1 /CLK REGISTERED  PAIR ND") + pin_line("NODE 2  ND COMBINATORIAL  PAIR CLK") +
        pin_line("PIN  5 /VERY_LONG_NAME COMBINATORIAL ") +
        "PIN  6  QQ COMBINATORIAL  PAIR PARTNER_NAME_X ; \n" + // past column 42: one blank
        pin_line("PIN  7  PARTNER_NAME_X   PAIR QQ");
    EXPECT_EQ(t.substr(0, t.find("\n\nEQUATIONS")), expected);
}

TEST_F(writer, EquationsAndPolarity) {
    item* q = add_pin(s.out_pins, "Q", 2);
    item* a = add_pin(s.out_pins, "A", 3);
    item* b = add_pin(s.out_pins, "B", 4, kind_pin, pol_low);
    item_list& l = s.out_items;
    // Q := A * /B; then Q turned active low after reading.
    item* r = ref(l, q, 16);
    run(l, 10);
    // The opening mark follows the operator, so brackets added by a polarity change enclose the
    // whole right side and not its first term alone.
    mark(l, r, 12);
    ref(l, a, 16);
    run(l, 17);
    ref(l, b, 32 | 0x40);
    mark(l, r, 13);
    // The reference to Q was made while the pin was active high. Now that it is low, the writer
    // inverts both sides, which gives /Q on the left and /( ... ) on the right.
    pin_set_polarity(q, pol_low);
    EXPECT_EQ(equations_of(merged_text(s)), "/Q :=  /( A * /B )\n");
    // Settling makes the new polarity the pin's own, yet the reference still records the old one,
    // so the text must stay the same.
    pin_settle(q);
    EXPECT_EQ(equations_of(merged_text(s)), "/Q :=  /( A * /B )\n");
    // B turned active high: its reference, made while it was low and
    // inverted, now reads as B.
    pin_set_polarity(b, pol_high);
    // The change of polarity cancels the inversion stored in the reference, so /B becomes B, while
    // the brackets that come from Q remain.
    EXPECT_EQ(equations_of(merged_text(s)), "/Q :=  /( A * B )\n");
}

TEST_F(writer, OperatorsSuffixesAndBadItems) {
    item* q = add_pin(s.out_pins, "Q", 2);
    item* a = add_pin(s.out_pins, "A", 3);
    item_list& l = s.out_items;
    item* r = ref(l, q, 16, 50); // Q.CLKF
    run(l, 24);
    mark(l, r, 12);
    ref(l, a, 16 | 0x40, 611); // an inverted A.D keeps its inversion
    // In order these give ":+:", ":*:", a new line with a tab and "+", "/", "VCC", "GND", "*="
    // and, for the unknown 999, "ERROR". Writing goes on after an unknown code.
    for (int code : {14, 15, 16, 18, 74, 75, 700, 999}) run(l, code);
    // The pin's name is still written for an unknown suffix, with ERROR in place of the suffix:
    // "AERROR".
    ref(l, a, 16, 4242);
    item* lit = new_item(item_lit);
    lit->text1 = "(";
    list_insert(l, lit);
    // A mark that is neither 12 nor 13 is written as ERROR, and an item type that has no place in
    // an equation gives the "bad tag" line.
    mark(l, r, 77);
    list_insert(l, new_item(item_file));
    mark(l, r, 13);
    EXPECT_EQ(equations_of(merged_text(s)),
              "Q.CLKF = /( A.D ) :+:  :*: \n\t+ /VCCGND *= ERRORAERROR(ERRORbad tag 1024\n\n");
}

TEST_F(writer, WriteBesideAndRename) {
    // The process number in the directory name keeps test runs at the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("zlmjoin_writer_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string out = (dir / "OUT.ZLM").string();
    add_pin(s.out_pins, "A", 1);
    ASSERT_EQ(write_merged(s, out), 0);
    std::string text;
    ASSERT_TRUE(read_text_file(out, text));
    EXPECT_EQ(text, merged_text(s));
    // The parent directory does not exist, so the file cannot be created and the result is 1.
    EXPECT_EQ(write_merged(s, (dir / "nosuch" / "OUT.ZLM").string()), 1);
    // A target that cannot be replaced stays as it was, with nothing beside it.
    fs::create_directories(dir / "BLOCKED.ZLM");
    EXPECT_EQ(write_merged(s, (dir / "BLOCKED.ZLM").string()), 1);
    EXPECT_TRUE(fs::is_directory(dir / "BLOCKED.ZLM"));
    // The text is first written to a .part file beside the target, which must be gone again when
    // the replacement fails.
    EXPECT_FALSE(fs::exists(dir / "BLOCKED.ZLM.part"));
    fs::remove_all(dir);
}

struct merging : ::testing::Test {
    zj_state s;
    no_ui ui;
    void TearDown() override { free_all(s); }
};

TEST_F(merging, DissolvesIntoOutputPinsAndMovesTheRest) {
    item* oa = add_pin(s.out_pins, "A", 1);
    // Two earlier references are claimed without any items for them. X and Y bring one each, so
    // the sum of 4 shows that counts are added rather than recounted from the list.
    oa->pin->refs = 2;
    item* i1 = add_pin(s.in_pins, "X", 4);
    item* i2 = add_pin(s.in_pins, "Y", 5);
    item* i3 = add_pin(s.in_pins, "C", 6);
    pin_rename(i1, "A"); // both carry the output pin's name after settling
    // The lower case name shows that pins are matched without regard to case: both inputs dissolve
    // into A, and only C moves over as a pin of its own.
    pin_rename(i2, "a");
    ref(s.in_items, i1, 16);
    ref(s.in_items, i2, 16);
    ref(s.in_items, i3, 16);
    s.input_name = "IN.ZLM";
    s.flags.input_loaded = true;
    merge_input(s, ui);
    ASSERT_EQ(list_count(s.out_pins), 2u);
    EXPECT_EQ(oa->pin->refs, 4);
    EXPECT_EQ(pin_number(oa, view_read), 1); // the output pin keeps its attributes
    EXPECT_EQ(get_name_str(s.out_pins.last, view_read), "C");
    ASSERT_EQ(list_count(s.out_items), 3u);
    // References that pointed to the dissolved input pins must now point to the output pin, since
    // the input pins are gone after the merge.
    EXPECT_EQ(s.out_items.first->a, oa);
    EXPECT_EQ(s.out_items.first->next->a, oa);
    EXPECT_EQ(s.m1.files_combined, 1);
    EXPECT_TRUE(s.flags.output_changed);
    EXPECT_TRUE(s.flags.changed_since_save);
    // The file was recorded as IN.ZLM, so this also shows that the lookup ignores case.
    EXPECT_TRUE(in_combined(s, "in.zlm"));
    // A merge uses up its input: the flag is cleared and the lists are emptied, so another file
    // has to be loaded before the next one.
    EXPECT_FALSE(s.flags.input_loaded);
    EXPECT_EQ(s.in_pins.first, nullptr);
}

TEST_F(merging, FirstHeaderKept) {
    // Builds one header item as input; code 85 carries the title, and code 60 the chip in text1
    // with the device in text2.
    auto header = [this](int code, const char* t1, const char* t2 = "") {
        item* v = new_item(item_header);
        v->code = static_cast<std::int16_t>(code);
        v->text1 = t1;
        v->text2 = t2;
        list_insert(s.in_header, v);
    };
    header(85, "First");
    header(60, "U1", "KVL20V8");
    s.flags.input_loaded = true;
    merge_input(s, ui);
    EXPECT_TRUE(s.flags.header_present);
    header(85, "Second");
    header(60, "U2", "VEXA236");
    // The first merge cleared this flag, so it is set again for the second file. That file's
    // header is dropped as a whole, but its items must still leave in_header.
    s.flags.input_loaded = true;
    merge_input(s, ui);
    EXPECT_EQ(s.header.title, "First");
    EXPECT_EQ(s.header.chip, "U1");
    EXPECT_EQ(s.header.device, "KVL20V8");
    EXPECT_EQ(s.in_header.first, nullptr);
}

TEST_F(merging, OpenConflictsAskFirst) {
    add_pin(s.out_pins, "A", 1);
    add_pin(s.in_pins, "A", 1);
    s.flags.input_loaded = true;
    // The count is set by hand because detect_conflicts is not called; it is what makes the merge
    // ask.
    s.m1.pins_nodes = 1;
    ui.answer = false;
    merge_input(s, ui);
    EXPECT_EQ(ui.asked, 1);
    EXPECT_TRUE(s.flags.input_loaded); // nothing changed
    EXPECT_EQ(list_count(s.out_pins), 1u);
    // Once the resolution has been done, the same open count raises no question: asked stays at 1
    // and the merge goes through, although the answer is still set to no.
    s.flags.resolution_done = true;
    merge_input(s, ui);
    EXPECT_EQ(ui.asked, 1);
    EXPECT_FALSE(s.flags.input_loaded);
}

} // namespace
