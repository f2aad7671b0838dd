// The design file and the CTL file against golden files written from the
// file formats, and the CTL reader on hand-made and damaged files.
#include <gtest/gtest.h>

#include "temp_dir.h"
#include "zlmform/design_file.h"

namespace {

const std::string data_dir = ZLMFORM_TEST_DATA;

header_values sample_header() {
    header_values h;
    h.title = "Counter";
    h.pattern = "P1";
    h.revision = "1";
    h.author = "A. Smith";
    h.company = "Acme";
    h.date = "12/26/26";
    h.chip_name = "_TXT";
    h.device = "KVL18V8";
    return h;
}

TEST(DesignFile, EmptyTableGivesRulerThenEmptyLine) {
    temp_dir d;
    const std::vector<pin_row> rows(200);
    ASSERT_EQ(write_new_design(d.path("OUT.ZLM"), sample_header(), rows), 0);
    EXPECT_EQ(read_file(d.path("OUT.ZLM")), read_file(data_dir + "/empty_table.ZLM"));
}

TEST(DesignFile, RowsInOrderWithLeftOutRows) {
    std::vector<pin_row> rows(200);
    rows[0] = {"PIN", "1", "CLK", "", "", "INPUT"};
    rows[1] = {"node", "2..5", "D[0..3]", "Q", "REGISTERED", "OUTPUT"};
    rows[2] = {"PIN", "", "", "", "", ""};            // filled by the P/N hook only: left out
    rows[3] = {"", "7", "X", "Y", "LATCHED", "INPUT"}; // P/N cleared: left out
    rows[4] = {"PIN", "?", "OE", "   ", "", ""};
    rows[5] = {"PINX", "8", "Z", "", "", ""};         // not PIN or NODE: left out
    rows[199] = {"PIN", "12345678", "ABCDEFGHIJKLMNO", "", "COMBINATORIAL", "BIDIR"};
    temp_dir d;
    ASSERT_EQ(write_new_design(d.path("OUT.ZLM"), sample_header(), rows), 0);
    EXPECT_EQ(read_file(d.path("OUT.ZLM")), read_file(data_dir + "/rows.ZLM"));
}

TEST(DesignFile, RowWithOnlyNameOrOnlyNumberIsWritten) {
    std::vector<pin_row> rows(2);
    rows[0] = {"PIN", "3", "", "", "", ""};
    rows[1] = {"NODE", "", "N", "", "", ""};
    const std::string t = new_design_text(sample_header(), rows);
    EXPECT_NE(t.find("\nPIN  3          " + std::string(16, ' ') + " "), std::string::npos);
    EXPECT_NE(t.find("\nNODE            N               "), std::string::npos);
}

TEST(CtlFile, BlankValuesBecomeQuestionMarksAndReadBack) {
    header_values h = sample_header();
    h.title = "  Counter";
    h.pattern = "";
    h.revision = "   ";
    h.author = "Me";
    h.company = "";
    h.device = "VEXA116";
    temp_dir d;
    ASSERT_EQ(write_ctl(d.path("X.CTL"), h), 0);
    EXPECT_EQ(read_file(d.path("X.CTL")), read_file(data_dir + "/blanks.CTL"));

    header_values back;
    ASSERT_EQ(read_ctl(d.path("X.CTL"), back), 0);
    EXPECT_EQ(back.title, "Counter");
    EXPECT_EQ(back.pattern, "?");
    EXPECT_EQ(back.revision, "?");
    EXPECT_EQ(back.author, "Me");
    EXPECT_EQ(back.company, "?");
    EXPECT_EQ(back.date, "12/26/26");
    EXPECT_EQ(back.chip_name, "_TXT");
    EXPECT_EQ(back.device, "VEXA116");
}

TEST(CtlFile, MissingFileLeavesValues) {
    temp_dir d;
    header_values h = sample_header();
    EXPECT_EQ(read_ctl(d.path("NONE.CTL"), h), -1);
    EXPECT_EQ(h.title, "Counter");
}

TEST(CtlFile, FoundBlindToCase) {
    temp_dir d;
    d.write("design.ctl", "T= t\nP= p\nR= r\nA= a\nC= c\nDATE= 01/02/03\nN= _N\nDEV=D\n");
    header_values h;
    ASSERT_EQ(read_ctl(d.path("DESIGN.CTL"), h), 0);
    EXPECT_EQ(h.device, "D");
}

std::string long_text(char c, std::size_t n) { return std::string(n, c); }

// Hand-made and damaged files: what each value reads as. "-" marks a value
// the reader did not reach, which keeps its default.
TEST(CtlFile, HandMadeAndDamagedFiles) {
    struct ctl_case {
        const char* label;
        std::string text;
        std::string title, pattern, date, chip, device;
    } cases[] = {
        {"whole", "T= a b\nP= p\nR= r\nA= x\nC= c\nDATE= 12/31/99\nN= _C\nDEV=ABC123\n", "a b", "p", "12/31/99", "_C", "ABC123"},
        {"CR LF", "T= a\r\nP= p\r\nR= r\r\nA= x\r\nC= c\r\nDATE= 1/2/3\r\nN= _C\r\nDEV=X\r\n", "a", "p", "1/2/3", "_C", "X"},
        {"no '=' in the last line", "T= a\nP= p\nR= r\nA= x\nC= c\nDATE= d\nN= n\nDEVICE\n", "a", "p", "d", "n", ""},
        {"'=' twice", "T= a\nP= p\nR= r\nA= x\nC= c\nDATE= d\nN= n\nDEV=A=B\n", "a", "p", "d", "n", "A=B"},
        {"empty device", "T= a\nP= p\nR= r\nA= x\nC= c\nDATE= d\nN= n\nDEV=\n", "a", "p", "d", "n", ""},
        {"lines after the eighth", "T= a\nP= p\nR= r\nA= x\nC= c\nDATE= d\nN= n\nDEV=E\nMORE= x\n", "a", "p", "d", "n", "E"},
        {"short", "T= a\nP= p\n", "a", "p", "-", "-", "-"},
        {"empty", "", "-", "-", "-", "-", "-"},
        {"tag without value at the end", "T=", "-", "-", "-", "-", "-"},
        {"tag and date only", "T= a\nP= p\nR= r\nA= x\nC= c\nDATE=", "a", "p", "-", "-", "-"},
        // The white space after a tag takes line ends too: an empty value
        // line gives the next line to the value.
        {"empty value line", "T=\nP= p\nR= r\n", "P= p", "r", "-", "-", "-"},
        {"Ctrl-Z ends the file", "T= a\nP= p\x1aR= r\n", "a", "p", "-", "-", "-"},
        {"no final line end", "T= a\nP= p\nR= r\nA= x\nC= c\nDATE= d\nN= n\nDEV=Z", "a", "p", "d", "n", "Z"},
        // Words and values are cut at 80 characters; the rest of a long
        // value line is passed over.
        {"long value line", "T= " + long_text('v', 100) + "\nP= p\nR= r\nA= x\nC= c\nDATE= d\nN= n\nDEV=Q\n",
         long_text('v', 80), "p", "d", "n", "Q"},
        {"long words", "T= a\nP= p\nR= r\nA= x\nC= c\nDATE= " + long_text('1', 90) + "\nN= " + long_text('n', 81) +
                           "\nDEV=" + long_text('D', 85) + "\n",
         "a", "p", long_text('1', 80), long_text('n', 80), long_text('D', 80)},
    };
    for (const ctl_case& c : cases) {
        header_values h;
        h.title = h.pattern = h.date = h.chip_name = h.device = "-";
        read_ctl_text(c.text, h);
        EXPECT_EQ(h.title, c.title) << c.label;
        EXPECT_EQ(h.pattern, c.pattern) << c.label;
        EXPECT_EQ(h.date, c.date) << c.label;
        EXPECT_EQ(h.chip_name, c.chip) << c.label;
        EXPECT_EQ(h.device, c.device) << c.label;
    }
}

// A save that fails leaves the earlier file as it was and no partial file.
TEST(Writers, FailedSaveKeepsEarlierFile) {
    temp_dir d;
    d.write("OUT.ZLM", "earlier");
    std::filesystem::create_directory(d.path("OUT.ZLM.$$$")); // the file beside cannot be created
    EXPECT_EQ(write_new_design(d.path("OUT.ZLM"), sample_header(), {}), -1);
    EXPECT_EQ(write_ctl(d.path("OUT.ZLM"), sample_header()), -1);
    EXPECT_EQ(read_file(d.path("OUT.ZLM")), "earlier");

    std::filesystem::create_directory(d.path("ADIR")); // cannot be renamed over
    EXPECT_EQ(write_ctl(d.path("ADIR"), sample_header()), -1);
    EXPECT_FALSE(std::filesystem::exists(d.path("ADIR.$$$")));
    EXPECT_EQ(write_ctl(d.path("NO/SUCH/DIR.CTL"), sample_header()), -1);
}

TEST(Writers, ReplaceAnEarlierFile) {
    temp_dir d;
    d.write("OUT.CTL", "earlier text that is longer than the new one ......................................"
                       "..................................................................................");
    ASSERT_EQ(write_ctl(d.path("OUT.CTL"), sample_header()), 0);
    EXPECT_EQ(read_file(d.path("OUT.CTL")), ctl_text(sample_header()));
    EXPECT_FALSE(std::filesystem::exists(d.path("OUT.CTL.$$$")));
}

} // namespace
