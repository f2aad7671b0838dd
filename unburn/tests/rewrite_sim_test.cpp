// The rewrite (-jdm) and the SIMULATION segment (-sim) on small maps whose
// expected output is written out by hand.
#include <gtest/gtest.h>

#include <cstdio>

#include "support.h"

namespace {

// Runs unburn on tiny maps and compares the rewritten map, or the tail of the .pl2, with literal
// text. The rewrite cases compute the transmission checksum of the expected text, then feed the
// result back in to see that the program accepts its own output. The simulation cases pin down how
// the states of a vector become SETF, CHECK, PRELOAD and CLOCKF lines, including what is left out
// when nothing changed. Every case works in its own directory, so no output of one can satisfy
// another.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The transmission checksum of a text: the bytes from STX to ETX summed.
std::string tx_of(const std::string& text) {
    // Both STX and ETX enter the sum. Without an STX the index starts at npos, the loop does not
    // run and the result is 0000.
    unsigned sum = 0;
    const std::size_t stx = text.find('\x02');
    for (std::size_t i = stx; i < text.size(); ++i) {
        sum += static_cast<unsigned char>(text[i]);
        if (text[i] == '\x03') break;
    }
    char b[8];
    std::snprintf(b, sizeof b, "%04X", sum & 0xFFFF);
    return b;
}

// A map of the 16L8 whose one fuse (0) is 1: fuse checksum 0001.
TEST(UnburnRewrite, EdgeCases) {
    struct rw_case {
        const char* what;
        std::string in;
        std::string before_etx; // the expected output up to ETX
        std::string after;      // what follows the new checksum
    };
    // Four characters after ETX give way to the new checksum, whatever they are: of " 1234" the
    // blank and 123 go, and the 4 stays. The literals are split after \x03 because a hex escape
    // would otherwise swallow the digits that follow.
    const rw_case cases[] = {
        {"vectors renumbered; the one right after C is kept", "\x02KVL16L8*\nL0 1*\nC0000*\nV7 0*\nV12 1*\n\x03" "0000\n",
         "\x02KVL16L8*\nL0 1*\nC0001*\nV7 0*\nV0001 1*\n\x03", "\n"},
        {"lower-case C", "\x02KVL16L8*L0 1*C00a1*\x03" "0000", "\x02KVL16L8*L0 1*C0001*\x03", ""},
        {"text before STX and after the checksum", "head\r\n\x02KVL16L8*\r\nL0 1*\r\n\x03" "0000\r\ntail",
         "head\r\n\x02KVL16L8*\r\nL0 1*\r\n\x03", "\r\ntail"},
        {"blank before the old checksum", "\x02KVL16L8*L0 1*\x03 1234", "\x02KVL16L8*L0 1*\x03", "4"},
        {"V right after C keeps its number", "\x02KVL16L8*L0 1*C0000*V7 0*V9 1*\x03" "0000",
         "\x02KVL16L8*L0 1*C0001*V7 0*V0001 1*\x03", ""},
        {"C digits ending at a line end", "\x02KVL16L8*\nL0 1*\nC1A2B\n*\x03" "0000",
         "\x02KVL16L8*\nL0 1*\nC0001\n*\x03", ""},
        {"no checksum after ETX", "\x02KVL16L8*L0 1*\x03", "\x02KVL16L8*L0 1*\x03", ""},
    };
    for (const rw_case& c : cases) {
        SCOPED_TRACE(c.what);
        ub_dir d;
        d.write("r.jed", c.in);
        const ub_result r = d.run({"r.jed", "-jdm"});
        EXPECT_EQ(r.code, 0) << r.out;
        const std::string out = d.read("r.jdm");
        const std::string head = c.before_etx.substr(c.before_etx.find('\x02'));
        // The checksum comes from the expected text and not from the output, so a wrong byte in
        // the output cannot correct its own sum.
        EXPECT_EQ(out, c.before_etx + tx_of(head) + c.after);
        // Read again, the rewritten map's transmission checksum holds, and
        // so does its fuse checksum where it has a C field.
        d.write("again.jed", out);
        const ub_result again = d.run({"again.jed"});
        EXPECT_FALSE(has(again.out, "Transmission checksum")) << again.out;
        if (has(c.in, "*C")) {
            EXPECT_FALSE(has(again.out, "Fuse checksum")) << again.out;
        }
    }
}

TEST(UnburnRewrite, FailedRewriteLeavesNoOutput) {
    ub_dir d;
    // L0 after L4 goes back in the fuse addresses, which is an error and ends the rewrite.
    d.write("r.jed", "\x02KVL16L8*L4 1*L0 1*\x03" "0000");
    d.write("r.jdm", "old\n");
    const ub_result r = d.run({"r.jed", "-jdm"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "No JEDEC file written")) << r.out;
    EXPECT_EQ(d.read("r.jdm"), "old\n");
}

// 16L8: pins 1 to 9 and 11 inputs, 10 GND, 12 to 19 outputs, 20 VCC.
TEST(UnburnSimulation, Segments) {
    struct sim_case {
        const char* what;
        const char* dev;
        std::string fields;
        std::string segment; // expected end of the .pl2
    };
    // One state per pin: pin 1 high, 2 to 9 and 11 low, 12 expected L, 19 expected H, N on the
    // supply pins. Repeated as V2 it gives no second SETF, since no input changed, but its CHECK
    // is written again.
    const std::string v1 = "100000000N0LXXXXXXHN*";
    const sim_case cases[] = {
        {"no vectors: nothing", "KVL16L8", "L0 1*\n", "EQUATIONS"},
        {"equal vectors and a Z check", "KVL16L8",
         "L0 1*\nV1 " + v1 + "\nV2 " + v1 + "\nV3 100000000N0ZXXXXXXZN*\n",
         "\nSIMULATION"
         "\n\n;V1 " + v1 + "\nSETF I1 /I2 /I3 /I4 /I5 /I6 /I7 /I8 /I9 /I11 \nCHECK /O12 O19 "
         "\n\n;V2 " + v1 + "\nCHECK /O12 O19 "
         "\n\n;V3 100000000N0ZXXXXXXZN*\nCHECK ^O12 ^O19 \n"},
        {"Z before any check is not written", "KVL16L8", "L0 1*\nV1 000000000N0ZXXXXXXXN*\n",
         "\n\n;V1 000000000N0ZXXXXXXXN*\nSETF /I1 /I2 /I3 /I4 /I5 /I6 /I7 /I8 /I9 /I11 \n"},
        {"22V10 preload inverted", "KVL22V10", "L0 1*\nV1 P0000000000N01000000001N*\n",
         "\n\n;V1 P0000000000N01000000001N*\nPRELOAD /R14 R15 R16 R17 R18 R19 R20 R21 R22 /R23 \n"},
        {"clock pulse", "KVL16R8", "L0 1*\nV1 C00000000N0HXXXXXXXN*\n",
         "\n\n;V1 C00000000N0HXXXXXXXN*\nSETF /I2 /I3 /I4 /I5 /I6 /I7 /I8 /I9 /OE \nCLOCKF CLK \nCHECK R12 \n"},
    };
    for (const sim_case& c : cases) {
        SCOPED_TRACE(c.what);
        ub_dir d;
        d.write("s.jed", jed_map(c.dev, c.fields));
        const ub_result r = d.run({"s.jed", "-sim"});
        EXPECT_EQ(r.code, 0) << r.out;
        const std::string pl2 = d.read("s.pl2");
        // This value is a marker for a map without vectors, not a text to compare.
        if (c.segment == "EQUATIONS") {
            EXPECT_FALSE(has(pl2, "SIMULATION")) << pl2;
        } else {
            // The sizes are unsigned: with a shorter file the difference below would wrap and
            // substr would throw.
            ASSERT_GE(pl2.size(), c.segment.size());
            EXPECT_EQ(pl2.substr(pl2.size() - c.segment.size()), c.segment) << pl2;
        }
    }
}

TEST(UnburnSimulation, LongStateTextWarns) {
    ub_dir d;
    // The vector has 22 states for 20 pins; the comment line in the .pl2 still shows them all.
    d.write("s.jed", jed_map("KVL16L8", "L0 1*\nV1 100000000N0LXXXXXXHN00*\n"));
    const ub_result r = d.run({"s.jed", "-sim"});
    EXPECT_TRUE(has(r.out, "Test vector V1 is longer")) << r.out;
    EXPECT_TRUE(has(d.read("s.pl2"), ";V1 100000000N0LXXXXXXHN00*")) << r.out;
}

} // namespace
