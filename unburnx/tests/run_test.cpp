// The program as a whole: command lines and refusals, malformed maps,
// warnings, both checksums, the immediate stop of a bad note.
#include <gtest/gtest.h>

#include "unburnx/tests/support.h"

namespace {

// VEXA130 of the sample database: 108 fuses, 10 pins.
const std::string good = jed_map("VEXA130", "F0*\nL0 1*\n");

// One row of the command line table: the arguments, then what the run must print, return and leave
// in its directory. The three text pointers are tested through their first character, so "" turns
// a check off and a null pointer is not allowed.
struct line_case {
    const char* what;
    // Handed to the run unchanged. design.jed is there before each run, so "design" and
    // "design.jed" both lead to it, while nothere.jed does not exist.
    std::vector<std::string> args;
    const char* message; // a text expected in the output
    int code;
    const char* created; // a file that must exist afterwards, or ""
    // The DESIGN.JED row needs a file system that tells upper from lower case: design.jed itself
    // is there in each run, and the check is that no log appeared under the other spelling.
    const char* absent;  // a file that must not, or ""
};

TEST(UnburnxCommandLine, RunsAndRefusals) {
    // The refusals cover names the user did not type as well. With "design.jed -log design.pl2" no
    // output is named, yet the default output design.pl2 clashes with the log, so the run must end
    // with code 1 and create nothing. The -dev row with design.pl2 is the same clash for the
    // device word. A placement file that cannot be found is no refusal: that row expects code 0
    // and a written design.
    const line_case cases[] = {
        {"no arguments", {}, "each file named", 1, "", ""},
        {"input name alone", {"design"}, "Design source design.pl2 written", 0, "design.pl2", "design.jdm"},
        {"input with extension", {"design.jed"}, "Fuse map design.jed done", 0, "design.pl2", ""},
        {"rewrite mode", {"design.jed", "-jdm"}, "Rewritten fuse map design.jdm written", 0, "design.jdm", "design.pl2"},
        {"-jdm wins over -pl2", {"design.jed", "-pl2", "x.pl2", "-jdm"}, "design.jdm written", 0, "design.jdm", "x.pl2"},
        {"-in by name", {"-in", "design"}, "design.pl2 written", 0, "design.pl2", ""},
        {"output equal to the input", {"design.jed", "-jdm", "design.jed"}, "each file named", 1, "", ""},
        {"-in and -pl2 the same", {"-in", "design.jed", "-pl2", "design.jed"}, "each file named", 1, "", ""},
        {"log equal to the input", {"design.jed", "-log", "DESIGN.JED"}, "each file named", 1, "", "DESIGN.JED"},
        {"log equal to the output", {"design.jed", "-log", "design.pl2"}, "each file named", 1, "", "design.pl2"},
        {"placement file equal to the output", {"design.jed", "-plc", "design.pl2"}, "each file named", 1, "", "design.pl2"},
        {"unknown option", {"design.jed", "-zz"}, "each file named", 1, "", "design.pl2"},
        {"device equal to a file name", {"design.jed", "-dev", "design.pl2"}, "each file named", 1, "", ""},
        {"missing input", {"nothere.jed"}, "fuse map nothere.jed cannot be opened", 1, "", "nothere.pl2"},
        {"log file", {"design", "-l"}, "", 0, "UNBURNX.log", ""},
        {"named outputs", {"design", "-pl2", "out"}, "Design source out.pl2 written", 0, "out.pl2", "design.pl2"},
        {"-dev overrides the word", {"design.jed", "-dev", "vexa999"}, "VEXA999 is no VEXA device", 1, "", "design.pl2"},
        {"-dev of the map's device", {"design.jed", "-dev", "vexa130"}, "design.pl2 written", 0, "design.pl2", ""},
        {"missing placement file", {"design.jed", "-plc"}, "", 0, "design.pl2", ""},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each row, so a file left by one row can neither satisfy the created
        // check nor break the absent check of the next.
        ux_dir d;
        d.write("design.jed", good);
        const ux_result r = d.run(c.args);
        EXPECT_EQ(r.code, c.code) << r.out;
        if (*c.message) { EXPECT_TRUE(has(r.out, c.message)) << r.out; }
        if (*c.created) { EXPECT_TRUE(d.exists(c.created)); }
        if (*c.absent) { EXPECT_FALSE(d.exists(c.absent)); }
        // Checked for refused rows too. It matters most where the command line gives design.jed as
        // its own output, since a late refusal could already have emptied it.
        EXPECT_EQ(d.read("design.jed"), good); // an input is never touched
        // The name with .$$$ added belongs to an output still being written. None may remain,
        // whether the run succeeded or was refused.
        for (const std::string& f : d.files()) EXPECT_FALSE(has(f, ".$$$")) << f;
    }
}

TEST(UnburnxCommandLine, NoArgumentsClosesWithCounts) {
    ux_dir d;
    const ux_result r = d.run({});
    EXPECT_TRUE(has(r.out, "UNBURNX")) << r.out;
    EXPECT_TRUE(has(r.out, "Design source not written")) << r.out;
    EXPECT_TRUE(has(r.out, "Fuse map  not disassembled")) << r.out;
    // The refusal of the empty command line counts as exactly one error, and nothing else in that
    // run may add an error or a warning.
    EXPECT_TRUE(has(r.out, "ERROR count: 1  WARNING count: 0")) << r.out;
    // the closing lines come in their order
    EXPECT_LT(r.out.find("not written"), r.out.find("not disassembled"));
    // The order checks lean on the presence checks above: find gives npos, the largest value, for
    // a text that is not there, and this comparison alone would then still hold.
    EXPECT_LT(r.out.find("not disassembled"), r.out.find("ERROR count"));
}

TEST(UnburnxCommandLine, ALinkedOutputNameIsCaughtByIdentity) {
    ux_dir d;
    d.write("design.jed", good);
    // The two names differ as text, so comparing names finds no clash. Both lead to the same file,
    // though, and output written through the link would land in the fuse map.
    fs::create_symlink(d.dir / "design.jed", d.dir / "other.pl2");
    const ux_result r = d.run({"design.jed", "-pl2", "other.pl2"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "each file named")) << r.out;
    EXPECT_EQ(d.read("design.jed"), good);
}

// Two runs in one directory, in this order: first with no database at all, then with a damaged one
// added. Everything else stays the same, so the change of message comes from the database alone.
TEST(UnburnxInstallation, DatabaseLookup) {
    // With the sample's message file but no database: 120.
    ux_dir d;
    const std::string inst = (d.dir / "inst").string();
    // The empty file is written only to get the inst/dat directories, which copy_file does not
    // create. The copy below must therefore be allowed to overwrite it.
    d.write("inst/dat/UNBURNX.MSG", std::string());
    fs::copy_file(std::string(SAMPLE_DIR) + "/dat/UNBURNX.MSG", d.dir / "inst/dat/UNBURNX.MSG",
                  fs::copy_options::overwrite_existing);
    d.kavrin = inst;
    d.write("design.jed", good);
    ux_result r = d.run({"design.jed"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.out, "UNBURNX.PDF cannot be opened")) << r.out;
    // A damaged database: 121.
    d.write("inst/dat/UNBURNX.PDF", "1\nVEXA130 2 10 0 6 0 4 0 1\nVEXA130\n1000 1 1 x\n");
    // The database now opens, but its text breaks off at a letter among the numbers of its 1000
    // section, before any closing -9 or -99, so the message must change from "cannot be opened" to
    // "is damaged".
    r = d.run({"design.jed"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.out, "UNBURNX.PDF is damaged")) << r.out;
}

TEST(UnburnxInstallation, KavrinUnsetIs230) {
    // The message file comes from the data directory, which needs KAVRIN;
    // the run still stops with 230 before the database is looked for. The
    // log shows the missing message text's system error, the exit code 1.
    ux_dir d;
    // The empty string gives a run without an installation directory; DatabaseLookup puts the path
    // of its own installation here instead.
    d.kavrin = "";
    d.write("design.jed", good);
    fs::copy_file(std::string(SAMPLE_DIR) + "/dat/UNBURNX.MSG", d.dir / "UNBURNX.MSG");
    const ux_result r = d.run({"design.jed"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.out, "KAVRIN is not set")) << r.out;
}

TEST(UnburnxOutputs, FailedRunLeavesAnExistingOutputAlone) {
    ux_dir d;
    // L0 after L5 goes backwards, which is an error found only while the fields are being read,
    // after the command line has been accepted.
    d.write("bad.jed", jed_map("VEXA130", "L5 1*\nL0 1*\n"));
    // bad.pl2 is the default output name for bad.jed, so this is the very file a successful run
    // would replace.
    d.write("bad.pl2", "keep me\n");
    const ux_result r = d.run({"bad.jed"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(d.read("bad.pl2"), "keep me\n");
    EXPECT_FALSE(d.exists("bad.pl2.$$$"));
}

// Shared by the two reader tests below. The text is the whole content of t.jed, control characters
// included, and the message must appear in what the run prints.
struct map_case {
    const char* what;
    std::string text;
    const char* message; // text expected in the output
    int code;
};

TEST(UnburnxReader, MalformedMaps) {
    // Addresses count from 0, but the "past" messages count fuses from 1. VEXA130 has fuses 0 to
    // 107, so "L106 111" fills 106 and 107 and its third digit, at 108, is reported as fuse 109.
    // L65537 must be reported as 65538: cut to 16 bits it would become address 1 and pass as
    // valid. The rows with code 0 mark the limits of the rules: a note may stand between L fields,
    // and the device word may be in lower case.
    const map_case cases[] = {
        {"no STX", "VEXA130*L0 1*\x03", "has no start of text", 1},
        {"end of file in place of the device word", "\x02", "has no start of text", 1},
        {"header without '*'", "\x02VEXA130 L0 1", "no '*' ends its header", 1},
        {"header ended by ETX", "\x02VEXA130 L0 1\x03", "no '*' ends its header", 1},
        {"nothing after the header", "\x02VEXA130*  ", "ends before its fields do", 1},
        {"no L field", jed_map("VEXA130", "F0*\n"), "it has no\n", 1},
        {"L going back", jed_map("VEXA130", "L8 1*\nL4 1*\n"), "L field at fuse 4 starts among", 1},
        {"overlapping L", jed_map("VEXA130", "L0 11111*\nL3 1*\n"), "L field at fuse 3 starts among", 1},
        {"bad fuse character", jed_map("VEXA130", "L0 10x1*\n"), "'x' in an L field", 1},
        {"no address", jed_map("VEXA130", "Lx 1*\n"), "'x' in an L field", 1},
        {"fuse beyond the device", jed_map("VEXA130", "L106 111*\n"), "Fuse 109 is past", 1},
        {"L address beyond the count", jed_map("VEXA130", "L108 1*\n"), "Fuse 109 is past", 1},
        {"L address beyond 16 bits", jed_map("VEXA130", "L65537 1*\n"), "Fuse 65538 is past", 1},
        {"L after another field", jed_map("VEXA130", "L0 1*\nQP10*\nL8 1*\n"), "The L fields are split", 1},
        {"note between L fields", jed_map("VEXA130", "L0 1*\nN note*\nL8 1*\n"), "Fuse map t.jed done", 0},
        {"end of file in an L field", "\x02VEXA130*L0 101", "ends before its fields do", 1},
        {"KVL device", jed_map("KVL16L8", "L0 1*\n"), "KVL16L8 is no VEXA device", 1},
        {"unknown VEXA device", jed_map("VEXA999", "L0 1*\n"), "VEXA999 is no VEXA device", 1},
        {"lower-case device word", jed_map("vexa130", "L0 1*\n"), "Fuse map t.jed done", 0},
    };
    for (const map_case& c : cases) {
        SCOPED_TRACE(c.what);
        ux_dir d;
        d.write("t.jed", c.text);
        const ux_result r = d.run({"t.jed"});
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << r.out;
        // The output exists exactly when the code is 0, so a rejected map must not leave a partial
        // design behind.
        EXPECT_EQ(d.exists("t.pl2"), c.code == 0);
    }
}

TEST(UnburnxReader, Warnings) {
    // Each row breaks one thing, so its message can be told apart. "2XXXXXXXXX" has the right ten
    // states and only a bad digit; "DRTU00000" has nine, which shows that the four letters are
    // counted like digits.
    const map_case cases[] = {
        {"H field", jed_map("VEXA130", "H1*\nL0 1*\n"), "Field H is not a JEDEC field", 0},
        {"D field", jed_map("VEXA130", "D1*\nL0 1*\n"), "Field D given twice or not read", 0},
        {"second QF", jed_map("VEXA130", "QF108*\nQF108*\nL0 1*\n"), "Field F given twice", 0},
        {"second F", jed_map("VEXA130", "F0*\nF1*\nL0 1*\n"), "Field F given twice", 0},
        {"wrong QF", jed_map("VEXA130", "QF2194*\nL0 1*\n"), "QF says 2194 fuses, the device description 108", 0},
        {"wrong QP", jed_map("VEXA130", "QP24*\nL0 1*\n"), "QP says 24 pins, the device description 10", 0},
        {"QX", jed_map("VEXA130", "QX1*\nL0 1*\n"), "Field Q is not a JEDEC field", 0},
        {"A without number", jed_map("VEXA130", "Ax*\nL0 1*\n"), "Field A has no number", 0},
        {"short C", jed_map("VEXA130", "C12*\nL0 1*\n"), "Field C is malformed", 0},
        {"bad F", jed_map("VEXA130", "F2*\nL0 1*\n"), "Field F is malformed", 0},
        {"bad G", jed_map("VEXA130", "G7*\nL0 1*\n"), "Field G is malformed", 0},
        {"bad R", jed_map("VEXA130", "R1234*\nL0 1*\n"), "Field R is malformed", 0},
        {"bad S", jed_map("VEXA130", "S0101*\nL0 1*\n"), "Field S is malformed", 0},
        {"bad X", jed_map("VEXA130", "X7*\nL0 1*\n"), "Field X is malformed", 0},
        {"P pin out of range", jed_map("VEXA130", "P1 2 99*\nL0 1*\n"), "Field P is malformed", 0},
        {"P too short", jed_map("VEXA130", "P1 2 3*\nL0 1*\n"), "Field P is malformed", 0},
        {"V state 2", jed_map("VEXA130", "L0 1*\nV1 2XXXXXXXXX*\n"), "state digit other than 0 or 1", 0},
        {"V too short", jed_map("VEXA130", "L0 1*\nV1 0101*\n"), "Test vector with 4 states for 10 pins", 0},
        {"V more states after a blank", jed_map("VEXA130", "L0 1*\nV1 01010 10101*\n"), "followed by '1'", 0},
        {"V letters count as states", jed_map("VEXA130", "L0 1*\nV1 DRTU00000*\n"), "with 9 states", 0},
        {"field not ended by '*'", jed_map("VEXA130", "L0 1*\nQP10 x*\n"), "Field Q is malformed or not closed", 0},
        {"end of file after ETX", jed_map("VEXA130", "L0 1*\n", ""), "No transmission checksum of four", 0},
    };
    for (const map_case& c : cases) {
        SCOPED_TRACE(c.what);
        ux_dir d;
        d.write("t.jed", c.text);
        const ux_result r = d.run({"t.jed"});
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << r.out;
        // Needs no condition, unlike the check in MalformedMaps: each row here expects code 0, as
        // a warning must not hold back the design.
        EXPECT_TRUE(d.exists("t.pl2"));
    }
    // The test letters of VEXA maps: D R T U are states, no warning.
    ux_dir d;
    // Four letters and six zeros make the ten states that VEXA130 has pins for, so the count is
    // right and nothing may be said about the vector.
    d.write("t.jed", jed_map("VEXA130", "L0 1*\nV1 DRTU000000*\n"));
    const ux_result r = d.run({"t.jed"});
    EXPECT_FALSE(has(r.out, "Test vector")) << r.out;
}

// Checksums worked out by hand from the bytes of the map (VEXA130, 108
// fuses, 14 bytes of which the last holds 4 fuses).
TEST(UnburnxReader, ChecksumsByHand) {
    struct sum_case {
        const char* what;
        std::string text;
        // Whether the fuse checksum and the transmission checksum must be complained about. Both
        // values are compared with the output, so an unexpected warning fails a row just as a
        // lacking one does.
        bool warn310, warn360;
    };
    // STX 2, VEXA130 456, '*' 42, F0 118, '*' 42, "L0 1" 205, '*' 42, ETX 3: 910 = 038E.
    const std::string plain = "\x02VEXA130*F0*L0 1*\x03";
    // Each sum builds on the 910 above: "C0001*" adds 302, giving 1212 = 04BC; three LFs add 30,
    // giving 03AC; three CR LF pairs add 69, giving 03D3. The four digits after ETX are a separate
    // literal because a hex escape takes in every hex digit that follows it. Both 0D01 and 0DF1
    // must pass for the same fuses, so the four unused bits of the last byte may count as 0 or as
    // the default state.
    const sum_case cases[] = {
        {"no line ends, C0001", "\x02VEXA130*F0*L0 1*C0001*\x03" "04BC", false, false},
        {"no C field", plain + "038E", true, false},
        {"LF line ends", "\x02VEXA130*\nF0*\nL0 1*\n\x03" "03AC", true, false},
        {"CR LF line ends", "\x02VEXA130*\r\nF0*\r\nL0 1*\r\n\x03" "03D3", true, false},
        {"text before STX is not summed", "junk\x02VEXA130*F0*L0 1*\x03" "038E", true, false},
        {"wrong transmission sum", plain + "1234", true, true},
        {"lower-case C", "\x02VEXA130*F0*L0 1*C000a*\x03" "04EC", true, false},
        // F1, fuse 0 at 0, every other fuse 1: FE + 12 * FF + 0F = 0D01.
        {"F1 fills the rest", "\x02VEXA130*F1*L0 0*C0D01*\x03" "0000", false, true},
        // the same with the default state in the unused bits: FE + 12 * FF + FF
        {"F1 padded with the default", "\x02VEXA130*F1*L0 0*C0DF1*\x03" "0000", false, true},
        // a gap: fuses 1 to 9 at F1, fuse 10 at 0: FE + FB + 11 * FF + 0F = 0CFD
        {"F1 fills a gap", "\x02VEXA130*F1*L0 0*L10 0*C0CFD*\x03" "0000", false, true},
    };
    for (const sum_case& c : cases) {
        SCOPED_TRACE(c.what);
        ux_dir d;
        d.write("t.jed", c.text);
        const ux_result r = d.run({"t.jed"});
        // A wrong or absent checksum is only a warning; all rows still end with code 0.
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(has(r.out, "Fuse checksum"), c.warn310) << r.out;
        EXPECT_EQ(has(r.out, "Transmission checksum"), c.warn360) << r.out;
    }
}

// A bad number in a PINS note ends the run on the spot, unlike the errors in MalformedMaps. In the
// first text b is followed by '*' instead of a number; in the second no '*' closes the list, so
// the scan runs on from "b 2" into ETX.
TEST(UnburnxReader, BadNoteNumberStopsAtOnce) {
    struct item {
        const char* what;
        std::string text;
    } items[] = {
        {"a name without a number", jed_map("VEXA130", "N PINS a:1 b*\nL0 1*\n")},
        {"a list that reaches ETX", std::string("\x02VEXA130*\nL0 1*\nN PINS a 1 b 2 \x03") + "0000"},
    };
    for (const item& it : items) {
        SCOPED_TRACE(it.what);
        ux_dir d;
        d.write("t.jed", it.text);
        const ux_result r = d.run({"t.jed"});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(has(r.out, "***Error in scan_int")) << r.out;
        EXPECT_FALSE(has(r.out, "ERROR count")) << r.out; // no closing messages
        EXPECT_FALSE(d.exists("t.pl2"));
        // The immediate stop skips the closing messages, so this makes sure that it does not also
        // skip the removal of a half-written output.
        for (const std::string& f : d.files()) EXPECT_FALSE(has(f, ".$$$")) << f;
    }
}

} // namespace
