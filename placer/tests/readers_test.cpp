// The design readers' stand-ins and the placement-file reader.
#include "placer/passes.h"
#include "placer/symtab.h"
#include "placer/tests/fixture.h"
#include "placer/tok.h"

namespace placer::test {
namespace {

// Feeds small design texts to Rd_tre and Rd_pla and checks the symbols, signal records and fault
// lines they leave behind. A test passes its text to read, which opens it as R.design and runs one
// reader; the outcome is then looked up in the run state R, with Fnd_Sym, or in the report text
// that faults cuts up. Tests with several rows repeat SetUp and TearDown by hand, so that symbols
// and report text don't pass from one row to the next. The placement-file reader takes its input
// from R.plc instead and must leave no symbols, errors or report text.
class readers : public placer_test {
protected:
    void SetUp() override {
        placer_test::SetUp();
        open_db_and_report();
        Sym_init();
    }
    // Reads text with Rd_tre or Rd_pla; answers the run's exit code or 0.
    int read(const std::string& text, bool pla) {
        // The readers take no argument but the stream in R.design, so the text must be on disk and
        // open before either is called.
        spit(dir / "work" / "d", text);
        R.design.reset(std::fopen((dir / "work" / "d").c_str(), "rb"));
        try {
            pla ? Rd_pla() : Rd_tre();
        } catch (const run_exit& e) {
            // A reader that gives up throws run_exit; turning it into a return value lets a test
            // check the code, such as -2 for a corrupt design.
            return e.code;
        }
        return 0;
    }
    std::vector<std::string> faults() {
        std::vector<std::string> out;
        std::string r = report();
        for (std::size_t p = r.find("Design file: "); p != std::string::npos; p = r.find("Design file: ", p + 1))
            out.push_back(r.substr(p + 13, r.find('\n', p) - p - 13));
        return out;
    }
};

const char* const head = "D.ZLM     NNNNNN\n1 223\n1  85  A   title  text\n1 86\n1 87\n1 88\n1 89\n1 90\n-2 -2\n";

// Numbers follow the order of the declarations: A is 1, NB is 2, the nameless "2  73" uses up 3,
// so Y is 4 and P5 is 5. Names met after the first "-3 -3", such as ADDED and EXTRA, get -98
// instead. The line after "-9 -9" must not be read as a record, or it would count as a fault.
TEST_F(readers, a_parse_tree_gives_symbols_records_and_the_title) {
    std::string t = std::string(head) +
                    "1  60\n2  1  CHIP\n2  231  44\n2  1  A\n3  24\n2  18\n3  1  NB\n2  73\n2  1  Y\n"
                    "2  1  P5\n-3 -3\n2 1 ADDED\n-3 -3\n-3 -3\n"
                    "2 512\n3 1 GRP\n3 1 A\n-200 -200\n"
                    "2 703\n3 1 first\n3 1 second\n3 1 EXTRA\n-102 -102\n"
                    "3 65\n3 300\n3 24\n4 1 Y\n4 16\n5 17\n6 1 A\n6 1 NB\n5 16\n6 1 EXTRA\n6 18\n7 1 A\n-5 -5\n"
                    "3 65\n3 10\n4 1 P5\n4 1 A\n-5 -5\n-9 -9\nafter the end\n";
    EXPECT_EQ(read(t, false), 0);
    EXPECT_TRUE(faults().empty()) << report();
    EXPECT_EQ(R.header[0], "A title text");
    EXPECT_EQ(R.device_code, 231);
    EXPECT_EQ(R.pin_count, 44);
    struct row {
        const char* name;
        int value, polarity, kind;
    } rows[] = {{"A", 1, 1, 1}, {"NB", 2, 0, 1}, {"Y", 4, 1, 3}, {"P5", 5, 1, 3}, {"ADDED", -98, 1, 1}, {"EXTRA", -98, 1, 1}};
    for (const row& r : rows) {
        sym* s = Fnd_Sym(r.name);
        ASSERT_NE(s, nullptr) << r.name;
        EXPECT_EQ(s->value, r.value) << r.name;
        EXPECT_EQ(s->polarity, r.polarity) << r.name;
        EXPECT_EQ(s->kind, r.kind) << r.name;
    }
    EXPECT_EQ(Fnd_Sym("GRP"), nullptr) << "group names are no signals";
    sym* y = Fnd_Sym("Y");
    ASSERT_NE(y->signals, nullptr);
    // The 17 group counts as one operand and the nested 16 adds its own two, EXTRA and the 18
    // group: 1 + 2 = 3.
    EXPECT_EQ(y->signals->pt, 3) << "the operands of the top sum, nested sums counted through";
    EXPECT_TRUE(y->signals->inputs.has(Fnd_Sym("A")->number));
    EXPECT_TRUE(y->signals->inputs.has(Fnd_Sym("EXTRA")->number));
    EXPECT_EQ(Fnd_Sym("A")->refs->entry[0], y->number) << "each input references its target";
    EXPECT_EQ(Fnd_Sym("P5")->signals->pt, 1);
    EXPECT_EQ(R.util, 1) << "operator pages made";
}

TEST_F(readers, faults_of_a_parse_tree_are_counted_and_reading_goes_on) {
    struct row {
        std::string text;
        std::vector<std::string> faults;
    } rows[] = {
        {std::string(head) + "1 60\n2 1 C\n2 231 44\n2 1 A\n-3 -3\nword 3\n3 65\n3 24\n4 1 A\n4 1 B\n-5 -5\n-9 -9\n",
         {"Record not led by two numbers (line 15)", "Name not declared (line 19)"}},
        {std::string(head) + "1 60\n2 1 C\n2 999 44\n2 1 A\n-3 -3\n-9 -9\n", {"Unknown device (line 12)"}},
        {std::string(head) + "3 65\n-5 -5\n-9 -9\n", {"No device (line 12)"}},
        {std::string(head) + "1 60\n2 1 C\n2 231 44\n2 1 A\n-3 -3\n", {"No end record (line 14)"}},
        {std::string(head) + "1 60\n2 1 C\n2 231 44\n2 1 A\n-3 -3\n7\n-9 -9\n", {"Record not led by two numbers (line 15)"}},
    };
    for (const row& r : rows) {
        SetUp();
        EXPECT_EQ(read(r.text, false), 0);
        EXPECT_EQ(faults(), r.faults) << r.text;
        EXPECT_EQ(R.errors, static_cast<int>(r.faults.size()));
        TearDown();
    }
    // The last row ended with TearDown; this gives the framework's own TearDown a set-up fixture
    // to take down.
    SetUp();
}

TEST_F(readers, a_deeply_nested_sum_is_counted_in_linear_time) {
    // 30,000 nested sums, each with one name and the next sum: 30,001 operands.
    std::string t = std::string(head) + "1 60\n2 1 C\n2 231 44\n2 1 A\n2 1 Y\n-3 -3\n3 65\n3 24\n4 1 Y\n";
    const int depth = 30000;
    // Each round opens a sum one level deeper and puts one name in it; the line after the loop
    // gives the innermost sum its second operand. No clock is read here: a count that walked each
    // nested sum again from every level would make some 450 million visits and show up as a slow
    // test.
    for (int k = 0; k < depth; ++k) t += std::to_string(4 + k) + " 16\n" + std::to_string(5 + k) + " 1 A\n";
    t += std::to_string(4 + depth) + " 1 A\n-5 -5\n-9 -9\n";
    EXPECT_EQ(read(t, false), 0);
    sym* y = Fnd_Sym("Y");
    ASSERT_TRUE(y && y->signals);
    // The count must stop at 255; cut to its low byte, 30,001 would come out as 49.
    EXPECT_EQ(y->signals->pt, 255) << "30,001 product terms, kept in a byte";
}

// Unlike an undeclared operand, which is counted as a fault while reading goes on, an undeclared
// target ends the run, and its message goes to the console.
TEST_F(readers, an_undeclared_target_is_a_corrupt_design) {
    std::string t = std::string(head) + "1 60\n2 1 C\n2 231 44\n2 1 A\n-3 -3\n3 65\n3 24\n4 1 NOPE\n4 1 A\n-5 -5\n-9 -9\n";
    EXPECT_EQ(read(t, false), -2);
    EXPECT_NE(console().find("Corrupt Design File"), std::string::npos);
}

const char* const pla =
    "#DVQ FILENAME D.ZLM\n#DVQ TITLE two  words\n#DVQ device vexa236\n#DVQ JED_FILE D\n"
    "#DVQ PIN 4 A:1 B-:2 Y.X:3 :4 \n#DVQ NODE 1 N.R:45/x \n"
    ".type f\n.i 2\n.o 2\n.ilb A\n     B-\n.ob Y.X N.R\n.phase 11\n#.p 3\n11 10\n0- 11\n-1 ~1\n.e\n#DVQ ENDGRP 0\n";

// The pin labels carry name, polarity and number: "B-:2" gives B with polarity 0 and value 2, and
// in "N.R:45/x" the tail after the number is dropped. The nameless ":4" raises no fault.
TEST_F(readers, a_pla_file_gives_symbols_from_labels_and_records_from_outputs) {
    EXPECT_EQ(read(pla, true), 0);
    EXPECT_TRUE(faults().empty()) << report();
    EXPECT_EQ(R.header[0], "two words");
    EXPECT_EQ(R.device_code, 231);
    sym* b = Fnd_Sym("B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->polarity, 0);
    EXPECT_EQ(b->value, 2);
    sym* y = Fnd_Sym("Y");
    sym* n = Fnd_Sym("N");
    ASSERT_TRUE(y && n);
    EXPECT_EQ(n->value, 45);
    EXPECT_EQ(y->kind, 3);
    EXPECT_EQ(n->kind, 4);
    // The output columns of the three rows read 1, 1, ~ for Y and 0, 1, 1 for N, so each has two
    // terms; "~" adds none.
    EXPECT_EQ(y->signals->pt, 2) << "rows that set the output";
    EXPECT_EQ(n->signals->pt, 2);
    EXPECT_TRUE(y->signals->inputs.has(b->number)) << "a wrapped .ilb line goes on";
}

// In the second row both labels fail, one for having no colon and one for having no digits, and
// the absent device is reported as well. An unknown device, as in the first row, isn't reported a
// second time as absent.
TEST_F(readers, faults_of_a_pla_file) {
    struct row {
        std::string text;
        std::vector<std::string> faults;
    } rows[] = {
        {"#DVQ DEVICE NOSUCH\n", {"Unknown device (line 1)"}},
        {"#DVQ PIN 2 A B:x\n", {"Label without number (line 1)", "Label without number (line 1)", "No device (line 1)"}},
        {"#DVQ DEVICE VEXA236\n#DVQ PIN 1 A:1\n.ilb A Q\n.ob A\n11 1\n.e\n", {"Name not declared (line 3)"}},
    };
    for (const row& r : rows) {
        SetUp();
        EXPECT_EQ(read(r.text, true), 0);
        EXPECT_EQ(faults(), r.faults) << r.text;
        TearDown();
    }
    SetUp();
}

// The lines mix keyword case, leave a PIN without fields, run to 300 characters and include an
// empty one; Rd_plc must get through them without adding a symbol or an error.
TEST_F(readers, the_placement_file_reader_changes_nothing) {
    spit(dir / "work" / "Placer.PLC", "PIN 3 A A1\nnode 3 CARRY x\nNODES 3 N\nPIN\n" + std::string(300, 'P') + "\n\nFlags Used: x\n");
    R.plc.reset(std::fopen((dir / "work" / "Placer.PLC").c_str(), "r"));
    Rd_plc();
    EXPECT_EQ(R.last_sym, -1);
    EXPECT_EQ(R.errors, 0);
    EXPECT_EQ(report(), "");
}

}  // namespace
}  // namespace placer::test
