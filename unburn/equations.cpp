// The EQUATIONS segment: one equation per output record with product terms,
// read back from the map's product-term rows, and the lines the
// architecture fuses call for (clock, output enable, feedback, bus and
// latch lines).
#include <algorithm>
#include <cstring>

#include "common/msg.h"
#include "unburn/unburn.h"

void read_row(int index, std::vector<int>& row);

namespace {

ub_layout_state& L() { return ub_layout(); }
ub_names_state& N() { return ub_names(); }

bool has_type(char t, const char* types) { return std::strchr(types, t) != nullptr; }

std::string trimmed(const std::string& s) {
    std::string t;
    for (char c : s)
        if (c != ' ' && c != '\t') t += c;
    return t;
}

std::string slot(int pin) { return pin >= 0 && pin <= 100 ? N().slot[static_cast<std::size_t>(pin)] : std::string("     "); }

// The state that carries over from one record to the next within a write_equations call, which
// resets it at the start. Helpers reach it through E(), so the order in which they run decides
// what they see.
struct eq_state {
    std::vector<int> columns; // the column table less the left-out columns
    std::string prev_name, prev_op;
    bool signal_has_oe = false;
    std::string written; // function kinds written for the current signal
    int term_sense = 0;
    // RA clock rule
    bool ra = false, ra_c_zero = false, ra_rs_not_one = false, ra_all_d_zero = true;
    int last_c_pin = -1;        // the pin of the last c record whose term was not written
    int cmb_pin = -1;           // the pin of the last b record
    std::vector<std::vector<int>> feedback; // saved rows
    std::string bus_name;       // 32VX10
};

eq_state& E() {
    static eq_state s;
    return s;
}

bool kind_written(char k) { return E().written.find(k) != std::string::npos; }
void mark_written(char k) {
    if (!kind_written(k)) E().written += k;
}

// Compares only the positions that both the row and the column table have. With none in common the
// answer is true for any value.
bool all_value(const std::vector<int>& row, int v) {
    const std::size_t n = std::min(row.size(), E().columns.size());
    for (std::size_t c = 0; c < n; ++c)
        if (row[c] != v) return false;
    return true;
}

// A pin whose pin record is latched is written with the name of the output
// that latches it (16V8HD).
std::string pin_name(int pin) {
    if (device_is("16V8HD") && pin >= 0 && pin < static_cast<int>(L().pin_recs.size()) &&
        L().pin_recs[static_cast<std::size_t>(pin)].state == 2)
        for (const out_rec& r : L().recs)
            if (r.latch_pin == pin) return slot(r.out_pin);
    return slot(pin);
}

// A column value is the pin number, plus 100 for the complemented input: 12 is pin 12 and 112 is
// its complement. A set term_sense swaps the two, so 12 then gets the slash.
std::string write_literal(int column) {
    const int value = E().columns[static_cast<std::size_t>(column)];
    const int pin = value % 100;
    bool complemented = value > 100;
    if (E().term_sense) complemented = value <= 100;
    if (complemented) return " /" + trimmed(pin_name(pin));
    return pin_name(pin);
}

// A 0 in the row puts that column's literal in the term and a 1 leaves it out. With term_sense set
// the term is written complemented by De Morgan's rule: literals are inverted, + replaces *, and
// VCC and GND change places, so A * /B becomes /A + B. A column value of 0 is skipped.
std::string write_pterm(const std::vector<int>& row) {
    const int sense = E().term_sense;
    if (all_value(row, 1)) return sense ? " GND" : " VCC";
    if (all_value(row, 0)) return sense ? " VCC" : " GND";
    std::string text;
    int on_line = 0, n = 0;
    const auto& cols = E().columns;
    for (std::size_t c = 0; c < row.size() && c < cols.size(); ++c) {
        if (row[c] != 0 || cols[c] == 0) continue;
        if (n > 0) text += sense ? " +" : " *";
        if (on_line == 8) {
            text += "\n       ";
            on_line = 0;
        }
        text += write_literal(static_cast<int>(c));
        ++on_line;
        ++n;
    }
    return text.empty() ? (sense ? " VCC" : " GND") : text;
}

bool is_610() { return device_is("610") || device_is("630"); }
bool is_29() { return device_is("29M16") || device_is("29MA16"); }

// Closes a signal: its default output enable, then the flags of the next.
void write_default_trst(const std::string& next_name, int next_index) {
    eq_state& e = E();
    if (!e.prev_name.empty() && !kind_written('t') && e.signal_has_oe) {
        bool any = false;
        for (char k : std::string("soadXYSRr"))
            if (kind_written(k)) any = true;
        if (kind_written('c') && is_610()) any = false;
        if (any) ub_write(e.prev_name + ".TRST = GND\n");
    }
    e.written.clear();
    e.signal_has_oe = false;
    const auto& r = L().recs;
    if (next_index >= 0) {
        const int pin = r[static_cast<std::size_t>(next_index)].out_pin;
        // An enable that its fuse makes always on (term count -1) gives the
        // signal no default enable of GND.
        for (std::size_t k = static_cast<std::size_t>(next_index); k < r.size() && r[k].out_pin == pin; ++k)
            if (r[k].out_type == 't' && r[k].term_count >= 0) e.signal_has_oe = true;
    }
    e.prev_name = next_name;
}

// Judges the signal in prev_name, so it must run before write_default_trst replaces that name. The
// signal needs := as its last operator, an all-zero clock row, a set or reset row that is not all
// ones, and a d row that is not all zeros.
void ra_clock_rule() {
    eq_state& e = E();
    if (e.prev_op == ":=" && e.ra_c_zero && e.ra_rs_not_one && !e.ra_all_d_zero)
        ub_write(e.prev_name + ".CLKF = GND\n");
    e.ra_c_zero = e.ra_rs_not_one = false;
    e.ra_all_d_zero = true;
}

const char* suffix_of(const out_rec& r) {
    switch (r.out_type) {
    case 'R': return ".R";
    case 'S': return ".S";
    case 'X': return ".T1";
    case 'Y': return ".T2";
    case 'b': return ".CMBF";
    case 'c': return ".CLKF";
    case 'p': return ".PRLD";
    case 'r': return ".RSTF";
    case 's': return ".SETF";
    case 't': return ".TRST";
    case 'z': return ".TURBO";
    default: return r.k13 ? ".T " : "";
    }
}

// Selection 1 names the first clock pin of the list and 0 the second. Any other selection, or a
// list too short, gives an empty name.
std::string clock_pin_name(int selection) {
    const pdf_array* a = ub_device().arr;
    std::vector<int> clocks;
    for (const pdf_num* n = a ? a->clock_pins : nullptr; n; n = n->next) clocks.push_back(n->value);
    if (selection == 1 && !clocks.empty()) return trimmed(slot(clocks[0]));
    if (selection == 0 && clocks.size() > 1) return trimmed(slot(clocks[1]));
    return std::string();
}

void write_clock_line(const out_rec& r, const std::string& name) {
    ub_write(std::string(r.k5 ? " /" : "  ") + name + ".CLKF = " + clock_pin_name(r.ck_fuse) + "\n\n");
    // The mark keeps write_group_clock_line from adding another clock line for the same signal.
    mark_written('c');
}

void write_clock_line_inv(const out_rec& r, const std::string& name) {
    ub_write(std::string(r.k5 ? "  " : " /") + name + ".CLKF = " + clock_pin_name(r.ck_fuse) + "\n\n");
    mark_written('c');
}

// The clock line of a group head's clock selection, under `name`.
void write_group_clock_line(const out_rec& head, const std::string& name) {
    if (kind_written('c')) return;
    ub_write(std::string("  ") + (head.k5 ? "/" : "") + name + ".CLKF = " + clock_pin_name(head.ck_fuse) + "\n\n");
}

void write_head_clock_line(const out_rec& r, const std::string& name) {
    if (r.out_ptr < 0) return;
    write_group_clock_line(L().recs[static_cast<std::size_t>(r.out_ptr)], name);
}

// Writes the rows saved in the shared state as an equation for r, then empties them so they serve
// one record only. The .T suffix comes from the record itself on 610 and 630, and from its group
// head elsewhere.
void write_feedback_eqn(const out_rec& r) {
    eq_state& e = E();
    std::string text;
    std::string suffix;
    const bool head_k13 = r.out_ptr >= 0 && L().recs[static_cast<std::size_t>(r.out_ptr)].k13;
    if (is_610()) {
        if (r.k13) suffix = ".T ";
        if (r.polarity == 0) text += " /";
    } else {
        if (head_k13) suffix = ".T ";
        text += " /";
    }
    text += trimmed(slot(r.out_pin)) + suffix + (r.out_type == 'd' ? " :=" : " *=");
    if (e.feedback.empty()) text += " GND";
    for (std::size_t k = 0; k < e.feedback.size(); ++k) {
        if (k > 0) text += "\n      +";
        text += write_pterm(e.feedback[k]);
    }
    ub_write(text + "\n\n");
    e.feedback.clear();
}

// The rows of a record: its own, or its part of the rows it shares.
std::vector<int> record_rows(const out_rec& r) {
    std::vector<int> rows;
    if (r.share_owner >= 0 && r.share_owner < static_cast<int>(L().recs.size())) {
        const out_rec& owner = L().recs[static_cast<std::size_t>(r.share_owner)];
        // A record that splits takes the terms marked for it; one that does
        // not also takes the terms that belong to neither.
        const int other = 3 - r.share_code;
        for (int j = 0; j < r.share_count && r.share_first - 1 + j < L().used_rows; ++j) {
            const int w = j < static_cast<int>(owner.term_words.size()) ? owner.term_words[static_cast<std::size_t>(j)] : 0;
            if (r.split ? w == r.share_code : w != other) rows.push_back(r.share_first - 1 + j);
        }
        return rows;
    }
    // Rows beyond the array would only read default fuses: a description
    // with a huge term count is cut at the array's end.
    for (int j = 0; j < r.term_count && r.first_row - 1 + j < L().used_rows; ++j) rows.push_back(r.first_row - 1 + j);
    return rows;
}

} // namespace

// Walks the records in order, reads their rows through read_row, picks the rows worth a term, and
// writes the head, the terms and the clock, enable and feedback lines around them. The walk edits
// records as it goes (k3, k13, polarity, out_type and term_count), so code that uses the layout
// afterwards sees the changed values. A device description must be loaded beforehand.
void write_equations() {
    eq_state& e = E();
    e = eq_state{};
    ub_write("EQUATIONS\n\n");
    const ub_layout_state& l = L();
    std::vector<int> left;
    // list_28 holds the indexes of columns to leave out. Those after a dropped one move down: 5,
    // 6, 7 without index 1 becomes 5, 7, and rows are matched against that shorter table.
    for (const pdf_num* n = ub_device().dev->list_28; n; n = n->next) left.push_back(n->value);
    for (int c = 0; c < static_cast<int>(N().column.size()); ++c)
        if (std::find(left.begin(), left.end(), c) == left.end()) e.columns.push_back(N().column[static_cast<std::size_t>(c)]);
    e.columns.resize(static_cast<std::size_t>(std::max(0, l.used_cols)), 0);
    const std::string& word = ub_device().kept_name;
    e.ra = word.size() >= 4 && (word[2] == 'R' || word[2] == 'r') && (word[3] == 'A' || word[3] == 'a');
    auto& recs = ub_layout().recs;
    const int variant = ub_device().variant;
    const bool ip6 = device_is("22IP6"), u8 = device_is("18U8"), gr8 = device_is("10H20GR8"), s8 = device_is("23S8");
    const bool vx = device_is("32VX10"), hd = device_is("16V8HD");
    int ip6_pin = -1, ip6_count = 0;
    bool ip6_flag = false;
    std::vector<int> row;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        out_rec& r = recs[i];
        const bool has_next = i + 1 < recs.size();
        // Feedback rows are saved for a record whose feedback selection is 0,
        // and on 29M16/29MA16 for one whose next record has data path 0.
        const bool save_fb = has_type(r.out_type, "dao") &&
                             (r.fb_fuse == 0 || (is_29() && i + 1 < recs.size() && recs[i + 1].dpath_fuse == 0));
        // Starts this record's rows afresh, so rows left by an earlier record do not end up in its
        // feedback equation.
        if (save_fb) e.feedback.clear();
        // Records that are passed over.
        if (r.out_type == 'o' && r.k13 && has_next) {
            // This record writes nothing itself, so its .T and polarity settings move to the next
            // record, which builds its suffix and slash from them.
            recs[i + 1].k13 = r.k13;
            recs[i + 1].polarity = r.polarity;
            continue;
        }
        if (is_610() && r.out_type == 'c' && has_next && r.out_ptr >= 0 && recs[static_cast<std::size_t>(r.out_ptr)].k12 == 0)
            continue;
        if (is_610() && r.out_type == 'o' && r.fb_fuse == 0 && has_next) {
            recs[i + 1].k13 = r.k13;
            recs[i + 1].polarity = r.polarity;
            continue;
        }
        if (r.out_type == 't' && r.ext_flag && has_next) continue;
        // 1. The name; a new signal closes the one before.
        std::string name = trimmed(slot(r.out_pin));
        if (ip6 && r.out_pin != ip6_pin) {
            ip6_pin = r.out_pin;
            ip6_count = 0;
            const int first = [&] {
                for (std::size_t k = i; k < recs.size() && recs[k].out_pin == r.out_pin; ++k)
                    if (has_type(recs[k].out_type, "oXS")) return static_cast<int>(k);
                return -1;
            }();
            if (first >= 0) {
                // Counts the marked terms of the pin's first o, X or S record and of a Y or R
                // record right after it. Words 1, 0, 2 and then 1 give 3, so the first three rows
                // of such records are written even when all zero.
                for (auto w : recs[static_cast<std::size_t>(first)].term_words) ip6_count += w != 0;
                if (first + 1 < static_cast<int>(recs.size()) && has_type(recs[static_cast<std::size_t>(first + 1)].out_type, "YR"))
                    for (auto w : recs[static_cast<std::size_t>(first + 1)].term_words) ip6_count += w != 0;
            }
            ip6_flag = ip6_count > 0;
        }
        if (name != e.prev_name) {
            if (e.ra) ra_clock_rule();
            if (!u8) write_default_trst(name, static_cast<int>(i));
            else {
                e.written.clear();
                e.prev_name = name;
            }
        }
        // 2 to 4. XOR, suffix, operator.
        const bool is_xor = r.xor_first >= 1 && r.xor_second >= 1;
        const std::string suffix = suffix_of(r);
        std::string op = has_type(r.out_type, "dRSXY") ? ":=" : r.out_type == 'a' ? "*=" : " =";
        if (l.select_count > 0) {
            // Where the layout has select bits they decide the operator whatever the record type:
            // a set bit gives =, and a clear bit or an index out of range gives :=.
            const bool bit = r.select_index >= 0 && r.select_index < static_cast<int>(l.select_bits.size()) &&
                             l.select_bits[static_cast<std::size_t>(r.select_index)];
            op = bit ? " =" : ":=";
        }
        // 6 and 7. Hidden records.
        if (variant == 2) r.k3 = 1;
        // With k3 set, a d, a or o record is hidden by a clear k9 in variant 0 and by a set k9 in
        // variants 1 to 3; variant -1 hides none. Variant 2 forces k3 just above, so that
        // statement must stay first.
        const bool hidden = has_type(r.out_type, "dao") && r.k3 && ((variant == 0 && !r.k9) || (variant > 0 && r.k9));
        // 8. 16V8HD latch outputs.
        if (hd && r.out_type == 'a' && r.latch_pin >= 0) {
            r.term_count = 0;
            if (r.out_pin >= 0 && r.out_pin < static_cast<int>(l.pin_recs.size()) && l.pin_recs[static_cast<std::size_t>(r.out_pin)].state == 2)
                ub_write(slot(r.out_pin) + "*= " + slot(r.latch_pin) + "\n\n");
        }
        // 9. The rows.
        std::vector<std::string> terms;
        std::vector<int> term_index;
        const std::vector<int> rows = record_rows(r);
        bool skip_rows = is_610() && ((r.out_type == 'c' && r.k12 == 0) || (r.out_type == 't' && r.k12));
        for (std::size_t j = 0; j < rows.size() && !skip_rows; ++j) {
            read_row(rows[j], row);
            const bool zero = all_value(row, 0), one = all_value(row, 1);
            // These flags come from each row read, written or not, since the clock rule must know
            // of all-zero rows that are left out below.
            if (e.ra) {
                if (r.out_type == 'c' && zero) e.ra_c_zero = true;
                if ((r.out_type == 'r' || r.out_type == 's') && !one) e.ra_rs_not_one = true;
                if (r.out_type == 'd' && !zero) e.ra_all_d_zero = false;
            }
            // Must be set before write_pterm below, which takes the form of the term from it.
            e.term_sense = ((ip6 && (r.out_type == 's' || r.out_type == 'r')) || (r.out_type == 't' && r.k4)) ? 1 : 0;
            // An all-zero row adds nothing to a sum and is left out, except for b records and some
            // first terms on 23S8. The tests after this run in order and a later one can overturn
            // an earlier one, so their order matters.
            bool write = !zero || r.out_type == 'b' || (s8 && terms.empty() && (r.byp_fuse || kind_written('t')));
            if (ip6 && (r.out_type == 's' || r.out_type == 'r') && one) write = false;
            if (ip6 && ip6_flag && has_type(r.out_type, "srt")) write = true;
            // Lets the first row through even if it is all zero, so that the signal still gets an
            // equation.
            if ((u8 || gr8) && terms.empty() && !write) {
                const bool t_exception = r.out_type == 't' && has_next && recs[i + 1].out_type == 'd' && r.k3;
                if (gr8 ? r.out_type == 't' : (has_type(r.out_type, "doat") && !t_exception)) write = true;
            }
            if (ip6 && ip6_flag && ip6_count > 0 && has_type(r.out_type, "oXYSR")) {
                write = true;
                --ip6_count;
            }
            if (r.out_type == 't' && r.k3 && !r.k4) write = false;
            if (hd && variant == 1 && r.out_type == 'a') write = true;
            // A b record with one constant row is not written but sets the type of the next
            // record: all zeros make it d and all ones make it o. This works only because the next
            // record has not been visited yet.
            if (vx && r.out_type == 'b' && rows.size() == 1 && has_next && recs[i + 1].out_pin == r.out_pin) {
                if (zero) recs[i + 1].out_type = 'd';
                if (one) recs[i + 1].out_type = 'o';
                if (zero || one) write = false;
            }
            // The last chance for a signal with no term yet: an all-zero final row is written
            // rather than leaving the signal without an equation.
            if (s8 && r.out_pin > l.pins && terms.empty() && zero && j + 1 == rows.size()) write = true;
            if (!write) continue;
            if (!hidden) mark_written(r.out_type); // a hidden record writes no term
            terms.push_back(write_pterm(row));
            // Keeps the row's place in the record, since rows left out would otherwise shift the
            // point where the XOR halves meet.
            term_index.push_back(static_cast<int>(j));
            if (save_fb && e.feedback.size() < 30) e.feedback.push_back(row);
        }
        // A c record notes its pin when its term is not written: a register
        // of that pin without a clock term then takes " =" (":=" on an RA
        // device).
        if (r.out_type == 'c') e.last_c_pin = terms.empty() ? r.out_pin : -1;
        if (r.out_type == 'd' && r.out_pin == e.last_c_pin) op = e.ra ? ":=" : " =";
        // 10. The head, at the first written term.
        if (!terms.empty() && !hidden) {
            if (r.out_type == 'b') e.cmb_pin = vx ? 0 : r.out_pin;
            std::string text;
            bool mark_done = false;
            // A d or a record on the pin of the last b record is split in two: a first line ties
            // the pin to the next record's name, and the equation then goes under that name.
            if (has_type(r.out_type, "da") && r.out_pin == e.cmb_pin && has_next) {
                const out_rec& f = recs[i + 1];
                const std::string old = name;
                name = trimmed(slot(f.out_pin));
                if (f.fb_fuse == 1) text += "  " + old + "  =" + (f.polarity == 1 ? " /" : "  ") + name + "\n";
                else
                    text += (f.polarity == 1 ? "  " + old : " /" + old) + (f.byp_fuse ? " = /" : ":= /") + name + "\n";
                op = ":=";
                if (f.polarity == 1) {
                    text += " /";
                    mark_done = true;
                }
            }
            if (!mark_done) {
                const bool slash = (has_type(r.out_type, "daoXYSR") && r.polarity == 0) ||
                                   (r.out_type == 'c' && r.ck_fuse == 0 && r.k5 == 1);
                text += slash ? " /" : "  ";
            }
            std::string head_name = name;
            if (has_type(r.out_type, "crs") && r.out_ptr >= 0 && recs[static_cast<std::size_t>(r.out_ptr)].out_type == 'o') {
                // The first row shared with the group head identifies the output this clock, set
                // or reset belongs to, and the first such record on another pin lends its name.
                // Without one the record's own name stays.
                const int row0 = recs[static_cast<std::size_t>(r.out_ptr)].first_row;
                bool found = false;
                for (const out_rec& x : recs)
                    if (x.first_row == row0 && x.out_pin != r.out_pin) {
                        head_name = trimmed(slot(x.out_pin));
                        found = true;
                        break;
                    }
                if (!found) std::fputs("UNBURN BUG\n", stdout);
            }
            // With ck_fuse 1 the clock comes from a pin, so the product terms are not written;
            // step 12 writes a line naming the pin instead.
            if (!(r.out_type == 'c' && r.ck_fuse == 1)) {
                text += head_name + suffix + op;
                // 11. The terms, each after the one before with " +", or
                // ":+:" where the second half of an XOR begins.
                for (std::size_t k = 0; k < terms.size(); ++k) {
                    if (k > 0) {
                        // Row places count from 0. With xor_first 2 and written rows 0, 1 and 3, a
                        // + goes before row 1 and :+: before row 3, even though row 2 was left
                        // out.
                        const bool half = is_xor && term_index[k] >= r.xor_first && term_index[k - 1] < r.xor_first;
                        text += half ? "\n     :+:" : "\n     +";
                    }
                    // For a record with a latch pin, that pin's name takes the place of the last
                    // term.
                    if (k + 1 == terms.size() && r.latch_pin > 0) text += slot(r.latch_pin);
                    else text += terms[k];
                }
                ub_write(text + "\n\n");
            } else if (!text.empty() && text != "  " && text != " /") {
                ub_write(text);
            }
            e.prev_op = op;
            // 12. The end.
            msg_dot();
            if (r.out_type == 'c' && r.ck_fuse == 1) {
                bool latched = false;
                for (std::size_t k = 0; k < i; ++k)
                    if (recs[k].out_pin == r.out_pin && recs[k].out_type == 'a') latched = true;
                if (is_29() && latched) write_clock_line_inv(r, name);
                else write_clock_line(r, name);
            }
            if (device_is("26V12") && r.out_type == 'd' && r.fb_fuse == 1 && !save_fb) {
                // Pin 20 gives slot 35 and pin 22 gives slot 36.
                const int bus = r.out_pin + (r.out_pin > 20 ? 14 : 15);
                ub_write("  " + trimmed(slot(bus)) + " := {" + (r.polarity == 0 ? "/" : "") + name + "}\n\n");
            }
        }
        // 15. The clock line after the record.
        const bool any_out = kind_written('o') || kind_written('a') || kind_written('d');
        // Requires an output term already written for the signal, so that no clock line appears
        // without an equation. A c record is excluded because it is dealt with above.
        if (r.ck_fuse != -1 && any_out && r.out_type != 'c' && !(r.byp_fuse && r.fb_fuse)) {
            if (r.out_type == 'o' && has_next) {
                const out_rec& f = recs[i + 1];
                const bool same = f.first_row == r.first_row;
                if (!is_29()) write_head_clock_line(same ? f : r, same ? trimmed(slot(f.out_pin)) : name);
                else if (r.out_type == 'a') write_clock_line_inv(r, name);
                else write_clock_line(r, name);
            } else if (is_29() && r.out_type == 'a') {
                write_clock_line_inv(r, name);
            } else {
                write_clock_line(r, name);
            }
        } else if (is_29() && has_next && recs[i + 1].out_type == 'd' && recs[i + 1].first_row == r.first_row && hidden) {
            // The hidden record marked no output kind that would bring a clock line, so the line
            // goes to the d record sharing its rows.
            write_clock_line(recs[i + 1], trimmed(slot(recs[i + 1].out_pin)));
        }
        // 16. The output-enable line of an output with an external pin.
        if (r.ext_flag && !terms.empty() && has_type(r.out_type, "oda") && (r.k3 == 0 || r.k9)) {
            // k3 and k9 together mean always enabled, and k9 alone means the OE signal drives the
            // enable; with both clear no line is written.
            if (r.k3 && r.k9) ub_write("  " + name + ".TRST = VCC\n\n");
            else if (r.k9) ub_write("  " + name + ".TRST = /OE\n\n");
        }
        // 17. 32VX10: the bus line's name.
        if (vx && r.out_type == 'd' && !terms.empty()) e.bus_name = slot(r.out_pin);
        // 18. A following record of the same first row is handled here.
        if (has_next && recs[i + 1].first_row == r.first_row) {
            out_rec& f = recs[i + 1];
            // Dropping the saved rows here prevents the feedback equation just below.
            if (is_29() && i + 2 < recs.size() && f.dpath_fuse) e.feedback.clear();
            if (save_fb && !e.feedback.empty()) {
                write_feedback_eqn(f);
                // 26V12: the record before it is taken as its group head.
                if (device_is("26V12") && r.out_pin < l.pins) write_group_clock_line(r, trimmed(slot(f.out_pin)));
            }
            if (f.dpath_fuse && has_type(f.out_type, "dao") && !device_is("29MA16"))
                write_head_clock_line(f, trimmed(slot(f.out_pin)));
            if (vx && !e.bus_name.empty()) ub_write("  " + trimmed(slot(f.out_pin)) + " := {" + trimmed(e.bus_name) + "}\n\n");
            if (hd && f.latch_pin > 0 && f.out_pin >= 0 && f.out_pin < static_cast<int>(l.pin_recs.size()) &&
                l.pin_recs[static_cast<std::size_t>(f.out_pin)].state == 2)
                ub_write(slot(f.out_pin) + "*= " + slot(f.latch_pin) + "\n\n");
            // Together with the loop's own step this passes over the second record, whose terms
            // would otherwise be written again.
            ++i;
        }
    }
    // No later record closes the last signal, so both closing steps are repeated here, again with
    // the RA rule first.
    if (e.ra) ra_clock_rule();
    if (!u8) write_default_trst(std::string(), -1);
}
