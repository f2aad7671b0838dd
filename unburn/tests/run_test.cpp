// The program as a whole: command lines, refusals, malformed maps, both
// checksums and the mode probe.
#include <gtest/gtest.h>

#include "support.h"

namespace {

// Runs unburn as a user would and judges it by exit code, console text and the files left behind.
// The tables separate errors, which end with code 1 and no design source, from warnings, which end
// with 0 and still write it. Further tests work out both checksums, follow the mode fuses of the
// 16V8 to its description, and read a complete sample design. The last ones make the surroundings
// fail: linked files, missing installation files and a full device. Messages are matched by a part
// of their text, so rewording one in the program means changing it here too.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A command line and its effects. Empty strings switch off the check of a message or a file, so
// they are tested by their first character and never passed on.
struct line_case {
    const char* what;
    std::vector<std::string> args;
    const char* message; // a text of the message expected in the output
    int code;
    const char* created; // a file that must exist afterwards, or ""
    const char* absent;  // a file that must not, or ""
};

TEST(UnburnCommandLine, RunsAndRefusals) {
    // The checksum after ETX is the helper's default 0000 and does not match, which costs a
    // warning but not the exit code.
    const std::string good = jed_map("KVL16L8", "F0*\nL0 1*\n");
    // The names show the defaults: design finds design.jed, out becomes out.pl2, and -l without a
    // name creates UNBURN.log. DESIGN.JED counts as the input although the case differs. A device
    // named with -dev is looked up with its prefix, while one read from a map's header loses it,
    // as the unknown device 99X9 among the malformed maps shows.
    const line_case cases[] = {
        {"no arguments", {}, "every file named once", 1, "", ""},
        {"input name alone", {"design"}, "Design source written to design.pl2", 0, "design.pl2", "design.jdm"},
        {"rewrite mode", {"design.jed", "-jdm"}, "rewritten to design.jdm", 0, "design.jdm", "design.pl2"},
        {"output equal to the input", {"design.jed", "-jdm", "design.jed"}, "every file named once", 1, "", ""},
        {"log equal to the input", {"design.jed", "-log", "DESIGN.JED"}, "every file named once", 1, "", ""},
        {"unknown option", {"design.jed", "-zz"}, "every file named once", 1, "", "design.pl2"},
        {"device equal to a file name", {"design.jed", "-dev", "design.pl2"}, "every file named once", 1, "", ""},
        {"missing input", {"nothere.jed"}, "Cannot open the JEDEC input file nothere.jed", 1, "", "nothere.pl2"},
        {"-dev keeps its prefix", {"design.jed", "-dev", "kvl610h"}, "Device KVL610 is not", 1, "", "design.pl2"},
        {"log file", {"design", "-l"}, "", 0, "UNBURN.log", ""},
        {"named outputs", {"design", "-pl2", "out"}, "written to out.pl2", 0, "out.pl2", "design.pl2"},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.what);
        ub_dir d;
        d.write("design.jed", good);
        const ub_result r = d.run(c.args);
        EXPECT_EQ(r.code, c.code) << r.out;
        if (*c.message) { EXPECT_TRUE(has(r.out, c.message)) << r.out; }
        if (*c.created) { EXPECT_TRUE(d.exists(c.created)); }
        if (*c.absent) { EXPECT_FALSE(d.exists(c.absent)); }
        EXPECT_EQ(d.read("design.jed"), good); // an input is never touched
    }
}

TEST(UnburnCommandLine, NoArgumentsClosesWithCounts) {
    ub_dir d;
    // Even a refused command line gets the banner, the closing message and the counts, with the
    // refusal itself counted as the one error.
    const ub_result r = d.run({});
    EXPECT_TRUE(has(r.out, "KAVRIN4  UNBURN   - MARKET RELEASE 1.5 (7-10-92)")) << r.out;
    EXPECT_TRUE(has(r.out, "No design source written")) << r.out;
    EXPECT_TRUE(has(r.out, "ERROR count: 1  WARNING count: 0")) << r.out;
}

TEST(UnburnOutputs, FailedRunLeavesAnExistingOutputAlone) {
    ub_dir d;
    // L0 after L5 goes back, so the run fails once the map is being read.
    d.write("bad.jed", jed_map("KVL16L8", "L5 1*\nL0 1*\n"));
    d.write("bad.pl2", "keep me\n");
    const ub_result r = d.run({"bad.jed"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(d.read("bad.pl2"), "keep me\n");
    // The output grows under this partial name; a failed run must remove it and leave the finished
    // file of an earlier run in place.
    EXPECT_FALSE(d.exists("bad.pl2.$$$"));
}

// A map and the message it must cause. The code also decides whether a design source is expected:
// 0 for a warning, 1 for an error.
struct map_case {
    const char* what;
    std::string text;
    const char* message; // text expected in the output
    int code;
};

TEST(UnburnReader, MalformedMaps) {
    // Fuse addresses start at 0 but messages count from 1: L2047 11 sets addresses 2047 and 2048,
    // the device ends at 2047, and the message names fuse 2049. For the overlap, L0 11111 covers 0
    // to 4, so the next field may start at 5 and L3 is refused. A note between L fields is
    // accepted, a QP field there is not.
    const map_case cases[] = {
        {"no STX", "KVL16L8*L0 1*\x03", "No STX", 1},
        {"header without '*'", "\x02KVL16L8 L0 1", "no '*' after its header", 1},
        {"no L field", jed_map("KVL16L8", "F0*\n"), "no L field", 1},
        {"L going back", jed_map("KVL16L8", "L8 1*\nL4 1*\n"), "L field at fuse 4 goes back", 1},
        {"overlapping L", jed_map("KVL16L8", "L0 11111*\nL3 1*\n"), "L field at fuse 3 goes back", 1},
        {"bad fuse character", jed_map("KVL16L8", "L0 10x1*\n"), "Character 'x' in an L field", 1},
        {"fuse beyond the device", jed_map("KVL16L8", "L2047 11*\n"), "Fuse 2049 lies beyond", 1},
        {"L address beyond the bound", jed_map("KVL16L8", "L99999999999999999999 1*\n"), "lies beyond", 1},
        {"L after another field", jed_map("KVL16L8", "L0 1*\nQP20*\nL8 1*\n"), "L fields must follow", 1},
        {"note between L fields", jed_map("KVL16L8", "L0 1*\nN note*\nL8 1*\n"), "JEDEC file t.jed processed", 0},
        {"end of file in an L field", "\x02KVL16L8*L0 101", "ends in the middle", 1},
        {"VEXA device", jed_map("VEXA116", "L0 1*\n"), "VEXA device", 1},
        {"other family", jed_map("ABC16L8", "L0 1*\n"), "Device ABC16L8 is not", 1},
        {"device 30S16", jed_map("KVL30S16", "L0 1*\n"), "Device 30S16 cannot", 1},
        {"unknown device", jed_map("KVL99X9", "L0 1*\n"), "Device 99X9 is not", 1},
        {"H field", jed_map("KVL16L8", "H1*\nL0 1*\n"), "Unknown field H", 0},
        {"D field", jed_map("KVL16L8", "D1*\nL0 1*\n"), "Field D repeated or not read", 0},
        {"second QF", jed_map("KVL16L8", "QF2048*\nQF2048*\nL0 1*\n"), "Field Q repeated", 0},
        {"wrong QF", jed_map("KVL16L8", "QF2194*\nL0 1*\n"), "QF gives 2194 fuses, the device has 2048", 0},
        {"wrong QP", jed_map("KVL16L8", "QP24*\nL0 1*\n"), "QP gives 24 pins, the device has 20", 0},
        {"QX", jed_map("KVL16L8", "QX1*\nL0 1*\n"), "Unknown field Q", 0},
        {"A without number", jed_map("KVL16L8", "Ax*\nL0 1*\n"), "Field A holds no number", 0},
        {"short C", jed_map("KVL16L8", "C12*\nL0 1*\n"), "Field C is malformed", 0},
        {"bad F", jed_map("KVL16L8", "F2*\nL0 1*\n"), "Field F is malformed", 0},
        {"bad R", jed_map("KVL16L8", "R1234*\nL0 1*\n"), "Field R is malformed", 0},
        {"bad S", jed_map("KVL16L8", "S0101*\nL0 1*\n"), "Field S is malformed", 0},
        {"bad X", jed_map("KVL16L8", "X7*\nL0 1*\n"), "Field X is malformed", 0},
        {"P pin out of range", jed_map("KVL16L8", "P1 2 99*\nL0 1*\n"), "Field P is malformed", 0},
        {"V state 2", jed_map("KVL16L8", "L0 1*\nV1 2XXXXXXXXNXXXXXXXXN*\n"), "state other than 0 or 1", 0},
        {"V too short", jed_map("KVL16L8", "L0 1*\nV1 0101*\n"), "Test vector of 4 states, the device has 20", 0},
        {"V bad end", jed_map("KVL16L8", "L0 1*\nV1 01010101010101010101 ?*\n"), "ends in character '?'", 0},
        {"V letters D R T U", jed_map("KVL16L8", "L0 1*\nV1 DRTU0000000N00000000N*\n"), "Test vector of 21 states", 0},
        {"field not ended by '*'", jed_map("KVL16L8", "L0 1*\nQP20 x*\n"), "Field Q is malformed or not ended", 0},
        {"end of file after ETX", jed_map("KVL16L8", "L0 1*\n", ""), "No four-digit transmission", 0},
    };
    for (const map_case& c : cases) {
        SCOPED_TRACE(c.what);
        ub_dir d;
        d.write("t.jed", c.text);
        const ub_result r = d.run({"t.jed"});
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << r.out;
        // Checked in both directions: a warning must not suppress the output, and an error must
        // not leave one.
        EXPECT_EQ(d.exists("t.pl2"), c.code == 0);
    }
}

// Checksums worked out by hand from the bytes of the map.
TEST(UnburnReader, ChecksumsByHand) {
    struct sum_case {
        const char* what;
        std::string text;
        const char* dev;
        // Whether a message about the fuse checksum (warn310) or the transmission checksum
        // (warn360) is due. A map without a C field gets the first one too.
        bool warn310, warn360;
    };
    // STX 2, KVL16L8 472, '*' 42, F0 118, '*' 42, "L0 1" 205, '*' 42, ETX 3: 926 = 039E.
    const std::string plain = "\x02KVL16L8*F0*L0 1*\x03";
    // Line ends count in the transmission sum: three LF add 30 to 926, giving 956 = 03BC, and
    // three CR LF add 69, giving 995 = 03E3. The fuse checksum packs eight fuses to a byte with
    // the first in the lowest bit, so fuse 0 alone at 1 gives 0001, and C000a is a mismatch. A
    // tail of 0000 is compared like any other value and draws the warning.
    const sum_case cases[] = {
        {"no line ends, C0001", "\x02KVL16L8*F0*L0 1*C0001*\x03" "04CC", nullptr, false, false},
        {"no C field", plain + "039E", nullptr, true, false},
        {"LF line ends", "\x02KVL16L8*\nF0*\nL0 1*\n\x03" "03BC", nullptr, true, false},
        {"CR LF line ends", "\x02KVL16L8*\r\nF0*\r\nL0 1*\r\n\x03" "03E3", nullptr, true, false},
        {"wrong transmission sum", plain + "1234", nullptr, true, true},
        {"lower-case C", "\x02KVL16L8*F0*L0 1*C000a*\x03" "04FC", nullptr, true, false},
        // F1, fuse 0 at 0, every other fuse 1: FE + 255 * FF = FEFF.
        {"F1 fills the gaps", "\x02KVL16L8*F1*L0 0*CFEFF*\x03" "0000", nullptr, false, true},
        // 22V10, 5828 fuses: FE + 727 * FF + the last half byte: 0F (unused bits 0) gives D536.
        {"22V10 pads with 0", "\x02KVL22V10*F1*L0 0*CD536*\x03" "0000", nullptr, false, true},
        // the same map checked against the value with the default in the unused bits
        {"22V10 padded with the default", "\x02KVL22V10*F1*L0 0*CD626*\x03" "0000", nullptr, false, true},
        // 5892 fuses: FE + 735 * FF + 0F = DD2E
        {"22V10 signature fuses", "\x02KVL22V10*F1*QF5892*L0 0*CDD2E*\x03" "0000", nullptr, false, true},
    };
    for (const sum_case& c : cases) {
        SCOPED_TRACE(c.what);
        ub_dir d;
        d.write("t.jed", c.text);
        const ub_result r = d.run({"t.jed"});
        EXPECT_EQ(r.code, 0) << r.out;
        // Comparing with the flag also fails the case when a message appears that is not due.
        EXPECT_EQ(has(r.out, "Fuse checksum"), c.warn310) << r.out;
        EXPECT_EQ(has(r.out, "Transmission checksum"), c.warn360) << r.out;
    }
}

// The mode fuses (SYN 2192, AC0 2193) choose the 16V8's description; row 1
// all 1 shows which: a registered term, a simple-mode term or the complex
// mode's output enable.
TEST(UnburnProbe, ModeVariantsOf16V8) {
    // As wide as one array row, so L0 fills row 0 and leaves the rest at the default 0.
    const std::string row1(32, '1');
    struct probe_case {
        // The first digit is fuse 2192, the second 2193.
        const char* modes;
        const char* expected;
        int code;
    } cases[] = {
        {"01", " /R19:= VCC", 0},
        {"10", " /O19 = VCC", 0},
        {"11", "  O19.TRST = VCC", 0},
        {"00", "Fuse 2193 lies beyond", 1},
    };
    for (const probe_case& c : cases) {
        SCOPED_TRACE(c.modes);
        ub_dir d;
        // The mode fuses come last in the map, yet they decide how the fuses before them are read.
        // The note between the two L fields must not disturb that.
        d.write("m.jed", jed_map("KVL16V8", "F0*\nL0 " + row1 + "*\nN mode*\nL2192 " + c.modes + "*\n"));
        const ub_result r = d.run({"m.jed"});
        EXPECT_EQ(r.code, c.code) << r.out;
        if (c.code == 0) {
            const std::string pl2 = d.read("m.pl2");
            EXPECT_TRUE(has(pl2, c.expected)) << pl2;
            EXPECT_TRUE(has(pl2, "SIGNATURE = #h0000000000000000")) << pl2;
            // Pin 1 is declared as the clock in the registered mode and in no other.
            EXPECT_EQ(has(pl2, "PIN 1 CLK"), std::string(c.modes) == "01") << pl2;
        } else {
            // With 00 the mode field itself falls outside the description in use, and the message
            // counts from 1, so address 2192 is reported as fuse 2193.
            EXPECT_TRUE(has(r.out, c.expected)) << r.out;
        }
    }
}

TEST(UnburnProbe, NotesAndLaterFieldsNeverCount) {
    // A note and a test vector with digits at the mode fuses' place do not
    // change the mode: the F default (1) gives the complex mode.
    ub_dir d;
    d.write("m.jed", jed_map("KVL16V8", "F1*\nN 0101 0000*\nL0 " + std::string(32, '0') + "*\n"));
    const ub_result r = d.run({"m.jed"});
    EXPECT_EQ(r.code, 0) << r.out;
    const std::string pl2 = d.read("m.pl2");
    // An input here, where the registered mode would declare CLK.
    EXPECT_TRUE(has(pl2, "PIN 1 I1")) << pl2;
    // The signature fuses are not listed either, so they follow F1: 16 hexadecimal digits of F,
    // against zeros under F0 in the test above.
    EXPECT_TRUE(has(pl2, "SIGNATURE = #hFFFFFFFFFFFFFFFF")) << pl2;
}

} // namespace

namespace {

// The sample map of the demo, its equations read by hand from its fuses
// (sample/designs/unburn/README.md).
TEST(UnburnDemoMap, EquationsByHand) {
    ub_dir d;
    // If the sample cannot be opened, the map is empty and has no STX, so the exit code below
    // reports it.
    std::ifstream f(std::string(SAMPLE_DIR) + "/../designs/unburn/counter.jed", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    d.write("counter.jed", ss.str());
    const ub_result r = d.run({"counter.jed"});
    EXPECT_EQ(r.code, 0) << r.out;
    // The two blanks matter: the closing counts also contain the word WARNING, followed by one
    // blank.
    EXPECT_FALSE(has(r.out, "WARNING  ")) << r.out;
    const std::string pl2 = d.read("counter.pl2");
    // R19 and R18 form a two-bit counter: R19 toggles at every clock, and R18 toggles when R19 is
    // 1. From R18 R19 = 00 the equations give 01, 10, 11 and 00 again. R17 is separate, a
    // combinatorial AND of two inputs.
    const std::string want =
        "EQUATIONS\n\n"
        "  R19:= /R19\n\n"
        "  R18:= /R19 *  R18\n     +  R19 * /R18\n\n"
        "  R17.TRST = VCC\n\n"
        "  R17 =   I2 *   I3\n\n";
    // Without the title, substr would be called with npos and throw.
    ASSERT_NE(pl2.find("EQUATIONS"), std::string::npos) << pl2;
    EXPECT_EQ(pl2.substr(pl2.find("EQUATIONS")), want);
    EXPECT_TRUE(has(pl2, "PIN 1 CLK\n")) << pl2;
    EXPECT_TRUE(has(pl2, "PIN 11 OE\n")) << pl2;
    EXPECT_TRUE(has(pl2, "PIN 19 R19 REG\n")) << pl2;
    EXPECT_TRUE(has(pl2, "PIN 17 R17\n")) << pl2;
}

} // namespace

namespace {

// An output that is the input under another name (a link) is refused by
// identity, and the input is left as it was.
TEST(UnburnCommandLine, OutputLinkedToTheInputIsRefused) {
    ub_dir d;
    const std::string map = jed_map("KVL16L8", "L0 1*\n");
    d.write("in.jed", map);
    fs::create_symlink(d.dir / "in.jed", d.dir / "out.jdm");
    // The second run names no output, so its default in.pl2 meets this hard link. Comparing names
    // would miss both links, and writing through either would destroy the input.
    fs::create_hard_link(d.dir / "in.jed", d.dir / "in.pl2");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"in.jed", "-jdm", "out.jdm"},
                                                 std::vector<std::string>{"in.jed"}}) {
        const ub_result r = d.run(args);
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "every file named once")) << r.out;
        EXPECT_EQ(d.read("in.jed"), map);
    }
}

} // namespace

namespace {

// The installation's failures: no message file (Z3 under the banner), a log
// that cannot be created (Z1 on the console), no device database (120).
TEST(UnburnInstallation, MissingPieces) {
    ub_dir d;
    d.write("m.jed", jed_map("KVL16L8", "L0 1*\n"));
    // Two broken installations: empty has a data directory with nothing in it, nodb has the
    // message file but no device database, so the run gets one step further before it fails.
    fs::create_directories(d.dir / "empty" / "dat");
    fs::create_directories(d.dir / "nodb" / "dat");
    fs::copy_file(fs::path(SAMPLE_DIR) / "dat" / "UNBURN.MSG", d.dir / "nodb" / "dat" / "UNBURN.MSG");
    struct inst_case {
        const char* what;
        std::string kavrin;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"no message file", (d.dir / "empty").string() + "/", {"m.jed"}, "SYSTEM ERROR Z3  Cannot open the input message file"},
        {"log not created", SAMPLE_DIR, {"m.jed", "-log", "no/such/dir/x.log"}, "SYSTEM ERROR Z1  Cannot open the output message file"},
        {"no device database", (d.dir / "nodb").string(), {"m.jed"}, "KVLPDF.PDF is not in the data directory"},
    };
    for (const inst_case& c : cases) {
        SCOPED_TRACE(c.what);
        // KAVRIN is set inside the command, so it differs per case and leaves the environment of
        // the test process unchanged.
        std::string cmd = "cd " + shell_quote(d.dir.string()) + " && KAVRIN=" + shell_quote(c.kavrin) + " " + UNBURN_EXE;
        for (const std::string& a : c.args) cmd += " " + shell_quote(a);
        cmd += " </dev/null 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_TRUE(p);
        std::string out;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int st = pclose(p);
        // The closing status is that of the shell, whose last command is unburn, so its exit code
        // comes through.
        EXPECT_EQ(WEXITSTATUS(st), 1) << out;
        // The banner is expected even without a message file, so it cannot depend on that file.
        EXPECT_TRUE(has(out, "KAVRIN4  UNBURN")) << out;
        EXPECT_TRUE(has(out, c.message)) << out;
        EXPECT_FALSE(d.exists("m.pl2"));
    }
}

} // namespace

namespace {

// An output that cannot be closed (its partial file on a full device) ends
// the run with 255 and leaves no output.
TEST(UnburnOutputs, CloseFailureIs255) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
    ub_dir d;
    d.write("m.jed", jed_map("KVL16L8", "L0 1*\n"));
    // The link stands where the partial file will be, so what is written goes to a device that
    // reports no space left. With buffered output this small, the failure can show up as late as
    // the flush at closing.
    fs::create_symlink("/dev/full", d.dir / "m.pl2.$$$");
    const ub_result r = d.run({"m.jed"});
    // 255 sets this failure apart from the 1 of an ordinary error.
    EXPECT_EQ(r.code, 255) << r.out;
    EXPECT_FALSE(d.exists("m.pl2"));
}

} // namespace
