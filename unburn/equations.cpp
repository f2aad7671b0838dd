// The EQUATIONS segment: one equation per output record with product terms,
// read back from the map's product-term rows, and the lines the
// architecture fuses call for.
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

std::string slot(int pin) { return pin >= 0 && pin <= 100 ? N().slot[static_cast<std::size_t>(pin)] : std::string(); }

struct eq_state {
    std::vector<int> columns; // the column table less the left-out columns
    std::string prev_name;
    bool signal_has_oe = false;
    std::string written; // function kinds written for the current signal
    int term_sense = 0;
};

eq_state& E() {
    static eq_state s;
    return s;
}

bool kind_written(char k) { return E().written.find(k) != std::string::npos; }

// States of the used columns.
bool all_value(const std::vector<int>& row, int v) {
    const auto& cols = E().columns;
    for (std::size_t c = 0; c < row.size() && c < cols.size(); ++c)
        if (row[c] != v) return false;
    return true;
}

std::string literal(int column) {
    const int value = E().columns[static_cast<std::size_t>(column)];
    const int pin = value % 100;
    bool complemented = value > 100;
    if (E().term_sense) complemented = !complemented;
    if (complemented) return " /" + trimmed(slot(pin));
    return slot(pin);
}

std::string pterm(const std::vector<int>& row) {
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
        text += literal(static_cast<int>(c));
        ++on_line;
        ++n;
    }
    return text.empty() ? (sense ? " VCC" : " GND") : text;
}

void close_signal(const std::string& next_name, int next_index) {
    eq_state& e = E();
    if (!e.prev_name.empty() && !kind_written('t') && e.signal_has_oe) {
        bool any = false;
        for (char k : std::string("soadXYSRr"))
            if (kind_written(k)) any = true;
        if (kind_written('c') && (device_is("610") || device_is("630"))) any = false;
        if (any) ub_write(e.prev_name + ".TRST = GND\n");
    }
    e.written.clear();
    e.signal_has_oe = false;
    const auto& r = L().recs;
    if (next_index >= 0) {
        const int pin = r[static_cast<std::size_t>(next_index)].out_pin;
        for (std::size_t k = static_cast<std::size_t>(next_index); k < r.size() && r[k].out_pin == pin; ++k)
            if (r[k].out_type == 't') e.signal_has_oe = true;
    }
    e.prev_name = next_name;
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

std::string clock_pin_name(int selection) {
    const pdf_array* a = ub_device().arr;
    std::vector<int> clocks;
    for (const pdf_num* n = a ? a->clock_pins : nullptr; n; n = n->next) clocks.push_back(n->value);
    if (selection == 1 && !clocks.empty()) return trimmed(slot(clocks[0]));
    if (selection == 0 && clocks.size() > 1) return trimmed(slot(clocks[1]));
    return std::string();
}

void write_clock_line(const out_rec& r, const std::string& name, bool inverted) {
    const bool mark = inverted ? !r.k5 : r.k5;
    ub_write(std::string(mark ? " /" : "  ") + name + ".CLKF = " + clock_pin_name(r.ck_fuse) + "\n\n");
    E().written += 'c';
}

} // namespace

void write_equations() {
    eq_state& e = E();
    e = eq_state{};
    ub_write("EQUATIONS\n\n");
    const ub_layout_state& l = L();
    // The column table without the columns the map leaves out.
    std::vector<int> left;
    for (const pdf_num* n = ub_device().dev->list_28; n; n = n->next) left.push_back(n->value);
    for (int c = 0; c < static_cast<int>(N().column.size()); ++c)
        if (std::find(left.begin(), left.end(), c) == left.end()) e.columns.push_back(N().column[static_cast<std::size_t>(c)]);
    e.columns.resize(static_cast<std::size_t>(std::max(0, l.used_cols)), 0);
    auto& recs = ub_layout().recs;
    const int variant = ub_device().variant;
    std::vector<int> row;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        out_rec& r = recs[i];
        // Records that are passed over.
        if (r.out_type == 'o' && r.k13 && i + 1 < recs.size()) {
            recs[i + 1].k13 = r.k13;
            recs[i + 1].polarity = r.polarity;
            continue;
        }
        if (r.out_type == 't' && r.ext_flag && i + 1 < recs.size()) continue;
        const std::string name = trimmed(slot(r.out_pin));
        if (name != e.prev_name) close_signal(name, static_cast<int>(i));
        const bool is_xor = r.xor_first >= 1 && r.xor_second >= 1;
        const std::string suffix = suffix_of(r);
        std::string op = has_type(r.out_type, "dRSXY") ? ":=" : r.out_type == 'a' ? "*=" : " =";
        if (l.select_count > 0 && has_type(r.out_type, "dao"))
            op = (r.select_index >= 0 && r.select_index < static_cast<int>(l.select_bits.size()) &&
                  l.select_bits[static_cast<std::size_t>(r.select_index)])
                     ? " ="
                     : ":=";
        if (variant == 2) r.k3 = 1;
        const bool hidden = has_type(r.out_type, "dao") && r.k3 && ((variant == 0 && !r.k9) || (variant > 0 && r.k9));
        e.term_sense = (r.out_type == 't' && r.k4) ? 1 : 0;
        std::vector<std::string> terms;
        const int count = std::max<int>(0, r.term_count);
        for (int j = 0; j < count; ++j) {
            read_row(r.first_row - 1 + j, row);
            const bool zero = all_value(row, 0);
            bool write = !zero || r.out_type == 'b';
            if (r.out_type == 't' && r.k3 && !r.k4) write = false;
            if (!write) continue;
            terms.push_back(pterm(row));
            if (is_xor && j == r.xor_first && terms.size() > 1) terms.back() = "\n           :+:" + terms.back();
        }
        if (terms.empty() || hidden) {
            if (!hidden) continue;
            for (std::size_t k = 0; k < terms.size(); ++k) e.written += r.out_type;
            continue;
        }
        e.written += r.out_type;
        std::string mark = "  ";
        if (has_type(r.out_type, "daoXYSR") && r.polarity == 0) mark = " /";
        if (r.out_type == 'c' && r.ck_fuse == 0 && r.k5 == 1) mark = " /";
        if (r.out_type == 'c' && r.ck_fuse == 1) {
            msg_dot();
            write_clock_line(r, name, false);
            continue;
        }
        std::string text = mark + name + suffix + op;
        for (std::size_t k = 0; k < terms.size(); ++k) {
            if (k > 0) text += terms[k].rfind("\n", 0) == 0 ? "" : "\n     +";
            text += terms[k];
        }
        if (r.latch_pin > 0) text += "\n     +" + slot(r.latch_pin);
        ub_write(text + "\n\n");
        msg_dot();
        // The clock line after the record.
        if (r.ck_fuse != -1 && r.out_type != 'c' && !(r.byp_fuse && r.fb_fuse) &&
            (kind_written('o') || kind_written('a') || kind_written('d')))
            write_clock_line(r, name, false);
        // The output-enable line of an output with an external pin.
        if (r.ext_flag && has_type(r.out_type, "oda") && (r.k3 == 0 || r.k9)) {
            if (r.k3 && r.k9) ub_write("  " + name + ".TRST = VCC\n\n");
            else if (r.k9) ub_write("  " + name + ".TRST = /OE\n\n");
        }
    }
    close_signal(std::string(), -1);
}
