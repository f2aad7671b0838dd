// Keyed messages, explanations, the abort rules, help, Quit, and the
// database's location with its working copy.
#include "placer/db.h"
#include "placer/msg.h"
#include "placer/tests/fixture.h"
#include "platform/process.h"

namespace placer::test {
namespace {

// An entry is a question mark, key, level and text; lines starting with a full stop hold its
// explanation, and one starting with a comma continues the text. Level 0 is plain, 1 a warning and
// -1 an error. In PCT only the doubled percent sign prints; %3, %x and the lone one at the end
// vanish. ODD is looked up without its backspaces.
const char* const db_text =
    "? INFO 0 Plain %1 and %2\n"
    "? PCT 0 100%% sure%3 %x%\n"
    "? ERR -1 Bad %1\n"
    ".Why it is bad.\n"
    ".What to do.\n"
    "? WARN 1 Careful %2\n"
    ".Warning explained.\n"
    "? CONT 0 Continued\n"
    ",more text\n"
    "? MARK -2 Marked %1\n"
    "? STOP -3 Stopped\n"
    "? OUT.FILE 0 %1%2\n"
    "? ABORT 0 Abort %1 %2\n"
    "? BLNK.LN 0 %1%2\n"
    "? \b\bODD\b 0 spaced words\n"
    "? NOLEVEL x no level\n";

class msg : public placer_test {
protected:
    void SetUp() override {
        placer_test::SetUp();
        use_db(db_text);
        open_db_and_report();
    }
    // Msg, answering the exit code when the run was given up, else 999.
    int say(const char* key, const char* t1 = "", const char* t2 = "") {
        // Giving up a run reaches the caller as a run_exit exception, so a test can go on after
        // it.
        try {
            Msg(key, t1, t2);
        } catch (const run_exit& e) {
            return e.code;
        }
        return 999;
    }
};

TEST_F(msg, texts_labels_and_counts) {
    struct row {
        const char* key;
        const char *t1, *t2;
        const char* console;
        int errors, warnings;
    } rows[] = {
        {"INFO", "one", "two", "Plain one and two\n", 0, 0},
        {"PCT", "", "", "100% sure \n", 0, 0},
        {"ERR", "x", "", "\n|> ERROR Bad x\n", 1, 0},
        {"WARN", "", "y", "|> WARNING Careful y\n", 0, 1},
        {"ODD", "", "", "spaced words\n", 0, 0},
    };
    for (const row& r : rows) {
        R.errors = R.warnings = 0;
        R.fits = 1;
        std::fclose(con_file);
        // Both pointers must change together: the run writes to R.console, while console() and
        // TearDown use con_file.
        con_file = R.console = std::tmpfile();
        EXPECT_EQ(say(r.key, r.t1, r.t2), 999) << r.key;
        EXPECT_EQ(console(), r.console) << r.key;
        EXPECT_EQ(R.errors, r.errors) << r.key;
        EXPECT_EQ(R.warnings, r.warnings) << r.key;
        EXPECT_EQ(R.fits, r.errors ? 0 : 1) << r.key;
    }
    // A level that is no number reads as -99: an error that ends the run.
    EXPECT_EQ(say("NOLEVEL"), -2);
    // The report gets everything, and one more empty line after an error.
    EXPECT_NE(report().find("\n|> ERROR Bad x\n\n"), std::string::npos);
}

// Only the console falls silent; the report still gets the full message.
TEST_F(msg, quiet_runs_print_nothing_on_the_console) {
    R.verbosity = -5;
    say("ERR", "x");
    EXPECT_EQ(console(), "");
    EXPECT_EQ(report(), "\n|> ERROR Bad x\n\n");
}

// An explanation is left out when the message just explained comes again. A different message in
// between, as WARN is here, makes ERR explain itself once more.
TEST_F(msg, explanations_once_per_message_line_and_only_at_pass_counter_1_or_negative) {
    R.verbosity = 1;
    R.pass_counter = 1;
    const std::string ex = std::string(48, '-') + "\nExplanation:\nWhy it is bad.\nWhat to do.\n\n" + std::string(48, '-') + "\n";
    say("ERR", "a");
    say("ERR", "b");
    EXPECT_EQ(console(), "\n|> ERROR Bad a\n" + ex + "\n|> ERROR Bad b\n");
    std::fclose(con_file);
    con_file = R.console = std::tmpfile();
    say("WARN");
    say("ERR", "c");
    EXPECT_NE(console().find("Bad c\n" + ex), std::string::npos) << "alternating messages explain each time";
    for (int counter : {0, 2}) {
        // Forgets the last explanation, so that its absence below can only come from the pass
        // counter.
        R.last_explained = 0;
        R.pass_counter = static_cast<std::int16_t>(counter);
        std::fclose(con_file);
        con_file = R.console = std::tmpfile();
        say("ERR", "d");
        EXPECT_EQ(console(), "\n|> ERROR Bad d\n") << counter;
    }
    R.pass_counter = -1;
    say("ERR", "e");
    EXPECT_NE(console().find("Explanation:"), std::string::npos);
}

TEST_F(msg, continuation_lines_go_to_the_report) {
    say("CONT");
    EXPECT_EQ(report(), "Continued\n\nmore text\n\n");
}

// A negative count marks the run as failed while its magnitude goes on counting: MARK turns 3 into
// -4, and the next error makes it -5. STOP is counted before the run ends, hence the 1 in the
// abort line.
TEST_F(msg, level_minus_2_marks_the_run_and_below_ends_it) {
    R.errors = 3;
    EXPECT_EQ(say("MARK", "m"), 999);
    EXPECT_EQ(R.errors, -4);
    EXPECT_EQ(say("ERR"), 999);
    EXPECT_EQ(R.errors, -5) << "counted in magnitude";
    R.errors = 0;
    EXPECT_EQ(say("STOP"), -2);
    EXPECT_NE(console().find("Abort 1 0\n"), std::string::npos);
}

// With 84 pins the limit is 84 / 2 + 15 = 57, so 56 errors pass and the next one ends the run.
// With a pin count of 0 only the 15 remains.
TEST_F(msg, the_error_limit_is_half_the_pin_count_plus_15) {
    R.pin_count = 84;
    for (int i = 1; i <= 56; ++i) ASSERT_EQ(say("ERR"), 999) << i;
    EXPECT_EQ(say("ERR"), -2) << "the 57th error";
    EXPECT_NE(console().find("Abort 57 0\n"), std::string::npos);
    open_db_and_report(); // Quit closed them
    R.errors = 0;
    R.pin_count = 0;
    for (int i = 1; i <= 14; ++i) ASSERT_EQ(say("ERR"), 999);
    EXPECT_EQ(say("ERR"), -2) << "15 before the device is known";
}

// The line is printed through BLNK.LN, whose text joins its two arguments without a space. The
// missing key is not counted as an error, so the abort line shows 0 0.
TEST_F(msg, a_missing_key_is_reported_and_gives_the_run_up) {
    R.base_name = "DES";
    EXPECT_EQ(say("NO.SUCH"), -2);
    EXPECT_EQ(console(), "Msg not FoundNO.SUCH\nDesign Doc is DES.Rpt\nAbort 0 0\n");
}

// Without BLNK.LN the built-in wording, which has a space, takes over. OUT.FILE and ABORT are
// missing as well and are reported the same way instead of starting another abort.
TEST_F(msg, a_missing_key_and_a_missing_blank_line_use_the_built_in_line) {
    use_db("? ONLY 0 x\n");
    open_db_and_report();
    EXPECT_EQ(say("NO.SUCH"), -2);
    EXPECT_EQ(console(), "Msg not Found NO.SUCH\nMsg not Found OUT.FILE\nMsg not Found ABORT\n");
}

TEST_F(msg, keys_after_line_400_are_not_found) {
    std::string text = "? BLNK.LN 0 %1%2\n";
    for (int i = 0; i < 398; ++i) text += "; filler\n";
    text += "? AT400 0 found\n? AT401 0 late\n? OUT.FILE 0 o\n? ABORT 0 a\n";
    use_db(text);
    open_db_and_report();
    EXPECT_EQ(say("AT400"), 999);
    EXPECT_EQ(say("AT401"), -2);
}

TEST_F(msg, the_database_text_ends_at_its_first_byte_26) {
    // The question mark is no hex digit, so the escape ends after 1a and yields the single byte
    // 26. BLNK.LN lies behind that byte and is lost along with B.
    use_db(std::string("? A 0 a\n\x1a? B 0 b\n? BLNK.LN 0 %1%2\n"));
    open_db_and_report();
    EXPECT_EQ(say("A"), 999);
    EXPECT_EQ(say("B"), -2);
}

// A dollar line closes the section and is not printed; the end of the file closes it too. In the
// last case the @ line is not taken as a help heading, and only the final line comes out.
TEST_F(msg, help_prints_its_section_and_ends_the_run_with_0) {
    struct row {
        std::string db, printed;
    } rows[] = {
        {"? A 0 a\n@ FIT\nline 1\n\nline 2\n$ end\nafter\n", "@ FIT\nline 1\n\nline 2\n"},
        {"@xX\nh\n", "@xX\nh\n"},
        {"? A 0 a\n@ Y not help\nlast line\n", "last line\n"},
    };
    for (const row& r : rows) {
        use_db(r.db);
        open_db_and_report();
        std::fclose(con_file);
        con_file = R.console = std::tmpfile();
        int code = 999;
        try {
            Show_help();
        } catch (const run_exit& e) {
            code = e.code;
        }
        EXPECT_EQ(code, 0);
        EXPECT_EQ(console(), r.printed);
    }
}

// The pause must use up exactly one line, so the next read finds the second. The negative error
// count overrides the 1 passed to Quit.
TEST_F(msg, quit_waits_for_a_line_under_p_and_answers_minus_2_after_a_negative_count) {
    std::fputs("first line\nsecond\n", in_file);
    std::rewind(in_file);
    R.pause = true;
    R.errors = -1;
    int code = 0;
    try {
        Quit(1);
    } catch (const run_exit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, -2);
    char buf[32];
    ASSERT_TRUE(std::fgets(buf, sizeof buf, in_file));
    EXPECT_STREQ(buf, "second\n");
}

// -99 is the answer for anything that is not wholly a number: a bare sign, trailing letters, a
// leading blank, or a value too large such as 99999. 32767 is still accepted.
TEST_F(msg, str_int) {
    struct row {
        const char* s;
        int v;
    } rows[] = {{"17", 17}, {"-5", -5}, {"+4", 4}, {"32767", 32767}, {"99999", -99}, {"123456", -99}, {"-", -99}, {"", -99}, {"1a", -99}, {" 1", -99}};
    for (const row& r : rows) EXPECT_EQ(Str_int(r.s), r.v) << r.s;
}

// The scrambling: a table of 16,384 words from 0x5A3C by x 25173 + 13849.
std::vector<std::uint8_t> test_scramble(std::vector<std::uint8_t> b) {
    std::vector<std::uint16_t> t(16384);
    t[0] = 0x5A3C;
    // The unsigned factor keeps the product in unsigned arithmetic, and the cast then keeps the
    // low 16 bits.
    for (int k = 0; k + 1 < 16384; ++k) t[static_cast<std::size_t>(k + 1)] = static_cast<std::uint16_t>(t[static_cast<std::size_t>(k)] * 25173u + 13849u);
    for (std::size_t i = 0; i < b.size(); ++i) {
        // One word serves two bytes, low byte first: byte 0 is combined with 3C and byte 1 with
        // 5A. The table starts again after 32,768 bytes. As this is an exclusive or, the same call
        // scrambles and restores.
        std::uint16_t w = t[(i / 2) % 16384];
        b[i] ^= i % 2 ? static_cast<std::uint8_t>(w >> 8) : static_cast<std::uint8_t>(w);
    }
    return b;
}

TEST_F(msg, scrambling_matches_the_table_and_undoes_itself) {
    // The sizes cover empty input, odd lengths that end on a low byte, exactly one pass through
    // the table, one byte more, and more than two passes.
    for (std::size_t n : {0u, 1u, 3u, 300u, 32768u, 32769u, 70001u}) {
        std::vector<std::uint8_t> plain(n);
        for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
        std::vector<std::uint8_t> s = plain;
        scramble(s);
        EXPECT_EQ(s, test_scramble(plain)) << n;
        scramble(s);
        EXPECT_EQ(s, plain) << n;
    }
}

// Tests the search for the database, so nothing is opened beforehand. lib puts a scrambled file
// beside the path in R.self_path, and start answers 0 or the exit code.
class copy : public placer_test {
protected:
    void lib(const std::string& plain) {
        std::vector<std::uint8_t> b(plain.begin(), plain.end());
        b = test_scramble(b);
        std::filesystem::create_directories(dir / "bin");
        spit(dir / "bin" / "placer.LIB", std::string(b.begin(), b.end()));
    }
    int start() {
        try {
            locate_db();
        } catch (const run_exit& e) {
            return e.code;
        }
        return 0;
    }
};

TEST_F(copy, a_scrambled_file_of_300_bytes_gives_a_copy_of_384) {
    std::string plain = "? X 0 from the copy\n" + std::string(280, ';');
    plain.resize(300);
    lib(plain);
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(R.made_copy);
    EXPECT_EQ(R.db_name, "placer.pdf");
    std::string got = slurp("placer.pdf");
    // 300 bytes are filled up to 384, three times 128, with byte 26. That byte ends the database
    // text, so the filling is never read as entries.
    EXPECT_EQ(got, plain + std::string(84, '\x1a'));
    try {
        Quit(0);
    } catch (const run_exit&) {
    }
    EXPECT_FALSE(std::filesystem::exists("placer.pdf")) << "the copy is erased";
}

TEST_F(copy, too_little_free_space_uses_the_installed_database) {
    lib(std::string(600, 'x'));
    // 1000 bytes would hold the 600 of the file and are still refused, while 1200, twice its size,
    // are enough.
    R.free_space_override = 1000;
    EXPECT_EQ(start(), 0);
    EXPECT_FALSE(R.made_copy);
    EXPECT_EQ(console(), "|> ERROR F010 - Disk space insufficient for program execution\n");
    EXPECT_EQ(R.db_name, (inst / "dat" / "Placer.PDF").string());
    R.free_space_override = 1200;
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(R.made_copy);
}

// Here both names lead to one file. Writing a copy would overwrite the installed database, and
// erasing it in Quit would remove the link, so made_copy must stay false.
TEST_F(copy, placer_pdf_that_is_the_installed_database_is_neither_copied_nor_erased) {
    lib("? X 0 x\n");
    std::filesystem::create_symlink(inst / "dat" / "Placer.PDF", "placer.pdf");
    std::string before = slurp(inst / "dat" / "Placer.PDF");
    EXPECT_EQ(start(), 0);
    EXPECT_FALSE(R.made_copy);
    try {
        Quit(0);
    } catch (const run_exit&) {
    }
    EXPECT_TRUE(std::filesystem::exists("placer.pdf"));
    EXPECT_EQ(slurp(inst / "dat" / "Placer.PDF"), before);
}

// Opening the name for writing would follow the link and change victim, so the link itself has to
// give way to a new file.
TEST_F(copy, a_link_named_placer_pdf_is_replaced_not_written_through) {
    lib("? X 0 x\n");
    spit(dir / "victim", "keep");
    std::filesystem::create_symlink(dir / "victim", "placer.pdf");
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(R.made_copy);
    EXPECT_EQ(slurp(dir / "victim"), "keep");
}

// SetUp leaves no scrambled file, so removing the installed database leaves nothing to fall back
// on.
TEST_F(copy, no_database_at_all_ends_with_minus_4) {
    std::filesystem::remove(inst / "dat" / "Placer.PDF");
    EXPECT_EQ(start(), -4);
    EXPECT_EQ(console(), "|> ERROR F015 - Device database file not found! - Placer.PDF\n");
}

// Backslashes become slashes and a closing separator is not doubled. With an empty variable the
// bare name in the current directory is used, in whatever case the file there is spelled.
TEST_F(copy, the_installed_name_comes_from_kavrin) {
    os_set_env("KAVRIN", "C:\\KV\\");
    EXPECT_EQ(installed_db_name(), "C:/KV/dat/Placer.PDF");
    os_set_env("KAVRIN", "/opt/kv");
    EXPECT_EQ(installed_db_name(), "/opt/kv/dat/Placer.PDF");
    os_set_env("KAVRIN", "");
    EXPECT_EQ(installed_db_name(), "Placer.PDF");
    spit("PLACER.pdf", "x");
    EXPECT_EQ(installed_db_name(), "PLACER.pdf") << "found blind to case";
}

}  // namespace
}  // namespace placer::test
