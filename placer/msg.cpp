/*
 * Looks up messages by key in the database, prints them to the report and, if the verbosity
 * allows, the console, and counts errors and warnings in R. Msg has find_and_print scan for the
 * key line; Prt_msg prints it and answers the level, from which Msg decides whether the run goes
 * on. If not, give_up prints the closing messages through Msg again, with giving_up set, and ends
 * in Quit, which throws run_exit. All readers share one file position in R.db and the flag
 * db_ended, so a lookup rewinds before it starts and after it ends.
 */
#include "placer/msg.h"

#include <cstdlib>

#include "placer/state.h"
#include "platform/files.h"

namespace placer {

namespace {

bool giving_up = false; // the abort's own messages start no second abort
bool db_ended = false;

bool is_blank(char c) { return c == ' ' || c == 8; }

// The words of a database line: blanks and backspaces before a word are
// skipped; pos moves behind the word.
std::string Next_word(const std::string& line, std::size_t& pos, int& value) {
    while (pos < line.size() && is_blank(line[pos])) ++pos;
    std::size_t start = pos;
    while (pos < line.size() && !is_blank(line[pos])) ++pos;
    std::string w = line.substr(start, pos - start);
    // A word that is no number, or the empty word at the end of the line, gives none here.
    value = Str_int(w);
    return w;
}

}  // namespace

int Str_int(std::string_view s) {
    // The sign counts among the five characters: "-1234" is read, "-12345" is refused. The text
    // "-99" gives the same value as a failure, so a caller that must tell them apart has to
    // compare the text.
    if (s.empty() || s.size() > 5) return none;
    std::size_t i = 0;
    bool neg = false;
    if (s[0] == '-' || s[0] == '+') {
        neg = s[0] == '-';
        i = 1;
    }
    if (i >= s.size()) return none;
    long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return none;
        v = v * 10 + (s[i] - '0');
    }
    if (neg) v = -v;
    if (v < -32768 || v > 32767) return none;
    return static_cast<int>(v);
}

std::string Int_str(long long v) { return std::to_string(v); }

std::string report_as_created() { return R.base_name + (R.pla_mode ? ".rpt" : ".Rpt"); }

void db_rewind() {
    db_ended = false;
    if (R.db) std::rewind(R.db.get());
}

// Byte 26 ends the database for good: db_ended keeps later calls from reading behind it until
// db_rewind. Text before that byte, or a last line without a line end, still counts as a line, and
// an empty line answers true. Of a longer line only the first 255 characters are kept, but the
// whole line is consumed.
bool db_read_line(std::string& line) {
    line.clear();
    if (!R.db || db_ended) return false;
    int c;
    bool any = false;
    while ((c = std::fgetc(R.db.get())) != EOF) {
        if (c == 26) {
            db_ended = true;
            break;
        }
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 255) line.resize(255);
    return true;
}

namespace {

void both(std::string_view s, bool to_console) {
    rpt(s);
    if (to_console) con(s);
}

// Prints the message line found at line_no and what follows it; answers its level.
int Prt_msg(const std::string& line, int line_no, std::string_view t1, std::string_view t2) {
    std::size_t pos = 0;
    int v;
    // The line reads "? KEY level text": the first two words are passed over, the third is the
    // level.
    Next_word(line, pos, v);
    Next_word(line, pos, v);
    std::string lw = Next_word(line, pos, v);
    // A missing or unreadable level becomes none, which lies below -2, so Msg gives the run up
    // after printing.
    int level = lw.empty() ? none : v;
    // Just the one character behind the level is dropped; further blanks belong to the text.
    std::string text = pos < line.size() ? line.substr(pos + 1) : std::string();
    const char* label = level <= 0 ? "ERROR" : "WARNING";
    if (level < 0) {
        // A negative count marks an earlier level -2 message, so it grows away from zero: 3
        // becomes 4, -3 becomes -4.
        R.errors = static_cast<std::int16_t>(R.errors < 0 ? R.errors - 1 : R.errors + 1);
        R.fits = 0;
    } else if (level > 0) {
        ++R.warnings;
    }
    bool on_con = R.verbosity >= -4;
    if (level < 0) both("\n", on_con);
    if (level != 0) {
        both("|> ", on_con);
        both(label, on_con);
        both(" ", on_con);
    }
    std::string out;
    // With t1 "a", the text "%1 50%%" prints as "a 50%". A % before any other character vanishes
    // together with that character, and a % at the very end is dropped.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            char n = text[++i];
            if (n == '1') out += t1;
            else if (n == '2') out += t2;
            else if (n == '%') out += '%';
        } else if (text[i] != '%') {
            out += text[i];
        }
    }
    out += '\n';
    both(out, on_con);
    if (level < 0) rpt("\n");

    // The line after the message tells what follows: '.' opens an explanation for the console, ','
    // more text for the report. Both run up to the next line starting with '?' or the end of the
    // database, and lose the first character of each line.
    std::string next;
    if (!db_read_line(next)) return level;
    if (!next.empty() && next[0] == '.') {
        // A message that repeats directly is explained once, as its line number is still in
        // last_explained.
        if (R.verbosity > 0 && line_no != R.last_explained && (R.pass_counter == 1 || R.pass_counter < 0)) {
            std::string dashes(48, '-');
            con(dashes + "\nExplanation:\n");
            bool more = true;
            while (more && !(!next.empty() && next[0] == '?')) {
                con(next.empty() ? std::string_view() : std::string_view(next).substr(1));
                con("\n");
                more = db_read_line(next);
            }
            if (more) con("\n");
            R.last_explained = static_cast<std::int16_t>(line_no);
            con(dashes + "\n");
        }
    } else if (!next.empty() && next[0] == ',') {
        rpt("\n");
        bool more = true;
        while (more && !(!next.empty() && next[0] == '?')) {
            rpt(next.empty() ? std::string_view() : std::string_view(next).substr(1));
            rpt("\n");
            more = db_read_line(next);
        }
        rpt("\n");
    }
    return level;
}

// Finds a key among the first 400 lines; prints it when found.
bool find_and_print(std::string_view key, std::string_view t1, std::string_view t2, int& level) {
    db_rewind();
    std::string line;
    int n = 0;
    while (n < 400 && db_read_line(line)) {
        ++n;
        if (line.empty() || line[0] != '?') continue;
        std::size_t pos = 0;
        int v;
        Next_word(line, pos, v);
        if (Next_word(line, pos, v) == key) {
            level = Prt_msg(line, n, t1, t2);
            db_rewind();
            return true;
        }
    }
    db_rewind();
    return false;
}

[[noreturn]] void give_up() {
    // Must be set before the calls to Msg below, which would otherwise come back here when a key
    // is missing or a level is too low.
    giving_up = true;
    // The count may be negative after a level -2 message, so its size is kept for the text. The
    // closing messages then count from zero, and Quit(-2) ends with -2 whatever they leave.
    int kept = std::abs(static_cast<int>(R.errors));
    R.errors = 0;
    Msg("OUT.FILE", "Design Doc is ", report_as_created());
    Msg("ABORT", Int_str(kept), Int_str(R.warnings));
    Quit(-2);
}

}  // namespace

void Msg(std::string_view key, std::string_view t1, std::string_view t2) {
    int level = 0;
    if (!find_and_print(key, t1, t2, level)) {
        int dummy;
        // A key that is not found is itself reported through the BLNK.LN message, or by a fixed
        // text if that is absent too; either way the run is given up.
        if (!find_and_print("BLNK.LN", "Msg not Found", key, dummy)) {
            std::string s = "Msg not Found " + std::string(key) + "\n";
            rpt(s);
            if (R.verbosity >= -4) con(s);
        }
        if (!giving_up) give_up();
        return;
    }
    // The negative sign lets the run go on but makes Quit answer -2 at the end, whatever code it
    // is given.
    if (level == -2 && R.errors > 0) R.errors = static_cast<std::int16_t>(-R.errors);
    if (giving_up) return;
    // With 84 pins the limit is 57, so the 57th error ends the run; before a device is known and
    // the pin count is 0, the 15th does.
    int limit = R.pin_count / 2 + 15;
    if (level < -2 || !(R.errors > -limit && R.errors < limit)) give_up();
}

// Reads on from the current position, so the database must stand at its start. The section opens
// at a line with '@' first and 'F' or 'X' third, and ends before a line starting with '$'. Without
// such a section the last line read is printed instead.
void Show_help() {
    std::string line, last;
    bool found = false;
    while (db_read_line(line)) {
        last = line;
        if (line.size() >= 3 && line[0] == '@' && (line[2] == 'F' || line[2] == 'X')) {
            found = true;
            break;
        }
    }
    if (found) {
        con(line + "\n");
        while (db_read_line(line) && !(!line.empty() && line[0] == '$')) con(line + "\n");
    } else if (!last.empty()) {
        con(last + "\n");
    }
    db_rewind();
    Quit(0);
}

void output_failed(std::string_view name) {
    con("|> ERROR - Output file cannot be written - " + std::string(name) + "\n");
    Quit(4);
}

void Quit(int code) {
    if (R.made_copy) {
        os_remove(R.copy_name);
        R.made_copy = false;
    }
    R.db.reset();
    if (!R.base_name.empty() && R.report) {
        file_ptr f = std::move(R.report);
        os_close(f);
    }
    std::fflush(R.console);
    if (R.pause && R.input) {
        int c;
        while ((c = std::fgetc(R.input)) != EOF && c != '\n') {
        }
    }
    // This flag outlives the run state in R, so it is cleared here for a next run in the same
    // process.
    giving_up = false;
    throw run_exit{R.errors < 0 ? -2 : code};
}

}  // namespace placer
