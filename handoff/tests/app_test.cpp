// handoff run whole against a display in memory and a programmer on a
// pseudo-terminal.
#include "handoff/handoff.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <fstream>
#include <memory>
#include <sstream>

#include "handoff/tests/fake_display.h"
#include "handoff/tests/pty_programmer.h"
#include "handoff/tests/temp_dir.h"

namespace {

constexpr int key_f6 = -64;

struct app_fixture : ::testing::Test {
    temp_dir dir;
    pty_programmer programmer;
    fake_display d;
    std::unique_ptr<handoff_app> app;
    bool opened = false;

    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        ASSERT_FALSE(programmer.slave.empty());
        dir.enter();
        ::setenv("KAVRIN_COM1", programmer.slave.c_str(), 1);
        ::setenv("KAVRIN_COM2", programmer.slave.c_str(), 1);
        app = std::make_unique<handoff_app>(
            d,
            [this](const std::string& s, std::string& reason) {
                opened = true;
                return open_serial_port(s, reason);
            },
            handoff_pauses{0, 0});
    }
    void TearDown() override {
        ::unsetenv("KAVRIN_COM1");
        ::unsetenv("KAVRIN_COM2");
        EXPECT_EQ(d.steps_given_up, 0) << "a step of the script never came true";
    }

    // A step that types, once.
    void then_type(const std::string& text) {
        d.script.push_back([this, text] {
            d.type(text);
            return true;
        });
    }
    void then_key(int k) {
        d.script.push_back([this, k] {
            d.key(k);
            return true;
        });
    }
    // A step that waits (while the program idles) until the programmer
    // has n bytes.
    void then_programmer_has(std::size_t n) {
        d.script.push_back([this, n] { return programmer.received().size() >= n; });
    }
    void then_programmer_sends(const std::string& bytes) {
        d.script.push_back([this, bytes] {
            programmer.send(bytes);
            return true;
        });
    }
    // A step that waits until the screen shows a text.
    void then_screen_shows(const std::string& text) {
        d.script.push_back([this, text] { return d.shows(text); });
    }
    // A step that waits until a row starting with `above` has a row
    // `below` under it.
    void then_row_below(const std::string& above, const std::string& below) {
        d.script.push_back([this, above, below] {
            for (int row = 1; row < 24; ++row)
                if (d.row_text(row).rfind(above, 0) == 0)
                    for (int under = row + 1; under < 25; ++under)
                        if (d.row_text(under) == below) return true;
            return false;
        });
    }
    void then(std::function<void()> look) {
        d.script.push_back([look] {
            look();
            return true;
        });
    }
    int run_to_f10() {
        then_key(key_f10);
        return app->run();
    }
};

TEST_F(app_fixture, FirstStartWritesTheDefaultSettingsAndShowsTheTerminal) {
    bool looked = false;
    then([&] {
        looked = true;
        EXPECT_EQ(d.row_text(1), "Proceed...");
        EXPECT_EQ(d.row_text(25), "F1-Send file  F2-SETUP  F3-VIEW  F4-CAPT  F9-New Filename  F10-Exit");
    });
    EXPECT_EQ(run_to_f10(), 0);
    EXPECT_TRUE(looked);
    EXPECT_TRUE(d.shown_at_a_pause("HANDOFF.DAT not found - Using Default Parameters"));
    EXPECT_TRUE(d.shown_at_a_pause("KAVRIN COMMUNICATION PROGRAM ........"));
    EXPECT_TRUE(d.shown_at_a_pause("Thank you for using ZRT products"));
    EXPECT_EQ(dir.read("HANDOFF.DAT"), "COM1: 2400,E,7,1\r\n");
    EXPECT_EQ(app->settings_line(), "COM1: 2400,E,7,1");
    EXPECT_FALSE(dir.exists("HANDOFF.DAT.$$$"));
    // Nothing goes to the programmer but what is typed.
    EXPECT_EQ(programmer.received(), "");
}

TEST_F(app_fixture, StartUpFailuresEndWithExitOneAndAMessageForAfterTheScreen) {
    // The port cannot be opened: the line on the screen, the reason after.
    ::setenv("KAVRIN_COM1", "/nonexistent/ttyS9", 1);
    dir.write("HANDOFF.DAT", "COM1: 2400,E,7,1\r\n");
    EXPECT_EQ(app->run(), 1);
    EXPECT_TRUE(d.shows("ERROR: Can not establish communications"));
    EXPECT_NE(app->final_message().find("ERROR: Can not establish communications"), std::string::npos);
    EXPECT_NE(app->final_message().find("/nonexistent/ttyS9"), std::string::npos);

    // A settings line the port refuses: the reason names the value.
    fake_display d2;
    dir.write("HANDOFF.DAT", "COM1: 2400,E,4,1\r\n");
    handoff_app bad_bits(d2, open_serial_port, {0, 0});
    EXPECT_EQ(bad_bits.run(), 1);
    EXPECT_NE(bad_bits.final_message().find("4 data bits"), std::string::npos) << bad_bits.final_message();
}

TEST_F(app_fixture, AHandoffDatThatCannotBeReadStopsBeforeThePortIsOpened) {
    std::filesystem::create_directory(dir.path + "/HANDOFF.DAT");
    EXPECT_EQ(app->run(), 1);
    EXPECT_FALSE(opened);
    EXPECT_NE(app->final_message().find("HANDOFF.DAT"), std::string::npos);
}

TEST_F(app_fixture, ReceivedTextEndsLinesAtCarriageReturnsAndTypedKeysGoOutAsDosCodes) {
    then_programmer_sends("AB\r\nCD");
    then_screen_shows("CD");
    then([&] {
        EXPECT_EQ(d.row_text(2), "AB");
        EXPECT_EQ(d.row_text(3), "CD");
    });
    // A backspace moves left without erasing; the next byte covers D.
    then_programmer_sends("\bX\x07");
    then_screen_shows("CX");
    then([&] { EXPECT_GE(d.bells, 1); });
    then_type("x\r");
    then_key(key_backspace);
    then_key(27);
    then_key(key_f6);  // an extended key without a trap is ignored
    then_type("y");
    then_programmer_has(5);
    EXPECT_EQ(run_to_f10(), 0);
    EXPECT_EQ(programmer.received(), "x\r\b\x1by");
}

TEST_F(app_fixture, ABurstOfMoreThan128AsksForOnePauseAndResumesWhenDrained) {
    then_programmer_sends(std::string(200, 'z'));
    then_programmer_has(2);
    EXPECT_EQ(run_to_f10(), 0);
    EXPECT_EQ(programmer.received(), "\x13\x11");
}

TEST_F(app_fixture, CaptureWritesTheReceivedTextWithCarriageReturnLineFeed) {
    then_key(key_f4);
    then_screen_shows("DATA CAPTURE: IBM Filename? ");
    then_type("cap.txt\r");
    then([&] { EXPECT_EQ(d.at(25, 75, 4), "CAPT"); });
    then_programmer_sends("AB\r\nCD");
    then_screen_shows("CD");
    then_programmer_sends("E\bF\r");
    then_screen_shows("CDF");
    // F2 is refused while the capture runs.
    then_key(key_f2);
    then_screen_shows("Disbled due to CAPT");
    then_key(key_f4);
    then([&] { EXPECT_EQ(d.at(25, 75, 4), "    "); });
    then_programmer_sends("not captured\r");
    then_screen_shows("not captured");
    EXPECT_EQ(run_to_f10(), 0);
    EXPECT_EQ(dir.read("cap.txt"), "AB\r\nCDE\x1d" "F\r\n");
    EXPECT_FALSE(app->capt());
}

TEST_F(app_fixture, CaptureIsRefusedForAnEmptyAnswerAndForTheProgramsOwnFiles) {
    dir.write("HANDOFF.DAT", "COM1: 2400,E,7,1\r\n");
    then_key(key_f4);
    then_type("\r");
    then([&] { EXPECT_FALSE(app->capt()); });
    then_key(key_f4);
    then_type("handoff.dat\r");
    then_screen_shows("ERROR: handoff.dat");
    then([&] {
        EXPECT_FALSE(app->capt());
        EXPECT_EQ(d.at(25, 75, 4), "    ");
    });
    then_key(key_f4);
    then_type(programmer.slave + "\r");
    then_screen_shows("ERROR: " + programmer.slave);
    then_key(key_f4);
    then_type("nodir/cap.txt\r");
    then_screen_shows("ERROR: nodir/cap.txt: No such file or directory");
    EXPECT_EQ(run_to_f10(), 0);
    EXPECT_EQ(dir.read("HANDOFF.DAT"), "COM1: 2400,E,7,1\r\n");
    EXPECT_EQ(programmer.received(), "");
}

TEST_F(app_fixture, AFailedCaptureWriteClosesTheFileAndSwitchesCaptureOff) {
    then_key(key_f4);
    then_type("/dev/full\r");
    then([&] { EXPECT_TRUE(app->capt()); });
    then_programmer_sends("AB\r\n");
    then_screen_shows("ERROR: /dev/full: No space left on device");
    then([&] {
        EXPECT_FALSE(app->capt());
        EXPECT_EQ(d.at(25, 75, 4), "    ");
    });
    // The terminal goes on, and F2 is no longer refused.
    then_programmer_sends("more\r");
    then_screen_shows("more");
    EXPECT_EQ(run_to_f10(), 0);
}

// A JEDEC file with CR LF lines, STX, ETX and the transmission checksum,
// larger than the buffer of a pseudo-terminal, so that the programmer's
// pauses land while it is sent.
std::string large_jedec() {
    std::string body = "\x02" "Device large test\r\n*QP84* QF40000* F0*\r\n";
    for (int row = 0; row < 500; ++row) {
        char head[16];
        std::snprintf(head, sizeof head, "L%05d ", row * 80);
        body += head;
        for (int i = 0; i < 80; ++i) body += ((row * 7 + i * 3) % 5 < 2) ? '1' : '0';
        body += "*\r\n";
    }
    body += "C1234*\r\n\x03";
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    char tail[8];
    std::snprintf(tail, sizeof tail, "%04X\r\n", sum & 0xffff);
    return body + tail;
}

TEST_F(app_fixture, SendingGivesEveryByteOfARealJedecFileOnceAndKeepsAFinalCtrlZBack) {
    const std::string corpus = "/work/shared/corpus/jedec/tedkotz__PLD_16V8__02_3to8decoder.jed";
    std::ifstream in(corpus, std::ios::binary);
    if (!in) GTEST_SKIP() << "no corpus at " << corpus;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string jedec = bytes.str();
    dir.write("T.JED", jedec + "\x1a");
    dir.write("ZZZ.INP", "  \"t.jed\",other\r\n");
    then_key(key_f1);
    then_screen_shows(" End Transmision...");
    EXPECT_EQ(run_to_f10(), 0);
    EXPECT_EQ(app->send_name(), "t.jed");
    EXPECT_EQ(programmer.received(), jedec);
    // The Ctrl-Z inside a file is sent; only a last one ends it.
    EXPECT_TRUE(jedec.find('\x1a') == std::string::npos);
}

TEST_F(app_fixture, SendingPausesFromXoffToXonAndTheLastOfThemDecides) {
    const std::string jedec = large_jedec();
    ASSERT_GT(jedec.size(), 40000u);
    dir.write("large.jed", jedec);
    dir.write("ZZZ.INP", "LARGE.JED");
    // Both in one chunk, XOFF first: the send goes on (were it to wait
    // for another XON, none would come). XOFF alone, and XON then XOFF:
    // it stops until the next XON.
    programmer.at(5000, "\x13\x11");
    programmer.pause_after(20000, 500);
    programmer.at(30000, "\x11\x13", 500, "\x11");
    then_key(key_f1);
    then_screen_shows(" End Transmision...");
    EXPECT_EQ(run_to_f10(), 0);
    EXPECT_EQ(programmer.received(), jedec);
    for (std::size_t i : {1u, 2u}) {
        const auto pause = programmer.fired(i);
        ASSERT_TRUE(pause.done) << i;
        EXPECT_EQ(pause.count_at_end, pause.count_at_start) << i;
        EXPECT_LT(pause.count_at_end, jedec.size()) << i;
    }
}

TEST_F(app_fixture, SendingWithViewEchoesAllButLineFeeds) {
    dir.write("ZZZ.INP", "s.jed\r\n");
    dir.write("s.jed", "AB\r\nCD\r\n");
    then_key(key_f3);
    then_key(key_f1);
    then_screen_shows(" End Transmision...");
    then([&] {
        // " Transmitting..." on its own row, then the echo: AB, CD.
        int row = 1;
        while (row < 24 && d.row_text(row) != " Transmitting...") ++row;
        ASSERT_LT(row, 24);
        EXPECT_EQ(d.row_text(row + 1), "AB");
        EXPECT_EQ(d.row_text(row + 2), "CD");
        EXPECT_EQ(d.at(25, 70, 4), "VIEW");
    });
    EXPECT_EQ(run_to_f10(), 0);
    EXPECT_EQ(programmer.received(), "AB\r\nCD\r\n");
}

// A trapped key typed with F1 acts between the characters of the send,
// not after it: F3 turns the echo on for the file.
TEST_F(app_fixture, TrappedKeysActBetweenTheCharactersOfASend) {
    dir.write("ZZZ.INP", "s.jed\r\n");
    dir.write("s.jed", "AB\r\nCD\r\n");
    then([&] {
        d.key(key_f1);
        d.key(key_f3);
    });
    then_screen_shows(" End Transmision...");
    then([&] {
        int row = 1;
        while (row < 24 && d.row_text(row) != " Transmitting...") ++row;
        ASSERT_LT(row, 24);
        EXPECT_EQ(d.row_text(row + 1), "AB");
        EXPECT_EQ(d.row_text(row + 2), "CD");
    });
    EXPECT_EQ(run_to_f10(), 0);
    EXPECT_EQ(programmer.received(), "AB\r\nCD\r\n");
}

TEST_F(app_fixture, F5AndF10ActWhileTheSendWaitsForXon) {
    dir.write("ZZZ.INP", "big.jed");
    const std::string big = large_jedec();
    dir.write("big.jed", big);
    programmer.at(5000, "\x13");
    then_key(key_f1);
    then_programmer_has(5000);
    then_key(key_f5);  // the send is abandoned
    then_row_below(" Transmitting...", "Proceed...");
    std::size_t after_restart = 0;
    then([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after_restart = programmer.received().size();
    });
    then_programmer_sends("\x11");  // a late XON starts nothing
    then([&] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
    EXPECT_EQ(run_to_f10(), 0);
    EXPECT_LT(after_restart, big.size());
    EXPECT_EQ(programmer.received().size(), after_restart);
}

TEST_F(app_fixture, AFileToSendThatCannotBeOpenedOrReadIsReportedAndTheTerminalGoesOn) {
    dir.write("ZZZ.INP", "missing.jed");
    then_key(key_f1);
    then_screen_shows("ERROR: missing.jed: No such file or directory");
    then([&] { EXPECT_GE(d.bells, 1); });
    then_programmer_sends("still here\r");
    then_screen_shows("still here");
    // The trap prints its one line and the terminal goes on right under
    // it, with no "Proceed..." of a restart by F5.
    then([&] {
        int row = 1;
        while (row < 24 && d.row_text(row).rfind("ERROR: missing.jed", 0) != 0) ++row;
        ASSERT_LT(row, 24);
        EXPECT_EQ(d.row_text(row + 1), "still here");
    });
    // A file that opens but cannot be read: the same (reading a process's
    // own memory from its start fails with an I/O error).
    std::filesystem::create_symlink("/proc/self/mem", dir.path + "/sub.jed");
    then_key(key_f9);
    then_type("sub.jed\r");
    then_key(key_f1);
    then_screen_shows("ERROR: sub.jed: Input/output error");
    then([&] { EXPECT_FALSE(d.shows("Proceed...")); });  // F9 cleared the screen before
    EXPECT_EQ(run_to_f10(), 0);
    EXPECT_EQ(programmer.received(), "");
}

TEST_F(app_fixture, AskingForTheFileListsJedecNamesAndRetriesABadName) {
    dir.write("b.jed", "x");
    dir.write("A.JDM", "x");
    dir.write("c.txt", "x");
    then_key(key_f9);
    then_screen_shows("File to Transmit to Programmer: ? ");
    then([&] {
        EXPECT_TRUE(d.shows("A.JDM"));
        EXPECT_TRUE(d.shows("b.jed"));
        EXPECT_FALSE(d.shows("c.txt"));
        EXPECT_EQ(d.at(20, 12, 34), "File to Transmit to Programmer: ? ");
    });
    then_type("nothere.jed\r");
    then_type("B.JED,ignored\r");
    then([&] { EXPECT_EQ(app->send_name(), "B.JED"); });
    EXPECT_EQ(run_to_f10(), 0);
    EXPECT_TRUE(d.shown_at_a_pause("Filename error"));
}

TEST_F(app_fixture, F1WithNoNameAndAnEmptyAnswerSendsNothing) {
    then_key(key_f1);
    then_screen_shows("No Jedec files found on default disk");
    then_type("\r");
    EXPECT_EQ(run_to_f10(), 0);
    EXPECT_EQ(app->send_name(), "");
    EXPECT_EQ(programmer.received(), "");
}

TEST(HandoffPort, AProgrammerThatHangsUpIsReportedAtMostOnceASecond) {
    temp_dir dir;
    dir.enter();
    auto programmer = std::make_unique<pty_programmer>();
    const std::string path = programmer->slave;
    ::setenv("KAVRIN_COM1", path.c_str(), 1);
    fake_display d;
    handoff_app app(d, open_serial_port, {0, 0});
    int bells = 0;
    d.script.push_back([&] {
        programmer.reset();
        return true;
    });
    d.script.push_back([&] { return d.shows("ERROR: " + path + ": hang-up"); });
    // The next report waits out the second before it is printed: one
    // line while the program waits.
    int lines_at_first = 0;
    d.script.push_back([&] {
        for (int row = 1; row <= 24; ++row) lines_at_first += d.row_text(row).rfind("ERROR: ", 0) == 0;
        return true;
    });
    d.script.push_back([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        bells = d.bells;
        return true;
    });
    d.script.push_back([&] {
        d.key(key_f10);
        return true;
    });
    EXPECT_EQ(app.run(), 0);
    ::unsetenv("KAVRIN_COM1");
    EXPECT_GE(bells, 1);
    EXPECT_LE(bells, 3);
    EXPECT_EQ(lines_at_first, 1);
    EXPECT_EQ(d.steps_given_up, 0);
}

} // namespace

namespace {

// The setup screen, driven by keys: Space steps a value, Enter leaves a
// field; then the two questions.
struct setup_case {
    const char* name;
    const char* dat_before;      // HANDOFF.DAT at start
    std::vector<std::string> typed;  // typed in this order
    const char* dat_after;
    const char* shown;           // a text seen at a pause or on the screen, or ""
};

TEST_F(app_fixture, SetupScreenShowsItsPlacesAndCyclesTheValues) {
    dir.write("HANDOFF.DAT", "COM1: 2400,E,7,1\r\n");
    then_key(key_f2);
    then([&] {
        EXPECT_EQ(d.at(9, 12, 44), "    SETUP PROGRAM FOR KAVRIN COMMUNICATION..");
        EXPECT_EQ(d.at(10, 12, 40), "         <CR> Next field, <SPACE> Modify");
        EXPECT_EQ(d.at(12, 23, 17), "Com port ...... :");
        EXPECT_EQ(d.at(16, 23, 17), "Stop bits ..... :");
        EXPECT_EQ(d.at(12, 41, 5), "COM1:");
        EXPECT_EQ(d.at(13, 40, 6), " 2400 ");
        EXPECT_EQ(d.at(14, 41, 1), "E");
        EXPECT_EQ(d.at(15, 40, 3), " 7 ");
        EXPECT_EQ(d.at(16, 40, 3), " 1 ");
        EXPECT_EQ(d.at(12, 21, 1), "o");
        EXPECT_EQ(d.get_cell(5, 9), 201);
        EXPECT_EQ(d.get_cell(23, 60), 188);
        EXPECT_EQ(d.get_cell(22, 9), 186);
    });
    then_type(" ");
    then([&] { EXPECT_EQ(d.at(12, 41, 5), "COM2:"); });
    then_type("\r   ");
    then([&] {
        EXPECT_EQ(d.at(12, 21, 1), " ");
        EXPECT_EQ(d.at(13, 21, 1), "o");
        EXPECT_EQ(d.at(13, 40, 6), " 110  ");  // 4800, 75, 110: covers the old digits
    });
    then_type("\r    ");
    then([&] { EXPECT_EQ(d.at(14, 41, 5), "None "); });  // Odd Mark Space None
    then_type(" \r");
    then([&] { EXPECT_EQ(d.at(14, 41, 5), "Even "); });
    then_type("\r\r");
    then_screen_shows("New values ok (Y/N) ? ");
    then_type("n\r");
    then([&] { EXPECT_EQ(d.at(12, 21, 1), "o"); });   // back at the port
    then_type("\r\r");
    then([&] { EXPECT_EQ(d.at(14, 41, 5), "E    "); });  // Even was kept as its letter
    then_type("\r\r\r");
    then_type("y\r");
    then_screen_shows("Make these changes permanent (Y/N) ? ");
    then_type("\r");  // an empty answer rings and asks again
    then_type("N\r");
    then([&] { EXPECT_EQ(d.row_text(25).substr(0, 12), "F1-Send file"); });
    EXPECT_EQ(run_to_f10(), 0);
    EXPECT_EQ(dir.read("HANDOFF.DAT"), "COM1: 2400,E,7,1\r\n");
    EXPECT_EQ(app->settings_line(), "COM1: 2400,E,7,1");
}

TEST_F(app_fixture, SetupSavesRefusesAndLeavesAloneAsTheAnswersSay) {
    const setup_case cases[] = {
        // COM2, 1200 baud, odd parity, 7 data bits, 2 stop bits.
        {"save", "COM1: 2400,E,7,1\r\n", {" \r", "       \r", " \r", "\r", " \r", "Y\r", "y\r"},
         "COM2: 1200 ,O, 7 , 2 \r\n", ""},
        // Nothing changed and "New values ok" answered Y: no second question.
        {"unchanged", "COM1: 2400,E,7,1\r\n", {"\r\r\r\r\r", "Y\r"}, "COM1: 2400,E,7,1\r\n", ""},
        // A saved line is read back as the same values.
        {"saved form", "COM2: 1200 ,O, 7 , 2 \r\n", {"\r\r\r\r\r", "\r"}, "COM2: 1200 ,O, 7 , 2 \r\n", ""},
        // Even parity with 8 data bits is refused; 4 with even is taken.
        {"refused", "COM1: 2400,E,7,1\r\n", {"\r\r\r \r\r", "\r\r\r \r\r", "y\r", "y\r"},
         "COM1: 2400 ,E, 4 , 1 \r\n", "Illegal Combination of Data/Parity-bits !!!"},
        // No parity with 4 data bits is refused too.
        {"refused none", "COM1: 2400,N,8,1\r\n", {"\r\r\r \r\r", "\r\r\r \r\r", "\r", "y\r"},
         "COM1: 2400 ,N, 5 , 1 \r\n", "Illegal Combination of Data/Parity-bits !!!"},
        // A rate not in the list starts the cycle at 75.
        {"odd rate", "COM1: 9600,E,7,1\r\n", {"\r \r\r\r\r", "\r", "Yes\r"}, "COM1: 75 ,E, 7 , 1 \r\n", ""},
        // A line without four items: a message, back to the terminal.
        {"three items", "COM1: 2400,E,7\r\n", {}, "COM1: 2400,E,7\r\n",
         "HANDOFF.DAT does not hold four settings"},
        {"bits not numbers", "COM1: 2400,E,x,1\r\n", {}, "COM1: 2400,E,x,1\r\n",
         "HANDOFF.DAT: the data and stop bits are not numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir here;
        here.enter();
        here.write("HANDOFF.DAT", c.dat_before);
        fake_display sd;
        handoff_app a(sd, open_serial_port, {0, 0});
        for (const auto& keys : c.typed) sd.type(keys);
        a.setup_form();
        // Back in the terminal: the status line, the cursor at row 1.
        EXPECT_EQ(sd.row_text(25).substr(0, 12), "F1-Send file");
        EXPECT_EQ(sd.cursor_row, 1);
        EXPECT_TRUE(sd.keys.empty());
        EXPECT_EQ(here.read("HANDOFF.DAT"), c.dat_after);
        // A save loads the settings line again.
        if (std::string(c.dat_after) != c.dat_before) {
            EXPECT_EQ(a.settings_line() + "\r\n", c.dat_after);
        }
        if (*c.shown) {
            EXPECT_TRUE(sd.shown_at_a_pause(c.shown));
        }
        EXPECT_FALSE(here.exists("HANDOFF.DAT.$$$"));
    }
}

// An answer longer than the rest of its row goes on on the next row;
// Backspace takes it back across the row end.
TEST_F(app_fixture, BackspaceInAnAnswerGoesBackOverTheRowEnd) {
    const std::string typed = "c" + std::string(44, 'x');  // "? " ends at (10, 39): 41 fit on row 10
    then_key(key_f4);
    then_type(typed);
    then([&] {
        EXPECT_EQ(d.at(10, 40, 41), typed.substr(0, 41));
        EXPECT_EQ(d.at(11, 1, 4), "xxxx");
    });
    then_type("\b\b\b\b\b\b");
    then([&] {
        EXPECT_EQ(d.at(10, 40, 41), typed.substr(0, 39) + "  ");
        EXPECT_EQ(d.at(11, 1, 4), "    ");
        EXPECT_EQ(d.cursor_row, 10);
        EXPECT_EQ(d.cursor_col, 79);
    });
    then_type("yz");
    then([&] { EXPECT_EQ(d.at(10, 79, 2), "yz"); });
    then_type("\r");
    EXPECT_EQ(run_to_f10(), 0);
    EXPECT_TRUE(dir.exists(typed.substr(0, 39) + "yz"));
}

TEST_F(app_fixture, TrappedKeysDoNothingInTheSetupAndInQuestions) {
    dir.write("HANDOFF.DAT", "COM1: 2400,E,7,1\r\n");
    then_key(key_f2);
    then_key(key_f10);  // ignored in a field
    then_key(key_f5);
    then_type("\r\r\r\r\r");
    then_key(key_f10);  // ignored in the question
    then_type("y\r");
    then([&] { EXPECT_EQ(d.row_text(25).substr(0, 12), "F1-Send file"); });
    then_key(key_f4);
    then_key(key_f1);   // ignored in the capture question
    then_type("c.txt\r");
    then([&] { EXPECT_TRUE(app->capt()); });
    EXPECT_EQ(run_to_f10(), 0);
    EXPECT_TRUE(dir.exists("c.txt"));
    EXPECT_EQ(programmer.received(), "");
}

} // namespace
