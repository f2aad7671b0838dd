/*
 * Runs argument lists through scan_options, which fills a zj_options and returns false on a usage
 * error, and compares the usage text as a whole. An option's value may be attached to its letter
 * or stand in the next argument. Options act in the order given and a later one can alter what an
 * earlier one set, so the tests use a new zj_options for each scan.
 */
#include <gtest/gtest.h>

#include "zlmjoin/options.h"

namespace {

// One argument list, without the program name, and whether the scan should accept it.
struct scan_case {
    std::vector<std::string> args;
    bool ok;
};

TEST(Options, UsageErrors) {
    const scan_case cases[] = {
        {{"-n"}, true},
        {{"-q"}, false},              // unknown letter
        {{"-b", "-n"}, false},        // the value of -b would begin with '-'
        {{"-e", ""}, false},          // empty editor
        {{"-e"}, false},              // -e in the last argument: no value, so empty
        {{"-f12", "-oOUT.ZLM"}, true},
        {{"-F", "3", "-N"}, true},    // letters in either case
        {{"-n", "word", "-q"}, true}, // scanning stops at the first word
        {{"--", "-q"}, true},
        {{"-"}, false},
    };
    for (const scan_case& c : cases) {
        zj_options o;
        // The failure text shows only the first argument; the test for an empty list keeps args[0]
        // valid.
        EXPECT_EQ(scan_options(c.args, o), c.ok) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST(Options, Values) {
    zj_options o;
    ASSERT_TRUE(scan_options({"-b", "-x"}, o) == false); // -b's value would be -x
    zj_options a;
    // -x has its value attached, while -d takes none and leaves the following -b to be read as an
    // option.
    ASSERT_TRUE(scan_options({"-x3", "-d", "-b"}, a));
    EXPECT_EQ(a.debug, 3);
    EXPECT_TRUE(a.vexadebug);
    EXPECT_EQ(a.bell, 1); // -b last: no value gives 1
    zj_options b;
    // Here the values stand in arguments of their own. -f both sets the first-time flag and
    // supplies retC, and -r both names the output and asks for a restart.
    ASSERT_TRUE(scan_options({"-f", "77", "-r", "OLD.ZLM", "-e", "vi", "-l", "err.log", "-z"}, b));
    EXPECT_TRUE(b.first);
    EXPECT_EQ(b.retc, "77");
    EXPECT_TRUE(b.retc_known);
    EXPECT_EQ(b.output, "OLD.ZLM");
    EXPECT_TRUE(b.restart);
    EXPECT_EQ(b.editor, "vi");
    EXPECT_TRUE(b.log);
    EXPECT_EQ(b.logfile, "err.log");
    EXPECT_TRUE(b.kludge);
    zj_options c;
    ASSERT_TRUE(scan_options({"-rOLD.ZLM", "-o", "", "-p", ""}, c));
    EXPECT_FALSE(c.restart); // an empty -o clears the restart
    EXPECT_EQ(c.output, "OLD.ZLM");
    EXPECT_FALSE(c.device_given); // an empty -p is ignored
    zj_options d;
    // A bare -f sets the flag but leaves retC unknown; output and editor keep their defaults.
    ASSERT_TRUE(scan_options({"-f"}, d));
    EXPECT_TRUE(d.first);
    EXPECT_FALSE(d.retc_known);
    EXPECT_EQ(d.output, "MERGEOUT.ZLM");
    EXPECT_EQ(d.editor, "ED.EXE");
}

TEST(Options, UsageText) {
    // The literals join into one string that must match exactly, blank lines and version included.
    // -x and -z are accepted by the scanner but do not appear in it.
    const std::string expected =
        "\nusage: zlmjoin [-opt] [-opt arg] [retC]\n\n\n"
        "-b number          bell: 0 = off (default), 1 = on\n"
        "-d                 Sets VEXA debug mode\n"
        "-e editor          The editor to use (defaults to ed.exe)\n"
        "-f integer         First time flag and declaration of retC.\n"
        "-l logfile         The log file (indicates parse error)\n"
        "-n                 Null flag -- used to avoid usage message\n"
        "-o outputfile      The name of the output file\n"
        "-r outputfile      Same as -o, but with restart\n"
        "-p device          The device type for the design\n\n"
        "retC               An integer value that carries state\n"
        "                   information between separate processes\n\n"
        "If no arguments this usage message appears\n"
        "Command line is not case sensitive\n"
        "version: (V 1.2.47)\n";
    EXPECT_EQ(usage_text(), expected);
}

} // namespace
