// The rules of fuse classing, declarations and equations, each on the
// sample entry that carries it, with the smallest map that shows it. The
// expected texts are written by hand from the rules.
//
// The small entries have ten pins: inputs 1 to 4, 6 and 7 in the column
// pairs 0/1 to 10/11, GND 5, VCC 10; a registered cell on pin 9 (output
// enable on row 0, terms on rows 1 to 3) and a combinatorial one on pin 8
// (row 4, terms 5 to 7), so that the architecture fuses start at 96.
#include <gtest/gtest.h>

#include <map>

#include "support.h"

namespace {

// Builds the smallest map that triggers one rule, runs unburn on it and compares the EQUATIONS
// segment of the .pl2 as a whole. The table drives most of the file: an array field chooses the
// literals of the terms, a second L field sets the architecture fuses, and the expected text
// follows from both. The separate tests below cover what the table cannot hold, namely an error, a
// warning and the place where messages go. A change in spacing or in the order of equations in the
// program shows up here as a failure.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An array of `rows` rows of `cols` columns, every row all 0 (an unused
// term) except those given, whose listed columns are 0 (connected) and the
// others 1.
std::string array_field(int rows, int cols, const std::map<int, std::vector<int>>& given) {
    // Rows follow one another without gaps, so column c of row r is fuse r * cols + c. Eight rows
    // of 12 columns fill fuses 0 to 95, and eight rows of 40 fill 0 to 319, which is why the
    // architecture fields start at L96 or L320.
    std::string bits;
    for (int r = 0; r < rows; ++r) {
        auto it = given.find(r);
        for (int c = 0; c < cols; ++c) {
            bool connected = true;
            // A row missing from the map and a row given with no columns are opposites: the first
            // is all 0 and counts as unused, the second is all 1, a term without literals that is
            // always true and is written as VCC.
            if (it != given.end()) {
                connected = false;
                for (int x : it->second) connected = connected || x == c;
            }
            bits += connected ? '0' : '1';
        }
    }
    return "L0 " + bits + "*\n";
}

// Takes everything from the title to the end of the file, or an empty string when there is no
// title, so a missing segment fails the comparison and does not throw.
std::string equations_of(const std::string& pl2) {
    const std::size_t at = pl2.find("EQUATIONS");
    return at == std::string::npos ? std::string() : pl2.substr(at);
}

// One rule with its map and expected texts. The declarations are searched for a part, the
// equations must match in full.
struct rule_case {
    const char* rule;
    const char* device;
    std::string fields;    // after F0
    // May run on into the EQUATIONS title, which proves that nothing stands between the two.
    std::string decl;      // a text the declarations hold ("" for none)
    std::string equations; // the whole EQUATIONS segment
};

TEST(UnburnRules, OnTheirSampleEntries) {
    const std::vector<int> all_cols = {};
    // In the small entries an even column is the true input and the odd one after it the
    // complement. In the first case row 1 connects column 0, giving I1 for pin 9, and row 5
    // connects column 3, giving /I2 for pin 8. Fuses 96 and 97 are 1 and 0, so the first equation
    // takes ' =' and the second ':='.
    const rule_case cases[] = {
        {"select bits choose the operator: bit 1 ' =', bit 0 ':='", "KVL20SEL2",
         array_field(8, 12, {{1, {0}}, {5, {3}}}) + "L96 10*\n", "",
         "EQUATIONS\n\n /R9 =   I1\n\nR9.TRST = GND\n /O8:= /I2\n\nO8.TRST = GND\n"},
        {"collector bits: '0' for a fuse 1, first fuse first", "KVL20OC2", "L96 10*\n",
         "PIN 10 VCC\n\nCOLLECTOR = #b01\n\nEQUATIONS", "EQUATIONS\n\n"},
        {"XOR of two halves: ':+:' where the second half begins", "KVL20OC2",
         array_field(8, 12, {{5, {0}}, {6, {2}}, {7, {4}}}), "COLLECTOR = #b11\n",
         "EQUATIONS\n\n /O8 =   I1\n     :+:   I2\n     +   I3\n\nO8.TRST = GND\n"},
        {"an enable table word of 1: the output is always enabled, no default enable", "KVL24V10",
         array_field(8, 12, {{1, {2}}, {5, {4}}}) + "L96 10*\n", "",
         "EQUATIONS\n\n /R9:=   I2\n\n /O8 =   I3\n\nO8.TRST = GND\n"},
        {"signature of a mode device written last digit first", "KVL24V10", "L96 00001010000000*\n",
         "PIN 10 VCC\n\nSIGNATURE = #h01\n\nEQUATIONS", "EQUATIONS\n\n"},
        {"an output with an external pin: its enable line from the mode window (kind 9 without kind 3)", "KVL24V10",
         array_field(8, 12, {{5, {0}}}) + "L96 00011100000000*\n", "SIGNATURE = #h00\n",
         "EQUATIONS\n\n /O8 =   I1\n\n  O8.TRST = /OE\n\n"},
        {"RA clock rule: CLKF = GND after a register with an unused clock row", "KVL20RA10",
         array_field(8, 12, {{1, {7}}, {2, {2}}, {5, {4}}}),
         "PIN 1 CLK\n", "EQUATIONS\n\n  R9.RSTF = /I4\n\n /R9:=   I2\n\nR9.CLKF = GND\n /O8 =   I3\n\n"},
        {"23S8: a buried node's all-zero last row is written", "KVL23S8", "L0 0*\n",
         "PIN 10 VCC\nNODE 1 R11\n\n", "EQUATIONS\n\n /R11:= GND\n\n"},
        {"shared terms: marked for one record, or for neither", "KVL20PR2",
         array_field(8, 12, {{1, {0}}, {2, {2}}, {3, {4}}}) + "L96 011000*\n", "",
         "EQUATIONS\n\n /R9:=   I1\n     +   I3\n\nR9.TRST = GND\n /O8 =   I2\n     +   I3\n\nO8.TRST = GND\n"},
        {"29MA16: latch select 1 makes a register, then its clock line", "KVL29MA16",
         array_field(8, 12, {{1, {2}}}) + "L96 11*\n", "",
         "EQUATIONS\n\n /R9:=   I2\n\n  R9.CLKF = CLK\n\nR9.TRST = GND\n"},
        {"29MA16: latch select 0 makes a latch, its clock line inverted", "KVL29MA16",
         array_field(8, 12, {{1, {2}}}) + "L96 10*\n", "",
         "EQUATIONS\n\n /R9*=   I2\n\n /R9.CLKF = CLK\n\nR9.TRST = GND\n"},
        // 32VX10 sets mark 1 on every cell, so its outputs are active high.
        {"32VX10: a feedback row all 1 makes the register combinatorial", "KVL32VX10",
         array_field(8, 12, {{0, {}}, {1, {0}}, {5, {2}}}), "",
         "EQUATIONS\n\n  R9 =   I1\n\nR9.TRST = GND\n  O8 =   I2\n\n"},
        // The register's name stays remembered, so the later pair of nodes
        // 11 and 12 (row 9) gets its bus line.
        {"32VX10: a feedback row all 0 keeps the register", "KVL32VX10", array_field(8, 12, {{1, {0}}, {5, {2}}}), "",
         "EQUATIONS\n\n  R9:=   I1\n\nR9.TRST = GND\n  O8 =   I2\n\n  O12 := {R9}\n\n"},
        {"32VX10: the record sharing a register's first row gets the bus line", "KVL32VX10",
         array_field(10, 12, {{8, {0}}}), "NODE 1 R11\nNODE 2 O12\n\n",
         "EQUATIONS\n\n  R11:=   I1\n\n  O12 := {R11}\n\n"},
        {"10H20EG8: a marked macrocell swaps its column pair (pin 7 reads complemented)", "KVL10H20EG8",
         array_field(8, 40, {{1, {22}}}) + "L320 0*\n", "",
         "EQUATIONS\n\n  R9:= /I7\n\nR9.TRST = GND\n"},
        {"10H20EG8: a bypassed macrocell is not marked", "KVL10H20EG8", array_field(8, 40, {{1, {22}}}) + "L320 1*\n", "",
         "EQUATIONS\n\n  R9 =   I7\n\nR9.TRST = GND\n"},
        {"combinatorial feedback: the register of the feedback pin is written for the record after it", "KVL64R32",
         array_field(8, 12, {{0, {4}}, {1, {2}}, {5, {6}}}), "",
         "EQUATIONS\n\n  R9.CMBF =   I3\n\n  R9  =  R8\n /R8:=   I2\n\n /R8:=   I4\n\n"},
        // 610 sets mark 1 on every cell, so its outputs are active high.
        {"610: a clock record with its kind-12 fuse 1 is written", "KVL610",
         array_field(8, 12, {{0, {2}}, {1, {4}}, {5, {6}}}) + "L96 10*\n", "",
         "EQUATIONS\n\n  R9.CLKF =   I2\n\n  R9:=   I3\n\n  O8 =   I4\n\nO8.TRST = GND\n"},
        // Node 13's clock record is in pin 9's group and passed over, so the
        // last clock record without a term stays pin 9's.
        {"610: a clock record with its kind-12 fuse 0 takes no rows; its register then takes ' ='", "KVL610",
         array_field(8, 12, {{0, {2}}, {1, {4}}, {5, {6}}}) + "L96 00*\n", "",
         "EQUATIONS\n\n  R9 =   I3\n\n  O8 =   I4\n\nO8.TRST = GND\n"},
        {"610: an output whose feedback selection is 0 hands its polarity to the next record", "KVL610",
         array_field(8, 12, {{5, {6}}, {6, {4}}}) + "L96 1011*\n", "", "EQUATIONS\n\n /O12 =   I3\n\n"},
        {"26V12: a register with feedback selection 1 gets the bus line of pin + 15", "KVL26V12",
         array_field(8, 12, {{1, {0}}}) + "L96 00*\n", "PIN 24 O24\n",
         "EQUATIONS\n\n /R9:=   I1\n\n  O24 := {/R9}\n\nR9.TRST = GND\n"},
        {"26V12: saved feedback rows give the feedback equation, then the clock line of the record before", "KVL26V12",
         array_field(8, 12, {{5, {2}}}) + "L96 0011*\n", "PIN 11 CLK\n",
         "EQUATIONS\n\n /O8 =   I2\n\n /O24 *=   I2\n\n  O24.CLKF = CLK\n\nO8.TRST = GND\n"},
        {"26V12: a feedback fuse of 1 with the bypass set keeps the pin's feedback column", "KVL26V12",
         array_field(8, 12, {{1, {0, 10}}}) + "L96 11*\n", "PIN 9 R9\n",
         "EQUATIONS\n\n /R9 =   I1 *   R9\n\nR9.TRST = GND\n"},
        {"26V12: the same feedback fuse without the bypass takes the pin out of the inputs", "KVL26V12",
         array_field(8, 12, {{1, {0, 10}}}) + "L96 01*\n", "PIN 9 R9 REG\n",
         "EQUATIONS\n\n /R9:=   I1\n\nR9.TRST = GND\n"},
        {"29M16: an enable table word of 0 hides the output (no variant, kind 9 clear)", "KVL29M16",
         array_field(8, 12, {{1, {2}}}) + "L96 110*\n", "", "EQUATIONS\n\n"},
        {"29M16: the same output not hidden, its clock line after it", "KVL29M16",
         array_field(8, 12, {{1, {2}}}) + "L96 111*\n", "",
         "EQUATIONS\n\n /R9:=   I2\n\n  R9.CLKF = CLK\n\nR9.TRST = GND\n"},
        {"18U8: the first row of a record is written even when unused", "KVL18U8", "L96 00*\n", "",
         "EQUATIONS\n\n  R9.TRST = GND\n\n /R9:= GND\n\n  O8.TRST = GND\n\n /O8 = GND\n\n"},
        {"terms: the break after eight literals, VCC, an unused row left out, the default enable", "KVL16L8",
         array_field(64, 32, {{0, {}}, {1, {0, 2, 4, 6, 8, 10, 12, 14, 16}}, {2, {}}, {9, {1}}}), "PIN 19 O19\n",
         "EQUATIONS\n\n  O19.TRST = VCC\n\n /O19 =   I2 *   I1 *   I3 *  O18 *   I4 *  O17 *   I5 *  O16 *\n"
         "          I6\n     + VCC\n\n /O18 = /I2\n\nO18.TRST = GND\n"},
    };
    for (const rule_case& c : cases) {
        SCOPED_TRACE(c.rule);
        ub_dir d;
        // F0 comes first so that fuses a case does not list read 0: array rows become unused terms
        // and architecture fuses are clear. The XOR case depends on it, since it never sets fuses
        // 96 and 97 and still expects COLLECTOR = #b11.
        d.write("r.jed", jed_map(c.device, "F0*\n" + c.fields));
        const ub_result r = d.run({"r.jed"});
        // A failed run stops the whole test here, so the cases after it are not tried.
        ASSERT_EQ(r.code, 0) << r.out;
        const std::string pl2 = d.read("r.pl2");
        // An empty text would be found in any file, so such a case checks its equations alone.
        if (!c.decl.empty()) {
            EXPECT_TRUE(has(pl2, c.decl)) << pl2;
        }
        // The exact comparison also catches an enable line too many or a lost blank line, which a
        // search for parts would miss.
        EXPECT_EQ(equations_of(pl2), c.equations) << pl2;
    }
}

TEST(UnburnRules, BothFusesOfAPairAreAnError) {
    ub_dir d;
    // Each shared term has a pair of fuses. The table's case with 011000 shows the valid settings:
    // 01 gives row 1 to pin 9, 10 gives row 2 to pin 8, and 00 gives row 3 to both. Here the first
    // pair is 11, which would leave the term to neither, so the run ends with an error.
    d.write("r.jed", jed_map("KVL20PR2", "F0*\nL96 110000*\n"));
    const ub_result r = d.run({"r.jed"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "Both fuses of a shared product term are 1 (field L)")) << r.out;
    // An error found while the fuses are read as terms must not leave a design source behind.
    EXPECT_FALSE(d.exists("r.pl2"));
}

TEST(UnburnRules, LatchedPin4Of16V8HDWarns) {
    ub_dir d;
    // L0 0 only repeats the default; it is there because a map without any L field is refused.
    d.write("r.jed", jed_map("KVL16V8HD", "F0*\nL0 0*\n"));
    const ub_result r = d.run({"r.jed"});
    // The latch is reported as a warning, so the run still succeeds and writes its output.
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Pin 4 is latched")) << r.out;
    // The declaration stays that of a plain input, so the warning is the one sign of the latch.
    EXPECT_TRUE(has(d.read("r.pl2"), "PIN 4 I4\n")) << d.read("r.pl2");
}

TEST(UnburnRules, Device64R32LogsToTheConsole) {
    ub_dir d;
    d.write("r.jed", jed_map("KVL64R32", "F0*\nL0 0*\n"));
    // With -log, messages would be expected in run.log; for this device the closing ones are
    // looked for on the console.
    const ub_result r = d.run({"r.jed", "-log", "run.log"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "JEDEC file r.jed processed")) << r.out;
    // The log is still created and receives the banner.
    EXPECT_TRUE(has(d.read("run.log"), "KAVRIN4  UNBURN")) << d.read("run.log");
    // The message is moved to the console, not written to both places.
    EXPECT_FALSE(has(d.read("run.log"), "processed"));
}

} // namespace
