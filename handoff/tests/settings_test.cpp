/*
 * Holds the settings-line, ZZZ.INP and received-byte functions to fixed tables of inputs and exact
 * answers, with no state shared between tests. The file test alone touches the disk, inside its
 * own temp_dir, and its steps build on each other: the file written early must still be whole
 * after a later write fails.
 */
#include "handoff/settings.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "handoff/tests/temp_dir.h"

namespace {

TEST(SettingsLine, SavedFormHasTheBlanksAroundEachNumber) {
    const std::pair<setup_values, const char*> cases[] = {
        {{"COM2:", 1200, "O", 7, 2}, "COM2: 1200 ,O, 7 , 2 \r\n"},
        {{"COM1:", 2400, "E", 7, 1}, "COM1: 2400 ,E, 7 , 1 \r\n"},
        {{"COM1:", 75, "None", 8, 1}, "COM1: 75 ,N, 8 , 1 \r\n"},  // the parity is kept as its letter
    };
    for (const auto& [v, bytes] : cases) EXPECT_EQ(setup_line(v), bytes);
}

TEST(SettingsLine, SetupReadsTheFourItemsOfBothForms) {
    struct read_case {
        const char* line;
        bool ok;
        setup_values want;
    };
    // A blank baud item reads as 0, but a missing or blank fourth item fails the line, as do
    // letters where a number belongs. Items after the fourth, such as CS, are ignored.
    const read_case cases[] = {
        {"COM1: 2400,E,7,1", true, {"COM1:", 2400, "E", 7, 1}},
        {"COM2: 1200 ,O, 7 , 2 ", true, {"COM2:", 1200, "O", 7, 2}},
        {"COM1: 9600,N,8,1,CS", true, {"COM1:", 9600, "N", 8, 1}},   // a rate not in the list is kept
        {"COM1:,E,7,1", true, {"COM1:", 0, "E", 7, 1}},
        {"COM1: 2400,E,7", false, {}},
        {"", false, {}},
        {"COM1: 2400,E,seven,1", false, {}},
        {"COM1: 2400,E,7,x", false, {}},
        {"COM1: 2400,E,7,", false, {}},
    };
    for (const auto& c : cases) {
        // Both are made anew for each case, so a reason left by one failure cannot satisfy the
        // next check.
        setup_values v;
        std::string reason;
        EXPECT_EQ(setup_read(c.line, v, reason), c.ok) << c.line;
        if (c.ok) EXPECT_EQ(v, c.want) << c.line;
        else EXPECT_FALSE(reason.empty());
    }
    // What the setup saves, it reads back as the same five values.
    const setup_values saved{"COM2:", 1200, "O", 7, 2};
    setup_values back;
    std::string reason;
    ASSERT_TRUE(setup_read(first_line(setup_line(saved)), back, reason));
    EXPECT_EQ(back, saved);
}

TEST(SettingsCycles, EachValueStepsAlongItsList) {
    std::vector<long> bauds;
    // The list has nine rates, so eleven steps from 2400 cross the wrap from 4800 to 75 twice.
    for (long b = 2400, i = 0; i < 11; ++i) bauds.push_back(b = next_baud(b));
    EXPECT_EQ(bauds, (std::vector<long>{4800, 75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 75}));
    EXPECT_EQ(next_baud(9600), 75);
    // 0 is what setup_read gives for a blank baud item, so such a line still enters the list at
    // its start.
    EXPECT_EQ(next_baud(0), 75);

    std::vector<std::string> parities;
    for (std::string p = "E"; parities.size() < 5;) parities.push_back(p = next_parity(p));
    EXPECT_EQ(parities, (std::vector<std::string>{"Odd", "Mark", "Space", "None", "Even"}));
    EXPECT_EQ(next_parity("X"), "X");
    EXPECT_EQ(next_parity(""), "");
    EXPECT_EQ(parity_letter("Space"), "S");

    std::vector<long> bits;
    for (long b = 6; bits.size() < 5;) bits.push_back(b = next_data_bits(b));
    EXPECT_EQ(bits, (std::vector<long>{7, 8, 4, 5, 6}));

    EXPECT_EQ(next_stop_bits(1), 2);
    EXPECT_EQ(next_stop_bits(2), 1);
    EXPECT_EQ(next_stop_bits(3), 3);
    EXPECT_EQ(next_port("COM1:"), "COM2:");
    EXPECT_EQ(next_port("COM2:"), "COM1:");
    EXPECT_EQ(next_port("LPT1:"), "LPT1:");
}

TEST(SettingsCycles, CombinationRuleRefusesNoParityWithFourAndParityWithEight) {
    // True means refused. The passing cases bound the rule: no parity is accepted with 5 bits, and
    // odd parity with 4.
    const std::pair<setup_values, bool> cases[] = {
        {{"COM1:", 2400, "N", 4, 1}, true},   {{"COM1:", 2400, "None", 4, 1}, true},
        {{"COM1:", 2400, "E", 8, 1}, true},   {{"COM1:", 2400, "S", 8, 1}, true},
        {{"COM1:", 2400, "N", 8, 1}, false},  {{"COM1:", 2400, "E", 7, 1}, false},
        {{"COM1:", 2400, "O", 4, 1}, false},  {{"COM1:", 2400, "N", 5, 2}, false},
    };
    for (const auto& [v, refused] : cases)
        EXPECT_EQ(combination_refused(v), refused) << v.parity << " " << v.data_bits;
}

TEST(ZzzInp, TheFirstItemIsTheNameToSend) {
    // A missing closing quote ends the name at the line end, and a 0x1A byte ends the text. An
    // empty first item gives an empty name; the search does not go on to second.jed.
    const std::pair<const char*, const char*> cases[] = {
        {"DEMO.JED", "DEMO.JED"},
        {"   demo.jed,other\r\n", "demo.jed"},
        {"\"my,file.jed\",x", "my,file.jed"},
        {"  \"quoted.jed\r\n", "quoted.jed"},
        {"\\designs\\demo.jed\r\n", "/designs/demo.jed"},
        {"demo.jed  ,x", "demo.jed"},
        {"demo.jed\x1a" "junk", "demo.jed"},
        {"", ""},
        {"\r\nsecond.jed", ""},
        {",second.jed", ""},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(zzz_first_item(text), name) << text;
}

TEST(ReceivedChunks, LineFeedsGoBackspacesMoveLeftCarriageReturnsGainALineFeed) {
    struct chunk_case {
        std::string in, shown, captured;
    };
    // The filter drops the line feed and the capture adds one after each carriage return, so a
    // lone CR is captured as CR LF too. The literal with a NUL needs its length of 5, or it would
    // end after x.
    const chunk_case cases[] = {
        {"AB\r\nCD", "AB\rCD", "AB\r\nCD"},
        {"A\bB", "A\x1d" "B", "A\x1d" "B"},
        {"\n\n", "", ""},
        {"\r\r", "\r\r", "\r\n\r\n"},
        {std::string("x\0y\x13\x11", 5), std::string("x\0y\x13\x11", 5), std::string("x\0y\x13\x11", 5)},
        {"\n\rA\n", "\rA", "\r\nA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(received_filter(c.in), c.shown);
        EXPECT_EQ(capture_bytes(received_filter(c.in)), c.captured);
    }
}

TEST(SettingsFile, FirstLineWholeAndReplacingWrite) {
    temp_dir dir;
    const std::string name = dir.path + "/HANDOFF.DAT";
    std::string line, reason;
    bool missing = false;
    EXPECT_FALSE(read_first_line(name, line, reason, missing));
    EXPECT_TRUE(missing);

    ASSERT_TRUE(write_replacing(name, "COM2: 1200 ,O, 7 , 2 \r\nsecond\r\n", reason)) << reason;
    EXPECT_EQ(dir.read("HANDOFF.DAT"), "COM2: 1200 ,O, 7 , 2 \r\nsecond\r\n");
    // The new bytes go through a file with .$$$ added to the name; a finished write must not leave
    // it behind.
    EXPECT_FALSE(std::filesystem::exists(name + ".$$$"));
    ASSERT_TRUE(read_first_line(name, line, reason, missing));
    EXPECT_EQ(line, "COM2: 1200 ,O, 7 , 2 ");

    dir.write("lower.dat", "COM1: 300,N,8,1\n");
    // The name on disk is lower.dat, so a case-sensitive file system yields it only when the
    // lookup ignores case.
    ASSERT_TRUE(read_first_line(dir.path + "/LOWER.DAT", line, reason, missing));
    EXPECT_EQ(line, "COM1: 300,N,8,1");
    dir.write("empty.dat", "");
    ASSERT_TRUE(read_first_line(dir.path + "/empty.dat", line, reason, missing));
    EXPECT_EQ(line, "");

    // A directory in the way: the old file stays and the reason names it.
    std::filesystem::create_directory(name + ".$$$");
    EXPECT_FALSE(write_replacing(name, "new\r\n", reason));
    EXPECT_NE(reason.find("HANDOFF.DAT.$$$"), std::string::npos) << reason;
    EXPECT_EQ(dir.read("HANDOFF.DAT"), "COM2: 1200 ,O, 7 , 2 \r\nsecond\r\n");
    // A directory is not missing: it is a file that cannot be read.
    EXPECT_FALSE(read_first_line(name + ".$$$", line, reason, missing));
    // The first read set this to true, so a later one must have cleared it.
    EXPECT_FALSE(missing);
}

} // namespace
