/*
 * Reads and writes the parse tree in its text form, where each line is a record of level, token
 * and optional text. The reading side walks such a file forward, copying or skipping up to a given
 * record or picking out the target of each equation, with one record of look-ahead held in shared
 * state. The writing side of a run starts with tre_writer_reset, takes equation records through
 * tre_put_eqnrec, and ends with tre_put_end or tre_merge_aux. The head goes out before the first
 * equation, or, when the `p` option is 1 or more, is written apart at the end and then put in
 * front.
 */
#include "condense/tree_writer.h"

#include "common/text.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "common/msg.h"
#include "condense/args.h"
#include "condense/design.h"
#include "condense/devices.h"
#include "condense/equation.h"
#include "condense/workfiles.h"
#include "ptree/ptree.h"

namespace {

// A record line read ahead by tre_get_eqn and not yet taken.
struct reader_state_t {
    // Set when tre_get_eqn has read one record too many. Only next_record hands it out again; a
    // direct call of tre_read_record would pass over it.
    bool pending = false;
    tre_record record;
};

reader_state_t& st() {
    static reader_state_t s;
    return s;
}

// On success `pos` stands just behind the digits, ready for the next field. On failure `value` is
// untouched, but `pos` may have moved past blanks and a sign.
bool parse_int(const std::string& line, std::size_t& pos, int& value) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    const std::size_t start = pos;
    if (pos < line.size() && (line[pos] == '-' || line[pos] == '+')) ++pos;
    const std::size_t digits = pos;
    while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) ++pos;
    if (pos == digits) return false;
    long v = std::strtol(line.c_str() + start, nullptr, 10);
    // Values are held to the 16-bit range: 40000 becomes 32767.
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    value = static_cast<int>(v);
    return true;
}

bool next_record(std::FILE* in, tre_record& r) {
    reader_state_t& s = st();
    if (s.pending) {
        r = s.record;
        s.pending = false;
        return true;
    }
    return tre_read_record(in, r);
}

} // namespace

// `rest` still carries the blanks that separated it from the token; here they are dropped and
// inner tabs become spaces. Trailing blanks stay.
std::string tre_record::text() const {
    std::size_t p = 0;
    while (p < rest.size() && (rest[p] == ' ' || rest[p] == '\t')) ++p;
    std::string t = rest.substr(p);
    for (char& c : t)
        if (c == '\t') c = ' ';
    return t;
}

// The result tells whether anything was read, not whether the line has text: an empty line gives
// true with an empty string, the end of input gives false. A last line without a newline still
// counts.
bool tre_read_line(std::FILE* in, std::string& line, bool* too_long) {
    line.clear();
    if (too_long) *too_long = false;
    int c;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF) {
        if (c == 0x1A) {
            // The end mark is put back so that each later read stops at the same place, as at a
            // real end of file.
            std::ungetc(c, in);
            break;
        }
        any = true;
        if (c == '\n') break;
        // The newline is tested first, so a line of exactly tre_line_cap characters is still
        // accepted; one more makes it too long.
        if (line.size() >= tre_line_cap) {
            // Past the longest line the parse-tree library takes: the rest
            // is not read (it may never end).
            std::ungetc(c, in);
            if (too_long) *too_long = true;
            return true;
        }
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// Fails alike at the end of input, on a line that is too long and on one that does not begin with
// two numbers. Callers cannot tell these apart, and `level` may already be overwritten.
bool tre_read_record(std::FILE* in, tre_record& record) {
    std::string line;
    bool too_long = false;
    if (!tre_read_line(in, line, &too_long) || too_long) return false;
    std::size_t pos = 0;
    if (!parse_int(line, pos, record.level) || !parse_int(line, pos, record.token)) return false;
    record.rest = line.substr(pos);
    return true;
}

// Consumes the first line, so a caller that needs the file from its start has to rewind.
void tre_check_error_file(std::FILE* in) {
    std::string first;
    tre_read_line(in, first);
    fatal_if(first.size() >= 5 && equal_blind(std::string_view(first).substr(0, 5), "ERROR"), 1401);
}

void tre_open_checked(std::string& name, char flags[6]) {
    fatal_if(ptre_open() != 0, 1101);
    ptre_node n = ptre_fresh_node();
    // The text is copied into `name` before the node is freed. A failed title lookup gives an
    // empty name.
    name = ptre_title(n) == 0 && n.text ? n.text : "";
    ptre_free_value(n);
    // The step check returns the number of the message to raise, with 0 meaning that the step may
    // run.
    if (const int step = ptre_step_check("MINIMIZE"); step != 0) fatal_if(true, step);
    for (int k = 1; k <= 6; ++k) {
        n = ptre_fresh_node();
        // Header flags count from 1 and the array from 0. A flag that is missing or empty becomes
        // a blank, so all six are set.
        flags[k - 1] = ptre_hdr_flag(n, k) == 0 && n.text && n.text[0] ? n.text[0] : ' ';
        ptre_free_value(n);
    }
}

// With `min` the first flag is replaced by Z, and the third is reduced to X or N. Flags ABxDEF
// give ABXDEF, or ZBXDEF with `min`.
void tre_head_line(std::FILE* out, const std::string& name, const char flags[6], bool min) {
    std::string line = name + "        ";
    line += min ? 'Z' : flags[0];
    line += flags[1];
    line += (flags[2] == 'x' || flags[2] == 'X') ? 'X' : 'N';
    line += flags[3];
    line += flags[4];
    line += flags[5];
    std::fprintf(out, "%s\n", line.c_str());
}

void tre_put_record(std::FILE* out, int level, int token, const std::string& text) {
    if (text.empty()) std::fprintf(out, "%d  %d\n", level, token);
    else std::fprintf(out, "%d  %d  %s\n", level, token, text.c_str());
}

// The closing record is copied as well, so the next read starts behind it. Running out of records
// first is fatal.
void tre_copy_until(std::FILE* in, std::FILE* out, int level, int token) {
    tre_record r;
    for (;;) {
        fatal_if(!next_record(in, r), 1402, tre_in_name(), level, token);
        // No separator is written before `rest`, because it still begins with the blanks read from
        // the input.
        std::fprintf(out, "%d %d%s\n", r.level, r.token, r.rest.c_str());
        if (r.level == level && r.token == token) return;
    }
}

// Searches forward only and drops what it passes. The record found is consumed whether or not it
// is written.
void tre_skip_to(std::FILE* in, std::FILE* out, int level, int token, bool write) {
    tre_record r;
    for (;;) {
        fatal_if(!next_record(in, r), 1402, tre_in_name(), level, token);
        if (r.level == level && r.token == token) {
            if (write) std::fprintf(out, "%d %d%s\n", r.level, r.token, r.rest.c_str());
            return;
        }
    }
}

// Returns true for each statement and false at the -5 record that ends the equations. For a level
// 3 head the records "3 10", "4 18", "5 1 X" give token 10, inverted, name X. An input that ends
// inside the left side still returns true with what was found, and the next call then fails.
bool tre_get_eqn(std::FILE* in, int head_level, eqn_target& target) {
    tre_record r;
    target = eqn_target{};
    // The statement record: state marks on the way set the equation mode.
    for (;;) {
        fatal_if(!next_record(in, r), 1402, tre_in_name(), -5, -5);
        if (r.level == -5 && r.token == -5) return false;
        // Skips the deeper records of the previous statement, so a call may return as soon as it
        // has the target and leave the right side unread.
        if (r.level != head_level) continue;
        if (r.token == 300) set_eqn_mode(1);
        else if (r.token == 301) set_eqn_mode(0);
        else if (r.token == 10 || r.token == 24 || r.token == 700 || r.token == 701 || r.token == 35 || r.token == 40)
            break;
    }
    if (r.token == 35 || r.token == 40) return true; // counted, but no target of its own
    target.assign_token = r.token;
    // The left side: an optional inversion, then a name or an attribute
    // over the name.
    int depth = head_level + 1;
    if (!next_record(in, r)) return true;
    if (r.level == depth && r.token == 18) {
        target.inverted = true;
        ++depth;
        if (!next_record(in, r)) return true;
    }
    // This record does not belong to the left side and may already be the next statement, so it is
    // kept for the next call.
    if (r.level != depth) {
        st().record = r;
        st().pending = true;
        return true;
    }
    if (r.token == 1) {
        target.name = r.text();
        return true;
    }
    target.attribute = r.token;
    if (!next_record(in, r)) return true;
    // The name under an attribute lies one level deeper than the attribute, which itself may have
    // been pushed down by an inversion.
    if (r.level == depth + 1 && r.token == 1) {
        target.name = r.text();
    } else {
        st().record = r;
        st().pending = true;
    }
    return true;
}

// ---- the parse tree of a pla-to-tre run ----


namespace {

struct tre_writer_state_t {
    bool head_pending = true;
    // Starts as on, so a first assignment that is off writes its state mark and one that is on
    // writes none.
    bool last_on = true; // the state of the last assignment written
};

tre_writer_state_t& wst() {
    static tre_writer_state_t s;
    return s;
}

// The design name of a default head: the input's base name, at most 12
// characters, so that the tree written reads back.
std::string default_design_name() {
    std::string name = run_opts().input;
    if (const std::size_t sep = name.find_last_of("/\\"); sep != std::string::npos) name = name.substr(sep + 1);
    // Only the last extension goes: "dir/a.b.pla" gives "a.b". A dot in first place is part of the
    // name, so ".pla" stays whole.
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    if (name.size() > 12) name.resize(12);
    // Reached when the input is empty or ends in a separator; the head line needs some name.
    if (name.empty()) name = "KAVRIN2";
    return name;
}

void put_declaration(std::FILE* out, int s) {
    // A number outside the signal table is declared as unconnected, so each position still gets
    // its record.
    const char* name = s >= 1 && s <= ptre_signal_count() ? ptre_signal_name(s) : "NC";
    if (equal_blind(name, "GND")) return tre_put_record(out, 2, 75);
    if (equal_blind(name, "VCC")) return tre_put_record(out, 2, 74);
    if (!name || !*name || equal_blind(name, "NC")) return tre_put_record(out, 2, 73);
    int depth = 2;
    // An inverted signal gets an 18 record first and its name moves one level down; storage and
    // text records follow one level below the name, wherever that is.
    if (ptre_signal_flag(s) == 0) {
        tre_put_record(out, 2, 18);
        depth = 3;
    }
    tre_put_record(out, depth, 1, name);
    // ptre_entry counts from 0, while the signal calls around it count from 1.
    const auto* e = ptre_entry(s - 1, 0);
    if (e && e->storage != 0) tre_put_record(out, depth + 1, e->storage);
    if (const char* text = ptre_signal_text(s, 0); text && *text) tre_put_record(out, depth + 1, 706, text);
}

void put_chip(std::FILE* out) {
    const design_state& d = design();
    tre_put_record(out, 1, 60);
    tre_put_record(out, 2, 1, d.title);
    std::fprintf(out, "2  %d  %d\n", device_info().code, d.P);
}

// Index texts of a name: binary, octal, hexadecimal or decimal digits.
long index_value(const char* text, int token) {
    if (!text) return 0;
    const int base = token == 602 ? 2 : token == 603 ? 8 : token == 604 ? 16 : 10;
    return std::strtol(text, nullptr, base);
}

void put_head(std::FILE* out) {
    const run_options& o = run_opts();
    if (o.auxi && tre_in()) tre_put_aux_head(tre_in(), out);
    else tre_put_default_head(out);
}

} // namespace

// Needed before a second run in the same process; otherwise the head would be left out and the
// on/off state of the last run would carry over.
void tre_writer_reset() { wst() = tre_writer_state_t{}; }

// Signals are numbered through all blocks without a gap. With P = 24, N = 2, AP = 3 and AN = 1 the
// blocks are 1..26, 27..29 and 30, each closed by a -3 record. If only one of AP and AN is zero,
// its empty block still gets the closing record.
void tre_put_pins(std::FILE* out) {
    const design_state& d = design();
    for (int s = 1; s <= d.P + d.N; ++s) put_declaration(out, s);
    tre_put_record(out, -3, -3);
    if (d.AP > 0 || d.AN > 0) {
        for (int s = d.P + d.N + 1; s <= d.P + d.N + d.AP; ++s) put_declaration(out, s);
        tre_put_record(out, -3, -3);
        for (int s = d.P + d.N + d.AP + 1; s <= d.P + d.N + d.AP + d.AN; ++s) put_declaration(out, s);
        tre_put_record(out, -3, -3);
    }
    for (const design_group& g : d.groups) {
        tre_put_record(out, 2, 512);
        const bool named = !g.name.empty();
        if (named) tre_put_record(out, 3, 1, g.name);
        // A named group has its name as the first level 3 record and the members after it; without
        // a name the members stay at level 2.
        for (const std::string& m : g.members) tre_put_record(out, named ? 3 : 2, 1, m);
        tre_put_record(out, -200, -200);
    }
}

void tre_put_default_head(std::FILE* out) {
    std::fprintf(out, "%s     NNNNNN\n", default_design_name().c_str());
    std::fputs("1 223\n", out);
    for (int t = 85; t <= 90; ++t) tre_put_record(out, 1, t);
    // The same mark at which tre_put_aux_head stops copying, so chip and pins follow at the same
    // place in both kinds of head.
    tre_put_record(out, -2, -2);
    put_chip(out);
    tre_put_pins(out);
}

void tre_put_aux_head(std::FILE* aux, std::FILE* out) {
    tre_check_error_file(aux);
    // The error check has used up the first line.
    std::rewind(aux);
    std::string name;
    char flags[6];
    tre_open_checked(name, flags);
    tre_head_line(out, name, flags, run_opts().min);
    const ptre_index& index = ptre_design_index();
    const int sections_703 = index.sections_703, sections_801 = index.sections_801, sections_802 = index.sections_802;
    std::rewind(aux);
    std::string first;
    // The old head line is read and dropped, since the new one with the adjusted flags is already
    // written.
    tre_read_line(aux, first);
    tre_copy_until(aux, out, -2, -2);
    put_chip(out);
    tre_put_pins(out);
    // The three section loops share one forward pass, so the input must hold the 703, 801 and 802
    // sections in this order. The records in between, among them the old chip and pins, are
    // dropped, and a count higher than the sections present ends in fatal 1402.
    for (int i = 0; i < sections_703; ++i) {
        tre_skip_to(aux, out, 2, 703, true);
        tre_copy_until(aux, out, -102, -102);
    }
    for (int i = 0; i < sections_801; ++i) {
        tre_skip_to(aux, out, 2, 801, true);
        tre_copy_until(aux, out, -103, -103);
    }
    for (int i = 0; i < sections_802; ++i) {
        tre_skip_to(aux, out, 2, 802, true);
        tre_copy_until(aux, out, -104, -104);
    }
}

void tre_put_node(std::FILE* out, const ptre_node* node, int depth) {
    if (!node) return;
    tre_writer_state_t& s = wst();
    const int t = node->token;
    if (t == 10 || t == 24 || t == 700 || t == 701) {
        // Any other text, or none, means off. A mark is written only when the state changes: 301
        // for off, 300 for on, the same tokens tre_get_eqn turns into equation mode 0 and 1.
        const bool on = node->text && std::strcmp(node->text, "on") == 0;
        if (!on && s.last_on) tre_put_record(out, 3, 301);
        if (on && !s.last_on) tre_put_record(out, 3, 300);
        s.last_on = on;
    }
    // The line is left open because a name may still add its text to it.
    std::fprintf(out, "%d  %d", depth, t);
    const ptre_node* index_child = nullptr;
    if (t == 1 && node->text && *node->text) {
        if (node->child_count != 1) {
            std::fprintf(out, "  %s", node->text);
        } else {
            // A single index child is folded into the name: X over a 602 child "101" becomes X[5],
            // while the text under token 4 is taken as it stands. The child is remembered so that
            // the loop below does not write it a second time.
            const ptre_node& c = node->children[0];
            if (c.token == 4) {
                std::fprintf(out, "  %s[%s]", node->text, c.text ? c.text : "");
                index_child = &c;
            } else if (c.token >= 602 && c.token <= 605) {
                std::fprintf(out, "  %s[%ld]", node->text, index_value(c.text, c.token));
                index_child = &c;
            }
        }
    }
    std::fputc('\n', out);
    for (int i = 0; i < node->child_count; ++i)
        if (&node->children[i] != index_child) tre_put_node(out, &node->children[i], depth + 1);
}

// May be called many times; the head and the 65 record that opens the equations come out only
// once. The true expression of each record goes before the inverted one, and linked records follow
// through `second`.
void tre_put_eqnrec(const eqn_record* r) {
    tre_writer_state_t& s = wst();
    std::FILE* out = tre_out();
    if (s.head_pending) {
        // With `p` at 1 or more the head waits until the equations are done, and tre_put_end or
        // tre_merge_aux supplies it.
        if (run_opts().p < 1) put_head(out);
        tre_put_record(out, 3, 65);
        s.head_pending = false;
    }
    for (const eqn_record* e = r; e; e = e->second) {
        if (e->true_expr) tre_put_node(out, e->true_expr, 3);
        if (e->inv_expr) tre_put_node(out, e->inv_expr, 3);
    }
}

void tre_put_end() {
    std::FILE* out = tre_out();
    tre_put_record(out, -5, -5);
    tre_put_record(out, -9, -9);
    if (run_opts().p >= 1) {
        // The head goes to a file of its own and is then moved before the equations already
        // written.
        put_head(head_out());
        put_head_in_front();
    }
}

// Ends the run in place of tre_put_end when the result is joined with the aux tree, and writes the
// same closing records -5 and -9.
void tre_merge_aux(int groups) {
    std::FILE* aux = tre_in();
    if (groups == 0) {
        // Nothing came back from the PLA file: the result is the aux tree.
        std::rewind(aux);
        std::FILE* out = tre_out();
        char chunk[8192];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, aux)) > 0)
            fatal_if(std::fwrite(chunk, 1, got, out) != got, 505);
        return;
    }
    tre_put_record(tre_out(), -5, -5);
    if (run_opts().p >= 1) {
        put_head(head_out());
        put_head_in_front();
    }
    // The output is asked for again after the head was put in front, and the seek makes the
    // remaining records go behind the equations.
    std::FILE* out = tre_out();
    std::fseek(out, 0, SEEK_END);
    if (ptre_design_index().sections_71 > 0) {
        // The search goes on from where the aux input stands now, so the 71 section must lie
        // behind the parts already read.
        tre_skip_to(aux, out, 4, 71, true);
        tre_copy_until(aux, out, -6, -6);
    }
    tre_put_record(out, -9, -9);
}
