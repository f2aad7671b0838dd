#include <gtest/gtest.h>

#include "zlmjoin/swap.h"
#include "zlmjoin/tests/pins.h"

namespace {

item* add(zj_state& s, std::uint16_t kind) {
    item* it = new_item(kind);
    list_insert(s.out_items, it);
    return it;
}

// Q := /A * (B + C), with Q paired to B.
void small_design(zj_state& s) {
    s.opt.retc = "7";
    s.opt.retc_known = true;
    s.opt.output = "OUT.ZLM";
    s.input_name = "IN2.ZLM";
    s.paths.work_dir = "/home/user/my designs";
    s.flags.header_present = true;
    s.flags.output_changed = true;
    s.header.title = "Two words";
    s.header.chip = "U1";
    s.header.device = "KVL20V8";
    s.m1.files_combined = 2;
    s.m1.output_pins = 4;
    s.sort_order = 3;
    s.opt.bell = 1;
    add_combined(s, "OUT.ZLM");
    add_combined(s, "IN1.ZLM");
    item* q = add_pin(s.out_pins, "Q", 14, kind_pin, pol_low, st_reg);
    q->pin->comment_read = "the output; registered";
    item* a = add_pin(s.out_pins, "A", 2, kind_pin, pol_high, st_none);
    item* b = add_pin(s.out_pins, "B", 0, kind_node, pol_high, st_comb);
    add_pin(s.out_pins, "C", 3, kind_pin, pol_high, st_none);
    pin_rename(a, "A2"); // pending changes cross as values read
    q->a = b;
    b->a = q;
    item* r = add(s, item_pinref);
    r->a = q;
    r->flags = 32;
    add(s, item_run)->code = 10;
    item* m = add(s, item_equ);
    m->code = 12;
    m->a = r;
    item* ra = add(s, item_pinref);
    ra->a = a;
    ra->flags = 16 | 0x40;
    add(s, item_run)->code = 17;
    add(s, item_lit)->text1 = "(";
    item* rb = add(s, item_pinref);
    rb->a = b;
    rb->flags = 16;
    rb->suffix = 611;
    add(s, item_run)->code = 16;
    item* rc = add(s, item_pinref);
    rc->a = s.out_pins.last;
    rc->flags = 16;
    add(s, item_lit)->text1 = ")";
    item* e = add(s, item_equ);
    e->code = 13;
    e->a = r;
}

TEST(Swap, WrittenLineByLine) {
    zj_state s;
    small_design(s);
    const std::string expected =
        ";zlmjoin swap file.  Do not edit\n"
        "; Wed Oct 10 02:44:58 PDT 1990 (V 1.2.47)\n"
        "OPTFIRSTSTR 7 ;\n"
        "OUTPUTFILE OUT.ZLM ;\n"
        "INPUTFILE IN2.ZLM ;\n"
        "EDITOR ED.EXE ;\n"
        "FILETEMPLATE *.zlm           ;\n"
        "EDITTEMPLATE *.zlm           ;\n"
        "WORK_DIR /home/user/my designs\n"
        "NEWNAMETEMPLATE $_#             ;\n"
        "DUPFILE OUT.ZLM ; test\n"
        "DUPFILE IN1.ZLM ; test\n"
        "M1_STATS1 2 0 0 0 0 0 0 0 4 0 0 0 ;\n"
        "M1_STATS2 0 0 0 0 0 ;\n"
        "DEBUG 0 0 1 0 ; debug vexadebug bell kludge\n"
        "XX_STATS 24 80 1 1 0 0 3 1 1 0 ;\n"
        "TITLE    Two words\n"
        "PATTERN  \n"
        "REVISION \n"
        "AUTHOR   \n"
        "COMPANY  \n"
        "DATE     \n"
        "CHIP U1 ;\n"
        "DEVICE KVL20V8 ;\n"
        "PIN 0 Q 14 0 32 3 ;\n"
        "COMMENT  the output; registered\n"
        "PIN 1 A2 2 0 0 1 ;\n"
        "PIN 2 B 0 4 0 2 ;\n"
        "PIN 3 C 3 0 0 1 ;\n"
        "PAIR Q B ;\n"
        "ITEM_PINREF 32 0 Q ;\n"
        "ITEM_RUN 10 ;\n"
        "ITEM_EQU 12 Q ;\n"
        "ITEM_PINREF 80 0 A2 ;\n"
        "ITEM_RUN 17 ;\n"
        "ITEM_LIT ( ;\n"
        "ITEM_PINREF 16 611 B ;\n"
        "ITEM_RUN 16 ;\n"
        "ITEM_PINREF 16 0 C ;\n"
        "ITEM_LIT ) ;\n"
        "ITEM_EQU 13 Q ;\n"
        ";zlmjoin -- end of swap file.\n";
    EXPECT_EQ(swap_text(s), expected);
    free_all(s);
}

TEST(Swap, RoundTrip) {
    zj_state s;
    small_design(s);
    const std::string text = swap_text(s);
    zj_state t;
    t.opt.debug = 4; // the command line's -x is OR'd with the carried value
    read_swap_text(t, text);
    EXPECT_EQ(t.opt.retc, "7");
    EXPECT_EQ(t.opt.output, "OUT.ZLM");
    EXPECT_EQ(t.input_name, "IN2.ZLM");
    EXPECT_EQ(t.paths.work_dir, "/home/user/my designs");
    EXPECT_EQ(t.name_template, "$_#");
    EXPECT_EQ(t.file_template, "*.zlm");
    EXPECT_EQ(t.header.title, "Two words");
    EXPECT_EQ(t.header.chip, "U1");
    EXPECT_EQ(t.header.device, "KVL20V8");
    EXPECT_EQ(t.m1.files_combined, 2);
    EXPECT_EQ(t.m1.output_pins, 4);
    EXPECT_EQ(t.sort_order, 3);
    EXPECT_EQ(t.opt.bell, 1);
    EXPECT_EQ(t.opt.debug, 4);
    EXPECT_TRUE(t.flags.header_present);
    EXPECT_TRUE(t.flags.output_changed);
    EXPECT_TRUE(in_combined(t, "in1.zlm"));
    // Reading again writes the same text: pins, links, items and counters
    // (but for the OR'd -x value).
    std::string again = text;
    again.replace(again.find("DEBUG 0"), 7, "DEBUG 4");
    EXPECT_EQ(swap_text(t), again);
    const item* q = t.out_pins.first;
    EXPECT_EQ(q->pin->comment_read, "the output; registered");
    EXPECT_EQ(get_name_str(q->a, view_read), "B");
    EXPECT_EQ(q->a->a, q);
    EXPECT_EQ(q->pin->refs, 1);
    EXPECT_EQ(get_name_str(q->next, view_read), "A2");
    EXPECT_EQ(q->next->pin->changes, 0);
    free_all(s);
    free_all(t);
}

TEST(Swap, ReaderRules) {
    zj_state s;
    read_swap_text(s,
                   "; comment\r\n"
                   "pin 0 A 3 0 0 1 ;\r\n"      // lower case keyword
                   "PIN 1 B x 7 0 9 ;\n"        // bad number, unknown kind and storage
                   "M1_STATS1 5 ;\n"            // the other eleven read 0
                   "ITEM_LIT two words ;\n"     // first word only
                   "TITLE    \n"                // shorter than 10: empty
                   "AUTHOR   Jo  Smith \n"      // rest of the line, blanks kept
                   "XX_STATS 99 80 0 0 1 0 9 5 2 0 ;\n"
                   "OPTFIRSTSTR (null) ;\n"
                   "WORK_DIR (null)\n"
                   "PAIR A NOSUCH ;\n"
                   "PAIR A B ;\n"
                   "PAIR B A ;\n"               // B already has a partner: dropped
                   "UNKNOWN 1 2 3\n"
                   "\x1a"
                   "PIN 2 AFTER 1 0 0 1 ;\n");
    ASSERT_EQ(list_count(s.out_pins), 2u);
    const item* a = s.out_pins.first;
    const item* b = a->next;
    EXPECT_EQ(get_name_str(a, view_read), "A");
    EXPECT_EQ(pin_number(a, view_read), 3);
    EXPECT_EQ(pin_polarity(a, view_read), pol_high); // 0 reads as active high
    EXPECT_EQ(pin_kind(a, view_read), kind_pin);
    EXPECT_EQ(pin_number(b, view_read), 0);
    EXPECT_EQ(pin_kind(b, view_read), kind_pin);
    EXPECT_EQ(pin_storage(b, view_read), st_none);
    EXPECT_EQ(a->a, b);
    EXPECT_EQ(s.m1.files_combined, 5);
    EXPECT_EQ(s.m1.output_unref, 0);
    ASSERT_NE(s.out_items.first, nullptr);
    EXPECT_EQ(s.out_items.first->text1, "two");
    EXPECT_EQ(s.header.title, "");
    EXPECT_EQ(s.header.author, "Jo  Smith ");
    EXPECT_EQ(s.screen_rows, 24); // out of range: the default kept
    EXPECT_EQ(s.sort_order, 1);
    EXPECT_EQ(s.float_pins, 1);
    EXPECT_EQ(s.reuse_inputs, 2);
    EXPECT_TRUE(s.opt.null_flag);
    EXPECT_FALSE(s.opt.retc_known);
    EXPECT_TRUE(s.paths.work_dir.empty());
    free_all(s);
}

TEST(Swap, DamagedItemLines) {
    const char* cases[] = {
        "PIN 0 A 1 0 0 1 ;\nITEM_PINREF 16 0 NOSUCH ;\n",
        "PIN 0 A 1 0 0 1 ;\nITEM_EQU 12 A ;\n",
        "ITEM_EQU 13 A ;\n",
    };
    for (const char* c : cases) {
        zj_state s;
        EXPECT_THROW(read_swap_text(s, c), swap_damaged) << c;
        free_all(s);
    }
}

TEST(Swap, UnknownRetcAndWorkDirLeaveTheirLinesOut) {
    zj_state s;
    const std::string t = swap_text(s);
    EXPECT_EQ(t.find("OPTFIRSTSTR"), std::string::npos);
    EXPECT_EQ(t.find("WORK_DIR"), std::string::npos);
    EXPECT_EQ(t.find("(null)"), std::string::npos);
}

} // namespace
