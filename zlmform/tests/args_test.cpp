/*
 * Runs tables of positional arguments through parse_command_line and compares the resulting
 * run_config fields. It also calls read_decimal and default_chip_name directly, so their results
 * are checked apart from the parsing. The tests create no files.
 */
#include <gtest/gtest.h>

#include "zlmform/args.h"

namespace {

// CTL mode needs the whole first word, in either case: Ctl selects it, CTLX stays in design mode.
// Backslashes come out as slashes.
TEST(CommandLine, ModesNamesAndDirectory) {
    struct args_case {
        std::vector<std::string> args;
        form_mode mode;
        const char* next;
        const char* output;
        // False when output is only the default; zlmform_forms hands over only when it is true.
        bool given;
        const char* help;
        const char* list;
    } cases[] = {
        {{}, form_mode::design, "", "TXT.ZLM", false, "ZLMFORM.HLP", "TXT.KVL"},
        {{"ctl"}, form_mode::ctl, "ctl", "TXT.ZLM", false, "ZLMFORM.HLP", "TXT.KVL"},
        {{"Ctl", "A.CTL"}, form_mode::ctl, "Ctl", "A.CTL", true, "ZLMFORM.HLP", "TXT.KVL"},
        {{"CTLX"}, form_mode::design, "CTLX", "TXT.ZLM", false, "ZLMFORM.HLP", "TXT.KVL"},
        {{"next", "OUT.ZLM"}, form_mode::design, "next", "OUT.ZLM", true, "ZLMFORM.HLP", "TXT.KVL"},
        {{"next", "OUT.ZLM", "inst/dat"}, form_mode::design, "next", "OUT.ZLM", true, "inst/dat/ZLMFORM.HLP",
         "inst/dat/TXT.KVL"},
        {{"next", "sub\\OUT.ZLM", "inst\\dat", "1", "more", "args"}, form_mode::design, "next", "sub/OUT.ZLM", true,
         "inst/dat/ZLMFORM.HLP", "inst/dat/TXT.KVL"},
    };
    for (const args_case& c : cases) {
        const run_config r = parse_command_line(c.args);
        // The first row has no arguments, so args[0] must not be read there.
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.mode, c.mode) << label;
        EXPECT_EQ(r.next_program, c.next) << label;
        EXPECT_EQ(r.output, c.output) << label;
        EXPECT_EQ(r.output_given, c.given) << label;
        EXPECT_EQ(r.help_file, c.help) << label;
        EXPECT_EQ(r.list_file, c.list) << label;
    }
}

TEST(CommandLine, TopRowKeptWithinTheScreen) {
    struct row_case {
        const char* text;
        // The value before limiting to the screen: 1abc reads as 1, and twenty nines stop at
        // 1000000.
        long read;
        int kept;
    } cases[] = {
        {"0", 0, 0},  {"1", 1, 1},   {"  1", 1, 1}, {"+1", 1, 1},      {"-3", -3, 0},
        {"7", 7, 1},  {"x", 0, 0},   {"", 0, 0},    {"1abc", 1, 1},    {"99999999999999999999", 1000000, 1},
    };
    for (const row_case& c : cases) {
        EXPECT_EQ(read_decimal(c.text), c.read) << c.text;
        // The row is the fourth argument, after three fillers; 7 becomes 1 and -3 becomes 0.
        EXPECT_EQ(parse_command_line({"p", "o", "d", c.text}).top_row, c.kept) << c.text;
    }
}

// The base name is cut at its first dot, so a.b.c gives _a; dots in the directory don't count.
TEST(CommandLine, ChipNameDefault) {
    struct chip_case {
        const char* output;
        const char* chip;
    } cases[] = {
        {"TXT.ZLM", "_TXT"}, {"OUT.ZLM", "_OUT"}, {"NEWDES", "_NEWDES"},
        {"a.b.c", "_a"},     {"dir.x/OUT.ZLM", "_OUT"}, {"dir/", "_"},
    };
    for (const chip_case& c : cases) EXPECT_EQ(default_chip_name(c.output), c.chip) << c.output;
}

} // namespace
