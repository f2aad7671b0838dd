/*
 * Finds the design file, derives the design, base and report names from its text and creates the
 * report. Open_design has one branch for PLA mode, which takes the name from a marked line near
 * the top, and one for the other mode, which takes it from the first line. Both rewind R.design so
 * that the reader starts at the top, and both set the names in R before create_report, which
 * checks them. Most failures leave through fail with code 4; a missing name line in PLA mode goes
 * through Quit(4).
 */
#include "placer/naming.h"

#include "placer/db.h"
#include "placer/msg.h"
#include "placer/state.h"
#include "platform/files.h"

namespace placer {

namespace {

std::string banner_text() {
    return std::string(R.pla_mode ? "DVQ" : "KAVRIN 4 v1.5") + " VEXA PLACER - MARKET RELEASE (7-24-92)\n" +
           "Fits a design into a VEXA device: partitioning, placement, fuse map\n\n";
}

// Throws without going through Quit, so there is no wait for a line and the code is 4 whatever the
// error count.
[[noreturn]] void fail(const std::string& line, bool erase) {
    if (erase) erase_copy();
    con(line + "\n");
    std::fflush(R.console);
    throw run_exit{4};
}

// Names read from a design keep their last path component: outputs go
// to the current directory.
std::string last_component(std::string s) {
    while (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    // "out/ABC" and "out\ABC" both give "ABC". A name made of separators alone comes out empty,
    // which create_report refuses.
    std::size_t p = s.find_last_of("/\\");
    return p == std::string::npos ? s : s.substr(p + 1);
}

// Unlike db_read_line, a byte 26 only cuts its own line short; the next call reads on behind it.
bool read_line(std::FILE* f, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t z = line.find('\x1a');
    if (z != std::string::npos) line.resize(z);
    if (line.size() > 255) line.resize(255);
    return true;
}

// The outputs of the run must not be the design file itself.
bool outputs_clash(const std::string& report) {
    // The names are built from R.base_name, so it must be set by now. A file that does not exist
    // yet cannot be the design, hence the existence test first.
    for (const std::string& out : {report, R.base_name + ".xpt", R.base_name + ".jed", std::string("Placer.PLC")})
        if (os_exists(out) && os_same_file(out, R.design_file)) return true;
    return false;
}

void create_report(const std::string& err_line, bool erase) {
    // Has to come before os_create, or the design file could be opened for writing as the report.
    if (R.base_name.empty() || outputs_clash(R.report_name)) fail(err_line + R.report_name, erase);
    if (R.verbosity >= 0) con("Processing... " + R.design_name + "\n");
    R.report = os_create(R.report_name, "w");
    if (!R.report) fail(err_line + R.report_name, erase);
}

}  // namespace

void banner_console() { con(banner_text()); }
void banner_report() { rpt(banner_text()); }

void report_frame() {
    // The text before the header is 39 characters long, so the stars reach four past its end.
    std::string stars(R.header[0].size() + 43, '*');
    rpt("\n" + stars + "\n" + "     Vexa PLD Fitter - v 1.67" + std::string(10, ' ') + R.header[0] + "\n" + stars + "\n");
}

bool Open_design() {
    if (R.pla_mode) {
        R.design_file = R.design_arg.empty() ? "Design.PLA" : R.design_arg;
        R.design = os_open_input(R.design_file, "rb");
        if (!R.design) fail("|> ERROR F025 - User Design file not found! - " + R.design_file, !R.pause);
        R.design_file = os_find_input(R.design_file);
        std::FILE* f = R.design.get();
        // A search that reaches the end of the file keeps its last line.
        std::string line, next;
        int count = 0;
        while (read_line(f, next)) {
            ++count;
            line = next;
            if (line.compare(0, 6, "#$ JED") == 0) break;
        }
        // The first search counts only if it stopped within 20 lines and its line has '$' as
        // second character. Otherwise the file is searched again from the top for the other mark,
        // under the same limit of 20 lines.
        if (count > 20 || line.size() < 2 || line[1] != '$') {
            std::rewind(f);
            count = 0;
            line.clear();
            while (read_line(f, next)) {
                ++count;
                line = next;
                if (line.compare(0, 8, "#DVQ JED") == 0) break;
            }
        }
        std::rewind(f);
        if (count > 20) {
            con("Jed File name missing\n");
            Quit(4);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // The last word of the line is the name: "#$ JED out/ABC" gives "ABC" and the report
        // "ABC.rpt". A line without a blank is taken whole.
        std::size_t p = line.find_last_of(' ');
        std::string word = p == std::string::npos ? line : line.substr(p + 1);
        word = last_component(word);
        R.design_name = R.base_name = word;
        R.report_name = word + ".rpt";
        create_report("|> ERROR F020 - File Name Error! (Bad PLA file)- ", false);
        return true;
    }
    // These names stand in until the first line is read, so that the error messages below have a
    // report name to show.
    R.design_name = "KAVRIN2.tre";
    R.report_name = "KAVRIN2.rpt";
    R.design_file = R.design_arg.empty() ? "KAVRIN2.TRE" : R.design_arg;
    R.design = os_open_input(R.design_file, "rb");
    const std::string bad = "|> ERROR F020 - File Name Error! (Bad Tre file)- ";
    if (!R.design) fail("|> ERROR F025 - User Design file not found! - " + R.design_file, true);
    R.design_file = os_find_input(R.design_file);
    std::string line;
    bool got = read_line(R.design.get(), line);
    std::rewind(R.design.get());
    // An empty file, or a first line starting with '#', is refused as a design for this mode.
    if (!got || (!line.empty() && line[0] == '#')) fail(bad + R.report_name, true);
    // The last character of the line is cut before the split: "lib/ABC.tre;" leaves "lib/ABC.tre",
    // then the design name "ABC.tre", the base name "ABC" and the report "ABC.Rpt".
    std::string head = line.empty() ? line : line.substr(0, line.size() - 1);
    std::size_t blank = head.find(' ');
    std::string first = head.substr(0, blank);
    // The base name is the first word's last path component up to its
    // first '.'; a word without '.' is the base name whole.
    R.design_name = last_component(first);
    R.base_name = R.design_name.substr(0, R.design_name.find('.'));
    R.report_name = R.base_name + ".Rpt";
    create_report(bad, true);
    return true;
}

}  // namespace placer
