// The design source, the placement file, the SIMULATION segment and the
// rewrite, against texts worked out by hand.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "unburnx/tests/support.h"
#include "unburnx/unburnx.h"

namespace {

std::string fixture(const std::string& name) {
    std::ifstream f(std::string(UNBURNX_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string masked(const std::string& pl2) {
    return std::regex_replace(pl2, std::regex("DATE     [^\n]*"), "DATE     <date>");
}

std::string equations(const std::string& pl2) {
    const std::size_t at = pl2.find("EQUATIONS");
    return at == std::string::npos ? std::string() : pl2.substr(at);
}

TEST(UnburnxDesign, GoldenDesignSources) {
    for (const char* name : {"vexa100", "vexa215"}) {
        SCOPED_TRACE(name);
        ux_dir d;
        d.write(std::string(name) + ".jed", fixture(std::string(name) + ".jed"));
        const ux_result r = d.run({std::string(name) + ".jed"});
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(masked(d.read(std::string(name) + ".pl2")), fixture(std::string(name) + ".pl2"));
    }
}

TEST(UnburnxDesign, DateLineHasTheClockForm) {
    ux_dir d;
    d.write("t.jed", fixture("vexa100.jed"));
    d.run({"t.jed"});
    EXPECT_TRUE(std::regex_search(d.read("t.pl2"),
                                  std::regex("\nDATE     [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n\n")));
}

// The fuses of a map, taken back out of its L fields (F0 maps only).
std::string fuses_of(const std::string& map, std::size_t count) {
    std::string f(count, '0');
    std::size_t at = 0;
    while ((at = map.find("\nL", at)) != std::string::npos) {
        ++at;
        std::size_t p = at + 1;
        std::size_t addr = 0;
        while (std::isdigit(static_cast<unsigned char>(map[p]))) addr = addr * 10 + static_cast<std::size_t>(map[p++] - '0');
        ++p;
        for (; map[p] != '*'; ++p)
            if (map[p] == '0' || map[p] == '1') f[addr++] = map[p];
    }
    return f;
}

// The same fuses laid out several ways give the same EQUATIONS.
TEST(UnburnxDesign, EveryLayoutGivesTheSameEquations) {
    const std::string fuses = fuses_of(fixture("vexa100.jed"), 187);
    const std::string head = "\x02VEXA100*\n";
    std::vector<std::pair<std::string, std::string>> layouts;
    layouts.push_back({"one field", head + "F0*\nL0 " + fuses + "*\n\x03" "0000"});
    {
        std::string m = head + "F0*\n";
        for (std::size_t a = 0; a < fuses.size(); a += 7) m += "L" + std::to_string(a) + " " + fuses.substr(a, 7) + "*\n";
        layouts.push_back({"fields of 7", m + "\x03" "0000"});
    }
    {
        // Runs of default fuses left out, a C field before the fuses.
        std::string m = head + "C0000*\nF0*\n";
        std::size_t a = 0;
        while (a < fuses.size()) {
            if (fuses[a] == '0') {
                ++a;
                continue;
            }
            std::size_t b = a;
            while (b < fuses.size() && fuses[b] == '1') ++b;
            m += "L" + std::to_string(a) + " " + fuses.substr(a, b - a) + "*\n";
            a = b;
        }
        layouts.push_back({"zero runs left out, C first", m + "\x03" "0000"});
    }
    {
        // F1 with every 0 given and the 1s left out, one field a line.
        std::string m = head + "F1*\n";
        for (std::size_t a = 0; a < fuses.size(); ++a)
            if (fuses[a] == '0') m += "L" + std::to_string(a) + " 0*\n";
        layouts.push_back({"one runs left out under F1", m + "\x03" "0000"});
    }
    {
        // Blanks and line ends inside fields of odd lengths.
        std::string m = head + "F0*\n";
        for (std::size_t a = 0; a < fuses.size(); a += 13) {
            std::string part = fuses.substr(a, 13);
            for (std::size_t i = 4; i < part.size(); i += 5) part.insert(i, i % 2 ? " " : "\n");
            m += "L" + std::to_string(a) + " " + part + "*\n";
        }
        layouts.push_back({"fields of 13 with blanks", m + "\x03" "0000"});
    }
    const std::string expected = equations(fixture("vexa100.pl2"));
    for (const auto& [what, map] : layouts) {
        SCOPED_TRACE(what);
        ux_dir d;
        d.write("t.jed", map);
        const ux_result r = d.run({"t.jed"});
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(equations(d.read("t.pl2")), expected);
    }
}

TEST(UnburnxPlacement, LinesToRecords) {
    struct item {
        const char* line;
        int number; // -1: no record
        const char* name;
    } items[] = {
        {"node 3 CARRY x", 47, "CARRY"},
        {"PIN 5 a_in x", 5, "a_in"},
        {"NODES 3 q", 3, "q"},
        {"PINS 7 r", 7, "r"},
        {"PIN", 0, ""},
        {"NODE word", 44, ""},
        {"PIN 300 big", 44, "big"},
        {" PIN 5 indented", -1, ""},
        {"Flags Used:             Unplace=False        Max Packing=True ", -1, ""},
        {"PIN 6 abcdefghijklmnopqrstuvwxyz", 6, "abcdefghijklmnopqrstuvwx"},
        {"PIN 9 cr\r", 9, "cr"},
    };
    for (const item& it : items) {
        const std::vector<signal_name_rec> recs = plc_records(it.line, 44);
        if (it.number < 0) {
            EXPECT_TRUE(recs.empty()) << it.line;
            continue;
        }
        ASSERT_EQ(recs.size(), 1u) << it.line;
        EXPECT_EQ(recs[0].number, it.number) << it.line;
        EXPECT_EQ(recs[0].name, it.name) << it.line;
    }
    // A long line is one line: its rest never becomes a record.
    const std::string long_line = "PIN 4 a " + std::string(120, 'x') + " PIN 5 b";
    EXPECT_EQ(plc_records(long_line, 44).size(), 1u);
    EXPECT_TRUE(plc_records("", 44).empty());
}

// VEXA130 with pin 6 combinatorial from pins 3 and node 15 (the map of
// the test below); names from a placement file or from N notes.
std::string vexa130_map(const std::string& extra) {
    std::string f(108, '1');
    auto set = [&f](std::size_t a, const std::string& t) { f.replace(a, t.size(), t); };
    set(0, "10010000");
    set(14, "000000");
    set(20, "000000");
    set(26, "011111");
    set(32, "110111");
    set(92, "1111");
    set(96, "000000000000");
    return "\x02VEXA130*\nF0*\nL0 " + f + "*\n" + extra + "\x03" "0000";
}

TEST(UnburnxPlacement, NamesFromTheFileAndFromNotes) {
    ux_dir d;
    d.write("t.jed", vexa130_map(""));
    d.write("t.plc", "PIN 3 a\npin 6 /y\nNODE 5 q\n\n\nFlags Used:      Unplace=False\n");
    ux_result r = d.run({"t.jed", "-plc"});
    EXPECT_EQ(r.code, 0) << r.out;
    std::string pl2 = d.read("t.pl2");
    EXPECT_TRUE(has(pl2, "PIN   3    a              \n")) << pl2;
    EXPECT_TRUE(has(pl2, "NODE  5    q              \n")) << pl2;
    // /y drives its pin and keeps its polarity: "/y" as written
    EXPECT_TRUE(has(pl2, "/y     =  a\n       +  q\n")) << pl2;
    // N notes win over the placement file.
    d.write("n.jed", vexa130_map("N PINS b:3 z : 6*\n"));
    d.write("n.plc", "PIN 3 a\n");
    r = d.run({"n.jed", "-plc"});
    EXPECT_EQ(r.code, 0) << r.out;
    pl2 = d.read("n.pl2");
    EXPECT_TRUE(has(pl2, "z      =  b\n")) << pl2;
    EXPECT_FALSE(has(pl2, " a")) << pl2;
    // A missing file: warning 251 and generated names.
    r = d.run({"n.jed", "-plc", "none.plc"});
    EXPECT_TRUE(has(r.out, "Placement file none.plc cannot be read")) << r.out;
}

TEST(UnburnxPlacement, GeneratedNameDoubledAgainstANoteName) {
    ux_dir d;
    // The note calls pin 3 "o6": pin 6's generated name O6 is doubled.
    d.write("t.jed", vexa130_map("N PINS o6 3*\n"));
    const ux_result r = d.run({"t.jed"});
    EXPECT_EQ(r.code, 0) << r.out;
    const std::string pl2 = d.read("t.pl2");
    EXPECT_TRUE(has(pl2, "PIN   6    O6O6              COMB\n")) << pl2;
    EXPECT_TRUE(has(pl2, "O6O6   =  o6\n")) << pl2;
}

// SIMULATION segments worked out by hand: pin 1 clock, 3 input a, 5 GND,
// 6 output y, 10 VCC; 2, 4, 7, 8, 9 unused.
TEST(UnburnxSimulation, Segments) {
    struct item {
        const char* what;
        std::string vectors;
        std::vector<std::string> args;
        const char* segment; // from "SIMULATION" to the end
    } items[] = {
        {"no V fields: no segment", "N PINS a 3 y 6*\n", {}, nullptr},
        {"first vector, then an equal one", "N PINS a 3 y 6*\nV0001 C01X0HXXX1*\nV0002 C01X0HXXX1*\n", {},
         "SIMULATION\n\n;V0001 C01X0HXXX1*\nSETF  a \nCLOCKF  \nCHECK y \n\n;V0002 C01X0HXXX1*\nCLOCKF  \nCHECK y "},
        {"changes with and without -stg", "N PINS a 3 y 6*\nV0001 X00X0LXXX1*\nV0002 X01X0ZXXX1*\n", {"-stg"},
         "SIMULATION\n\n;V0001 X00X0LXXX1*\nSETF  /a \nCHECK /y \n\n;V0002 X01X0ZXXX1*\nSETF a \nCHECK ^y "},
        {"preload does not become the previous vector",
         "N PINS a 3 /y 6*\nV0001 X00X0XXXX1*\nV0002 XX1XPUXXX1*\nV0003 X00X0XXXX1*\n", {},
         "SIMULATION\n\n;V0001 X00X0XXXX1*\nSETF  /a \n\n;V0002 XX1XPUXXX1*\nPRELOAD  y \n\n;V0003 X00X0XXXX1*"},
        {"names with '/' by use", "N PINS /a 3 /y 6*\nV0001 X01X0XXXX1*\nV0002 X00X0ZXXX1*\n", {},
         "SIMULATION\n\n;V0001 X01X0XXXX1*\nSETF  /a \n\n;V0002 X00X0ZXXX1*\nSETF   a \nCHECK ^y "},
        {"N vectors by their numbering",
         "N PINS a 3 y 6*\nV0007 X01X0XXXX1*\nN0007 X01X0XXXX1*\nN0008 X00X0XXXX1*\nN0010 X01X0XXXX1*\nN0010 X01X0XXXX1*\n", {},
         "SIMULATION\n\n;V0007 X01X0XXXX1*\nSETF  a \n\n;N0007 X01X0XXXX1*\n\n;N0008 X00X0XXXX1*\nSETF  /a \n\n;N0010 X01X0XXXX1*\nSETF  a "},
    };
    for (const item& it : items) {
        SCOPED_TRACE(it.what);
        ux_dir d;
        d.write("t.jed", vexa130_map(it.vectors));
        std::vector<std::string> args = {"t.jed"};
        args.insert(args.end(), it.args.begin(), it.args.end());
        const ux_result r = d.run(args);
        EXPECT_EQ(r.code, 0) << r.out;
        const std::string pl2 = d.read("t.pl2");
        const std::size_t at = pl2.find("SIMULATION");
        if (!it.segment) {
            EXPECT_EQ(at, std::string::npos) << pl2;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << pl2;
        EXPECT_EQ(pl2.substr(at), it.segment);
    }
}

TEST(UnburnxSimulation, UnusedPinsReportedOnceAfterTheSegment) {
    ux_dir d;
    d.write("t.jed", vexa130_map("V0001 X11X0XX1X1*\nV0002 X11X0XX0X1*\n"));
    const ux_result r = d.run({"t.jed"});
    EXPECT_EQ(r.code, 0) << r.out;
    // pins 2 and 8 are not used; each is reported once
    const std::string w2 = "use PIN 2,", w8 = "use PIN 8,";
    EXPECT_EQ(r.out.find(w2), r.out.rfind(w2)) << r.out;
    EXPECT_TRUE(has(r.out, w2)) << r.out;
    EXPECT_TRUE(has(r.out, w8)) << r.out;
}


// Buried-node vectors by bank, worked out by hand on the golden VEXA100
// map: bank 0 state i names node 12 + i (nodes 14, 15 and 17 belong to
// pins 7, 8 and 10; pin 9's record is steered away). A pin of class O, D
// or A stands for its node; a T vector of an N word names the node.
TEST(UnburnxSimulation, BuriedNodeVectors) {
    std::string map = fixture("vexa100.jed");
    map.replace(map.find("\x03"), 1,
                "V0001 B01U0XXXXXXX*\nV0002 B11XXXXXXXXX*\nV0003 T0LHXXXXXXXX*\nV0004 XXXXXXXXXXXX*\n"
                "N0004 T0LHXXXXXXXX*\n\x03");
    ux_dir d;
    d.write("b.jed", map);
    const ux_result r = d.run({"b.jed"});
    EXPECT_EQ(r.code, 0) << r.out;
    const std::string pl2 = d.read("b.pl2");
    ASSERT_NE(pl2.find("SIMULATION"), std::string::npos) << pl2;
    EXPECT_EQ(pl2.substr(pl2.find("SIMULATION")),
              "SIMULATION\n\n;V0001 B01U0XXXXXXX*\nPRELOAD R7 O15 "
              "\n\n;V0002 B11XXXXXXXXX*\n"
              "\n\n;V0003 T0LHXXXXXXXX*\nTESTF /R7 O15 "
              "\n\n;V0004 XXXXXXXXXXXX*"
              "\n\n;N0004 T0LHXXXXXXXX*\nCHECK /R14 O15 ");
}

// On a VEXA2 device a plain vector's node index e becomes 2e - 1 up to
// half the node count (2 on VEXA215), 2(e - 2) above it.
TEST(UnburnxSimulation, Vexa2NodeNumbering) {
    std::string map = fixture("vexa215.jed");
    map.replace(map.find("\x03"), 1, "V0002 B0111XXXXXX*\n\x03");
    ux_dir d;
    d.write("b.jed", map);
    const ux_result r = d.run({"b.jed"});
    EXPECT_EQ(r.code, 0) << r.out;
    const std::string pl2 = d.read("b.pl2");
    // e = 1, 2, 3 become 1, 3, 2: nodes 12 (pin 5, R5), 14 and 13 (unused).
    EXPECT_TRUE(has(pl2, "\n\n;V0002 B0111XXXXXX*\nPRELOAD R5   ")) << pl2;
    EXPECT_TRUE(has(r.out, "use NODE 3,")) << r.out;
    EXPECT_TRUE(has(r.out, "use NODE 4,")) << r.out;
}

// The rewrite against the test's own checksums.
std::string hex4(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
    return b;
}

unsigned fuse_sum(const std::string& fuses) {
    unsigned sum = 0;
    for (std::size_t k = 0; k < fuses.size(); k += 8) {
        unsigned byte = 0;
        for (std::size_t i = 0; i < 8 && k + i < fuses.size(); ++i)
            if (fuses[k + i] == '1') byte |= 1u << i;
        sum += byte;
    }
    return sum;
}

TEST(UnburnxRewrite, ByteForByte) {
    const std::string fuses = fuses_of(fixture("vexa100.jed"), 187);
    const std::string body = "\x02VEXA100*\r\nC1234*\r\nF0*\r\nL0 " + fuses + "*\r\nV0009 C0000000XXX1*\r\nV0003 C0000000XXX1*\r\n\x03";
    ux_dir d;
    d.write("t.jed", "lead\r\n" + body + "ABCD\r\n");
    const ux_result r = d.run({"t.jed", "-jdm"});
    EXPECT_EQ(r.code, 0) << r.out;
    std::string expect_body = body;
    expect_body.replace(expect_body.find("C1234"), 5, "C" + hex4(fuse_sum(fuses)));
    expect_body.replace(expect_body.find("V0009"), 5, "V0001");
    expect_body.replace(expect_body.find("V0003"), 5, "V0002");
    unsigned tx = 0;
    for (unsigned char c : expect_body) tx += c;
    EXPECT_EQ(d.read("t.jdm"), "lead\r\n" + expect_body + hex4(tx) + "\r\n");
    EXPECT_FALSE(d.exists("t.pl2"));
}

TEST(UnburnxRewrite, FailedReadLeavesNoJdm) {
    ux_dir d;
    d.write("t.jed", "\x02VEXA100*\nL5 1*\nL0 1*\n\x03");
    const ux_result r = d.run({"t.jed", "-jdm"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.out, "Fuse map not rewritten")) << r.out;
    EXPECT_FALSE(d.exists("t.jdm"));
}

// Random fuse maps of every sample device: exit 0 or 1, never a crash,
// and an output exactly when the exit code is 0.
TEST(UnburnxDesign, RandomMapsNeverCrash) {
    const struct {
        const char* name;
        int fuses;
    } devices[] = {{"VEXA100", 187}, {"VEXA130", 108}, {"VEXA110", 66}, {"VEXA215", 219}};
    std::mt19937 rng(1234);
    for (const auto& dv : devices) {
        for (int k = 0; k < 12; ++k) {
            std::string f;
            for (int i = 0; i < dv.fuses; ++i) f += (rng() & 1) ? '1' : '0';
            ux_dir d;
            d.write("r.jed", "\x02" + std::string(dv.name) + "*\nF" + std::to_string(rng() & 1) + "*\nL0 " + f +
                                 "*\nV0001 " + std::string(12, 'X') + "*\n\x03" "0000");
            const ux_result r = d.run({"r.jed"});
            EXPECT_TRUE(r.code == 0 || r.code == 1) << dv.name << " " << r.code << r.out;
            EXPECT_EQ(d.exists("r.pl2"), r.code == 0) << dv.name << r.out;
        }
    }
}

// Fixture devices in an installation of the test's own: VEXAWID (ten
// inputs to a row), VEXAOVL (outputs whose rows overlap) and VEXABOR (an
// output whose rows hold the next one's).
struct fixture_install {
    ux_dir d;
    fixture_install() {
        d.write("inst/dat/UNBURNX.PDF", fixture("fixture-devices.pdf"));
        fs::copy_file(std::string(SAMPLE_DIR) + "/dat/UNBURNX.MSG", d.dir / "inst/dat/UNBURNX.MSG");
        d.kavrin = (d.dir / "inst").string();
    }
};

TEST(UnburnxDesign, LongTermsBreakAndUnmappedColumnsShowTheirPlaceholder) {
    fixture_install fi;
    // Inputs 0-8 take choice 0 (pins 1, 2, 5 to 11), input 9 selection 1,
    // which has no choice. Row 0 (output enable) all 1; row 1 every true
    // column; row 2 all 0. Both outputs combinatorial, driving their pins;
    // the device has no polarity fuse (130), so both are written inverted.
    std::string f = std::string(18, '0') + "10" + std::string(20, '1');
    for (int i = 0; i < 10; ++i) f += "01";
    f += std::string(20, '0') + "111111";
    fi.d.write("w.jed", "\x02VEXAWID*\nF0*\nL0 " + f + "*\n\x03" "0000");
    const ux_result r = fi.d.run({"w.jed"});
    EXPECT_EQ(r.code, 0) << r.out;
    const std::string pl2 = fi.d.read("w.pl2");
    EXPECT_EQ(equations(pl2),
              "EQUATIONS\n\n"
              "/O3    =  I1*  I2*  I5*  I6*  I7*  I8*  I9*  I10*\n"
              "         I11* %<E#0>%\n\n"
              "/O4    = GND\n\n");
    EXPECT_TRUE(has(pl2, "PIN   11   I11            \n")) << pl2;
    EXPECT_FALSE(has(pl2, "PIN   12")) << pl2;
}

// VEXABOR: pin 3 has rows 1-2 and pin 4 row 2, inside pin 3's. Pin 3
// reads on past them (rows 1 and 3 are its terms); row 2 is kept for
// pin 4 and is no term of pin 3.
TEST(UnburnxDesign, RowsKeptForTheNextOutputAreNotTermsOfThisOne) {
    fixture_install fi;
    // Input 0 selects pin 1, input 1 pin 2. Row 0 (output enable) all 1;
    // row 1 I1, row 2 I2, row 3 /I2. Both outputs combinatorial with their
    // own terms, driving their pins, written inverted (no polarity fuse).
    fi.d.write("b.jed", "\x02VEXABOR*\nF0*\nL0 0010" "1111" "0111" "1101" "1110" "1111" "111111*\n\x03" "0000");
    const ux_result r = fi.d.run({"b.jed"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(equations(fi.d.read("b.pl2")),
              "EQUATIONS\n\n"
              "/O3    =  I1\n"
              "       + /I2\n\n"
              "/O4    =  I2\n\n");
}

TEST(UnburnxDesign, AnOutputBehindTheRowsReadStopsAtOnce) {
    fixture_install fi;
    // Pin 3 (rows 1-2) borrows the rows of the next output; the third
    // output, also at row 2, lies behind the rows already read.
    fi.d.write("o.jed", "\x02VEXAOVL*\nF0*\nL0 0000" "1111" "0111" "1101" "0111" "111111111*\n\x03" "0000");
    const ux_result r = fi.d.run({"o.jed"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "*** pin_num = 4, node = 9 \n")) << r.out;
    EXPECT_FALSE(has(r.out, "ERROR count")) << r.out;
    EXPECT_FALSE(fi.d.exists("o.pl2"));
    for (const std::string& name : fi.d.files()) EXPECT_FALSE(has(name, ".$$$")) << name;
}

} // namespace
