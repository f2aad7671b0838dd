// The design source: header, CHIP line, declarations, SIGNATURE and
// COLLECTOR lines, and the EQUATIONS segment.
#include <algorithm>
#include <cstring>

#include "common/msg.h"
#include "unburn/unburn.h"

namespace {

// Writes the disassembled design as text: header, pin and node declarations, signature and
// collector lines, then the equations. write_design runs the steps in a fixed order, since they
// pass results on through shared state. The header step empties the name tables, the linking and
// register steps adjust output and pin records, the declarations fill in the names, and
// seek_first_l loads the fuse array that read_row copies from. The device tables are in use until
// the last step frees them.
ub_layout_state& L() { return ub_layout(); }
ub_names_state& N() { return ub_names(); }
pdf_device* dev() { return ub_device().dev; }

bool has_type(char t, const char* types) { return std::strchr(types, t) != nullptr; }

std::vector<int> nums(const pdf_num* n) {
    std::vector<int> v;
    for (; n; n = n->next) v.push_back(n->value);
    return v;
}

std::string trimmed(const std::string& s) {
    std::string t;
    for (char c : s)
        if (c != ' ' && c != '\t') t += c;
    return t;
}

std::string number_text(int n) { return std::to_string(n); }

// The fuse states of the product-term array, read again from the map's L
// fields; fuses no L field gives take the default state.
std::vector<signed char>& array_fuses() {
    static std::vector<signed char> a;
    return a;
}

} // namespace

ub_names_state& ub_names() {
    static ub_names_state s;
    return s;
}

std::FILE* ub_out() { return ub_run().pl2_out.get(); }

// Does nothing while no output file is open, so callers need not test for one.
void ub_write(const std::string& text) {
    if (std::FILE* f = ub_out()) std::fwrite(text.data(), 1, text.size(), f);
}

void seek_first_l() {
    const ub_layout_state& l = L();
    jed_input& in = ub_run().in;
    auto& a = array_fuses();
    a.assign(static_cast<std::size_t>(std::max(0, l.first_arch)), static_cast<signed char>(ub_reader().default_state));
    jed_rewind(in);
    seek_stx(in);
    pass_field(in);
    // Fields are passed over as the reader passes them; only L fields give fuses.
    while (in.cur != jed_etx && in.cur != jed_eof) {
        jed_next(in);
        while (is_blank(in.cur)) jed_next(in);
        if (in.cur == 'L') {
            jed_next(in);
            std::int64_t addr = 0;
            if (read_decimal(in, addr)) {
                while (in.cur != '*' && in.cur != jed_etx && in.cur != jed_eof) {
                    if (in.cur == '0' || in.cur == '1') {
                        // The address moves on for bits outside the array as well, which are read
                        // but not kept. A field with address 44 and digits 0101 sets fuses 44 to
                        // 47 to 0, 1, 0, 1; other characters among the digits are passed over.
                        if (addr >= 0 && addr < static_cast<std::int64_t>(a.size()))
                            a[static_cast<std::size_t>(addr)] = static_cast<signed char>(in.cur - '0');
                        ++addr;
                    }
                    jed_next(in);
                }
            }
        }
        pass_field(in);
    }
}

// Row `index` (from 0) of the array, with the device's column swaps.
void read_row(int index, std::vector<int>& row) {
    const ub_layout_state& l = L();
    const ub_names_state& n = N();
    const int cols = l.used_cols;
    row.assign(static_cast<std::size_t>(cols), ub_reader().default_state);
    const auto& a = array_fuses();
    for (int c = 0; c < cols; ++c) {
        // The array is stored row after row: with 44 columns, row 2 column 5 is fuse 93. Places
        // past its end keep the default state set above.
        const std::int64_t at = static_cast<std::int64_t>(index) * cols + c;
        if (index >= 0 && at < static_cast<std::int64_t>(a.size())) row[static_cast<std::size_t>(c)] = a[static_cast<std::size_t>(at)];
    }
    if (dev() && dev()->option_word_14)
        for (int c = 0; c + 1 < cols; c += 2) std::swap(row[static_cast<std::size_t>(c)], row[static_cast<std::size_t>(c + 1)]);
    auto marked = [&](int cell) { return std::find(n.marked.begin(), n.marked.end(), cell) != n.marked.end(); };
    // These swaps work on the same pairs as the one above, so a marked cell on a device with that
    // option gets its pair back in stored order. Column 3 belongs to cell 1 and column 39 to cell
    // 10, from (39 + 1) / 4.
    if (device_is("22V10") || device_is("18U8")) {
        for (int c = 3; c <= 39 && c < cols; c += 4)
            if (marked((c + 1) / 4)) std::swap(row[static_cast<std::size_t>(c)], row[static_cast<std::size_t>(c - 1)]);
    } else if (device_is("10H20EG8") || device_is("10H20EV8") || device_is("10H20GR8")) {
        static const int col[] = {1, 3, 19, 21, 23, 35, 37, 39};
        static const int cell[] = {5, 7, 8, 3, 1, 2, 4, 6};
        for (int k = 0; k < 8; ++k)
            if (col[k] < cols && marked(cell[k])) std::swap(row[static_cast<std::size_t>(col[k])], row[static_cast<std::size_t>(col[k] - 1)]);
    }
}

void read_pterm_row(std::vector<int>& row) {
    static int next = 0;
    read_row(next++, row);
}

namespace {

// Gives a record the index of a head record with the same output pin or first row, which
// storage_suffix follows later. The head is record 0 until, on the 29M16 and 29MA16, a record of
// type o, d or a that does not match takes its place.
void link_same_pin() {
    auto& r = L().recs;
    if (r.empty()) return;
    int head = 0;
    const bool m29 = device_is("29M16") || device_is("29MA16");
    for (std::size_t i = 1; i < r.size(); ++i) {
        const out_rec& h = r[static_cast<std::size_t>(head)];
        if (r[i].out_pin == h.out_pin || r[i].first_row == h.first_row) r[i].out_ptr = head;
        else if (m29 && has_type(r[i].out_type, "oda")) head = static_cast<int>(i);
    }
}

void write_header() {
    ub_run_state& run = ub_run();
    ub_write("TITLE FILE " + run.input + " DIS-ASSEMBLED\n");
    ub_write("PATTERN 001\nREVISION 001\nAUTHOR OSKAVEN\nCOMPANY DVQ, VELDMOOR\nDATE 01-01-80\n\n");
    ub_write("CHIP DIS_ASM KVL" + ub_device().kept_name + "\n\n");
    // Resets the name tables before the declarations fill them: a blank kind marks a number not
    // yet claimed, which both the pin count and the NC names rely on.
    ub_names_state& n = N();
    n.slot.fill("     ");
    n.kind.fill(' ');
    n.column.fill(0);
}

// For a pin without an o record the pin's state decides: 1 gives REG, 2 with a latch address gives
// LAT. Otherwise the word comes from the head record that out_ptr names, so the linking must have
// run. The call can also change the records.
std::string storage_suffix(int slot) {
    const ub_layout_state& l = L();
    auto& recs = ub_layout().recs;
    int o = -1;
    for (std::size_t i = 0; i < recs.size(); ++i)
        if (recs[i].out_pin == slot && recs[i].out_type == 'o') {
            o = static_cast<int>(i);
            break;
        }
    if (o < 0) {
        if (slot >= 0 && slot < static_cast<int>(l.pin_recs.size())) {
            const pin_rec& p = l.pin_recs[static_cast<std::size_t>(slot)];
            if (p.state == 1) return " REG";
            if (p.state == 2 && p.latch_addr) {
                if (device_is("16V8HD") && slot == 4) {
                    warn_if(true, 380);
                    return std::string();
                }
                return " LAT";
            }
        }
        return std::string();
    }
    out_rec& r = recs[static_cast<std::size_t>(o)];
    if (r.dpath_fuse && r.out_ptr >= 0) {
        const int head_pin = recs[static_cast<std::size_t>(r.out_ptr)].out_pin;
        for (out_rec& x : recs)
            if (x.out_pin == head_pin && has_type(x.out_type, "aod")) {
                const std::string s = x.latch_fuse ? " REG" : " LAT";
                // The two records complete each other: the head gets the path fuse, this one the
                // latch fuse. If the latch fuse is set, the type turns from o to d, and a second
                // call for the pin would pass this record over.
                x.dpath_fuse = r.dpath_fuse;
                r.latch_fuse = x.latch_fuse;
                if (r.latch_fuse) r.out_type = 'd';
                return s;
            }
    }
    return std::string();
}

// Later steps overwrite the kind set by earlier ones: supply pins, then inputs, then cells, then
// the control lists. A pin that is both an input and a clock thus ends as C and is named CLK, not
// I.
void write_declarations() {
    ub_names_state& n = N();
    ub_layout_state& l = L();
    const pdf_device* v = dev();
    const pdf_array* arr = ub_device().arr;
    for (int p : nums(v->gnd_pins))
        if (p >= 0 && p <= 100) n.kind[static_cast<std::size_t>(p)] = 'G';
    for (int p : nums(v->vcc_pins))
        if (p >= 0 && p <= 100) n.kind[static_cast<std::size_t>(p)] = 'V';
    std::vector<std::pair<int, int>> inputs;
    for (const pdf_pin* p = v->input_pins; p; p = p->next) inputs.push_back({p->pin, p->column});
    for (std::size_t i = 0; i < l.recs.size(); ++i) {
        if (l.recs[i].fb_fuse == 0) {
            const int pin = l.recs[i].out_pin;
            auto it = std::find_if(inputs.begin(), inputs.end(), [&](auto& e) { return e.first == pin; });
            if (it != inputs.end()) inputs.erase(it);
            ++i;
        }
    }
    for (auto [pin, col] : inputs) {
        if (col <= 0 || pin < 0 || pin > 100) continue;
        n.kind[static_cast<std::size_t>(pin)] = 'I';
        // An input takes two columns: pin 2 at column 5 sets column[4] to 2 and column[5] to 102,
        // the added 100 telling the second from the first.
        if (col - 1 < static_cast<int>(n.column.size())) n.column[static_cast<std::size_t>(col - 1)] = pin;
        if (col < static_cast<int>(n.column.size())) n.column[static_cast<std::size_t>(col)] = pin + 100;
    }
    for (const pdf_cell* c = v->cells; c; c = c->next) {
        if (c->cell_number < 0 || c->cell_number > 100) continue;
        char k = c->storage_kind == 1 ? 'D' : c->storage_kind == 2 ? 'A' : 'O';
        if (c->flag12_value > 0) k = 'A';
        n.kind[static_cast<std::size_t>(c->cell_number)] = k;
    }
    const pdf_num* lists[5] = {arr ? arr->oe_pins : nullptr, arr ? arr->clock_pins : nullptr, arr ? arr->set_pins : nullptr,
                               arr ? arr->reset_pins : nullptr, arr ? arr->preload_pins : nullptr};
    static const char kinds[5] = {'T', 'C', 'S', 'R', 'P'};
    static const char* prefixes[5] = {"OE", "CLK", "SET", "RST", "PL"};
    int counts[5] = {};
    for (int k = 0; k < 5; ++k)
        for (int p : nums(lists[k]))
            if (p >= 0 && p <= 100) {
                n.kind[static_cast<std::size_t>(p)] = kinds[k];
                ++counts[k];
            }
    int count = l.pins;
    // Finds the first unclaimed number, so that nodes following the pins without a gap are
    // declared too. With 24 pins and kinds set up to 30, s stops at 31 and the count is 30; a gap
    // at pin 12 leaves it at 24.
    int s = 1;
    while (s < 100 && n.kind[static_cast<std::size_t>(s)] != ' ') ++s;
    const int last = n.kind[static_cast<std::size_t>(s)] != ' ' ? 100 : s - 1;
    if (last > count) count = last;
    count = std::min(count, 100);
    n.declared = count;
    int running[5] = {};
    for (int k = 0; k < 5; ++k) {
        // The names run in the order the lists are held.
        for (int p : nums(lists[k])) {
            // A pin in two lists carries the kind of the later one and is skipped under the
            // earlier, so it gets one name.
            if (p < 0 || p > 100 || n.kind[static_cast<std::size_t>(p)] != kinds[k]) continue;
            std::string name = prefixes[k];
            // A lone control pin has the bare prefix, such as CLK; two are numbered CLK1 and CLK2.
            if (counts[k] > 1) name += number_text(++running[k]);
            n.slot[static_cast<std::size_t>(p)] = name;
        }
    }
    for (int p = 1; p <= count; ++p) {
        std::string name;
        switch (n.kind[static_cast<std::size_t>(p)]) {
        case 'I': name = "I" + number_text(p); break;
        case 'O': name = "O" + number_text(p); break;
        case 'D': name = "R" + number_text(p); break;
        case 'A': name = "L" + number_text(p); break;
        case 'G': name = "GND"; break;
        case 'V': name = "VCC"; break;
        case ' ': name = "NC" + number_text(p); break;
        default: continue; // the control pins are named above
        }
        n.slot[static_cast<std::size_t>(p)] = std::string(name.size() < 5 ? 5 - name.size() : 0, ' ') + name;
    }
    for (int p = 1; p <= count; ++p) {
        std::string& sl = n.slot[static_cast<std::size_t>(p)];
        if (sl.size() < 5) sl = std::string(5 - sl.size(), ' ') + sl;
    }
    for (int p = 1; p <= count; ++p) {
        // Numbers past the pins are nodes counted from 1: with 24 pins, 25 is NODE 1.
        std::string line = p <= l.pins ? "PIN " + number_text(p) + " " : "NODE " + number_text(p - l.pins) + " ";
        line += trimmed(n.slot[static_cast<std::size_t>(p)]);
        line += storage_suffix(p);
        ub_write(line + "\n");
    }
    ub_write("\n");
    if (ub_device().variant > 0) {
        std::string sig = l.signature_text;
        // The digits are written in the reverse of the order signature_text holds them: 12AB comes
        // out as BA21.
        std::reverse(sig.begin(), sig.end());
        ub_write("SIGNATURE = #h" + sig + "\n\n");
    }
    if (v->stmt_1550_count > 0) ub_write("COLLECTOR = #b" + l.collector_text + "\n\n");
}

} // namespace

void write_design() {
    ub_names_state& n = N();
    write_header();
    // These are the devices for which read_row swaps columns by cell, so the marks must be in
    // place before a row is read. Other devices get an empty list, which leaves no marks from an
    // earlier run.
    n.swap_columns = device_is("22V10") || device_is("18U8") || device_is("10H20EG8") || device_is("10H20EV8") ||
                     device_is("10H20GR8");
    if (n.swap_columns) mark_bypass_cols();
    else n.marked.clear();
    link_same_pin();
    // A pin whose output is registered declares itself REG.
    for (const out_rec& r : L().recs)
        if (r.out_type == 'd' && r.out_pin >= 0 && r.out_pin < static_cast<int>(L().pin_recs.size()) &&
            L().pin_recs[static_cast<std::size_t>(r.out_pin)].state == 0)
            L().pin_recs[static_cast<std::size_t>(r.out_pin)].state = 1;
    write_declarations();
    // Until this has run the fuse array is empty and read_row gives default states, so it comes
    // before the equations.
    seek_first_l();
    write_equations();
    msg_newline();
    ub_free_device();
}
