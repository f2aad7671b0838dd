/*
 * Checks the name rule, the section test and the blank set by direct calls, then runs whole
 * splices through open_all on real files. The splice tests share a fixture that gives each test an
 * empty folder and removes it afterwards. One table drives the splices: each row is written to
 * disk, spliced and compared byte for byte, and its files are removed before the next row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "graft/graft.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Only a dot in the last component cuts the name: "d.v2/E" keeps its folder and becomes
// "d.v2/E.tmp", while "A.B.C" is cut at its first dot to "A.tmp".
TEST(GraftNames, OutputNameBesideTheFirstFile) {
    const struct {
        const char* first;
        const char* output;
    } cases[] = {
        {"A.ZLM", "A.tmp"},
        {"DESIGN", "DESIGN.tmp"},
        {"A.B.C", "A.tmp"},
        {"sub/X.ZLM", "sub/X.tmp"},
        {"../X.ZLM", "../X.tmp"},
        {"..\\X.ZLM", "../X.tmp"},
        {"sub\\deep\\X.ZLM", "sub/deep/X.tmp"},
        {"d.v2/E", "d.v2/E.tmp"},
        {"/abs/path.d/name.zlm", "/abs/path.d/name.tmp"},
        {"a.zlm", "a.tmp"},                          // the case as typed
        {"LONGDESIGNNAME.ZLM", "LONGDESIGNNAME.tmp"}, // no 9-character limit
        {".zlm", ".tmp"},
        {"", ".tmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(make_tmp_name(c.first), c.output) << c.first;
}

// The keywords are prefixes of the first word, so "Simple" and "SIM=1" both count through SIM, and
// "STATE;x" through STATE.
TEST(GraftSections, WordsThatStartASection) {
    for (const char* line : {"Equations", "EQUATIONS", "equations", "States", "STATE", "state x", "SIMULATION",
                             "Simple", "simx", "SIM", "EQUATIONSX", "EQUATIONS\n", "EQUATIONS\r\n",
                             "  \t EQUATIONS", "\r\n\tSIMULATION ; vectors", "STATE;x", "SIM=1"})
        EXPECT_TRUE(is_section_start(line)) << '"' << line << '"';
}

// "EQUATION" is one letter short of its keyword. Vertical tab and form feed are not blanks, so
// they become the first character of the word and the keyword behind them no longer begins it.
TEST(GraftSections, WordsThatDoNot) {
    for (const char* line : {"EQUATION", "EQ", "SIGNAL", "STAT", "SI", ";EQUATIONS", "; EQUATIONS", "",
                             "\n", " \t\r\n", "PIN 1 SIM", "xEQUATIONS", "E QUATIONS", "S IM", "\vEQUATIONS",
                             "\fSIMULATION", "EQUAT IONS", "STA\tTE", "\xc5QUATIONS"})
        EXPECT_FALSE(is_section_start(line)) << '"' << line << '"';
    // A NUL is no blank: the word runs on through it.
    EXPECT_FALSE(is_section_start("\0EQUATIONS"s));
    // The s suffix makes a std::string that keeps the bytes after the NUL; a plain literal would
    // be cut at the NUL when turned into a string_view.
    EXPECT_FALSE(is_section_start("EQ\0UATIONS"s));
    EXPECT_TRUE(is_section_start("SIM\0x"s));
}

TEST(GraftSections, BlankCharacters) {
    // Runs over all 256 byte values; the cast makes those above 127 negative where char is signed,
    // as they are when they come from a line.
    for (int c = 0; c < 256; ++c) {
        const bool blank = c == '\t' || c == '\n' || c == '\r' || c == ' ';
        EXPECT_EQ(blank_char(static_cast<char>(c)), blank) << c;
    }
}

// Splices in a folder of their own, through open_all.
struct GraftSplice : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        // The process id keeps two runs at the same time apart. A folder left under the same name
        // is removed first, so that old outputs cannot satisfy a test.
        dir = fs::temp_directory_path() / ("kv-graft-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string p(const std::string& n) const { return (dir / n).string(); }
    void write(const std::string& n, const std::string& bytes) const {
        // The stream is a temporary that is closed at the end of the statement, so the bytes are
        // in the file before open_all reads it.
        std::ofstream(dir / n, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string, so an empty result proves an output
    // only together with the result code.
    std::string read(const std::string& n) const {
        std::ifstream in(dir / n, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(GraftSplice, BytesCopiedAsTheyAre) {
    const std::string long_blank(100, ' ');
    const std::string x78(78, 'x');
    const struct {
        const char* what;
        std::string first, second;
        // nullopt gives open_all no third name; an empty string still makes a C.ZLM, an empty one.
        std::optional<std::string> third;
        std::string output;
    } cases[] = {
        {"head, third, second", "TITLE T\nPIN 1 A\nEQUATIONS\nA = B;\n", "EQUATIONS\nC = D;\n", "NODE 2 N\n",
         "TITLE T\nPIN 1 A\nNODE 2 N\nEQUATIONS\nC = D;\n"},
        {"no third", "TITLE T\nSIMULATION\nx\n", "S\n", std::nullopt, "TITLE T\nS\n"},
        {"everything after the section line is left out", "H\nStates\nH2\nEQUATIONS\n", "B\n", std::nullopt,
         "H\nB\n"},
        {"a section line first", "EQUATIONS\nA\n", "B\n", "T\n", "T\nB\n"},
        {"no section line", "H1\r\nH2", "B", std::nullopt, "H1\r\nH2B"},
        {"CR LF kept, last line without a line end", "H\r\n\r\nEquations\r\nX\r\n", "B1\r\nB2", "T\n",
         "H\r\n\r\nT\nB1\r\nB2"},
        {"NUL and bytes above 127", "\0H\xe9\xff\n\x80\n;EQUATIONS\0\nSIM\n"s, "\0B\n"s, "\xfe"s,
         "\0H\xe9\xff\n\x80\n;EQUATIONS\0\n\xfe\0B\n"s},
        {"a final Ctrl-Z is not copied", "H\n\x1a", "B\n\x1a", "T\x1a", "H\nTB\n"},
        {"a Ctrl-Z ends an input", "H\n\x1aSIM\nH2\n", "B\x1a" "C\n", std::nullopt, "H\nB"},
        {"empty files", "", "", "", ""},
        {"empty first", "", "B\n", std::nullopt, "B\n"},
        {"empty second", "H\n", "", std::nullopt, "H\n"},
        // The test looks at whole lines only: a keyword far into a line
        // does not end the head, and a section line behind many blanks is
        // left out whole.
        {"keyword at column 79", "; " + std::string(77, 'x') + "EQUATIONS x\nH\nEQUATIONS\n", "B\n", std::nullopt,
         "; " + std::string(77, 'x') + "EQUATIONS x\nH\nB\n"},
        {"keyword at column 79 behind blanks", "PIN 1 A" + std::string(72, ' ') + "SIMULATION\nEQUATIONS\n", "B\n",
         std::nullopt, "PIN 1 A" + std::string(72, ' ') + "SIMULATION\nB\n"},
        {"keyword at column 158", "PIN " + x78 + std::string(76, ' ') + "STATES\nEQUATIONS\n", "B\n", std::nullopt,
         "PIN " + x78 + std::string(76, ' ') + "STATES\nB\n"},
        {"a section line behind 100 blanks", "H\n" + long_blank + "EQUATIONS\nA\n", "B\n", std::nullopt, "H\nB\n"},
        {"a line of 100 blanks", "H\n" + long_blank + "\nEQUATIONS\n", "B\n", std::nullopt,
         "H\n" + long_blank + "\nB\n"},
        {"a long last line", std::string(5000, 'h'), std::string(5000, 'b'), std::nullopt,
         std::string(5000, 'h') + std::string(5000, 'b')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write("A.ZLM", c.first);
        write("B.ZLM", c.second);
        if (c.third) write("C.ZLM", *c.third);
        // The inputs are given by full path, so A.tmp appears beside A.ZLM in the fixture's
        // folder.
        EXPECT_EQ(open_all(p("A.ZLM"), p("B.ZLM"), c.third ? std::optional(p("C.ZLM")) : std::nullopt), graft_done);
        EXPECT_EQ(read("A.tmp"), c.output);
        // Without these removals a later row could read the output of an earlier one, or find a
        // C.ZLM that it did not write.
        fs::remove(dir / "A.tmp");
        fs::remove(dir / "C.ZLM");
    }
}

TEST_F(GraftSplice, CloseOfAnAbsentFileIsSkipped) {
    file_ptr none;
    EXPECT_EQ(close_file(none), graft_done);
    write("A", "x");
    file_ptr open = os_open_input(p("A"));
    EXPECT_EQ(close_file(open), graft_done);
    // A successful close also empties the pointer, so closing it again would be the absent case
    // above.
    EXPECT_FALSE(open);
}

} // namespace
