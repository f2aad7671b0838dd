// The design source of a VEXA device: header, pin and node declarations
// and the EQUATIONS segment. Product-term rows are taken from the map by
// address: an output's term j is the row at (start row - block's first
// row + j) rows from the block's first fuse, whatever the L fields' lengths
// (fuses no L field gives are at the F default).
#include <array>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/msg.h"
#include "common/text.h"
#include "unburn/jedrewrite.h"
#include "unburnx/decode.h"
#include "unburnx/unburnx.h"

namespace {

using row_t = std::array<std::uint8_t, cpld_row_limit>;

// Shared by the writers below: write_header clears the names, write_declarations fills them,
// write_equations sets the cursor and write_record moves it on.
struct writer_state {
    std::array<std::string, cpld_signal_limit> generated; // generated names by signal number
    row_t row_b{};
    long cursor = 0; // the address up to which rows have been read
};

writer_state& W() {
    static writer_state s;
    return s;
}

} // namespace

// Text is dropped without a message when no output file is open.
void ux_write(const std::string& text) {
    if (std::FILE* f = ux_run().pl2_out.get()) std::fputs(text.c_str(), f);
}

// Empty for a number out of range, and until write_declarations has given the signal a name.
const std::string& ux_generated_name(int n) {
    static const std::string none;
    return n >= 0 && n < cpld_signal_limit ? W().generated[static_cast<std::size_t>(n)] : none;
}

namespace {

void put(const std::string& text) {
    if (std::FILE* f = ux_run().pl2_out.get()) std::fputs(text.c_str(), f);
}

// The format must take one long; a result over 63 characters is cut.
std::string fmt(const char* format, long v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Padding is done by hand, so the text may have any length: "%-6s" turns CK into CK and four
// blanks, while a name longer than the field is kept whole.
std::string fmt_s(const char* format, const std::string& s) {
    std::string out;
    const char* p = format;
    // One "%s" or "%-Ns" in the format.
    while (*p && *p != '%') out += *p++;
    if (*p == '%') {
        ++p;
        bool left = false;
        if (*p == '-') {
            left = true;
            ++p;
        }
        std::size_t width = 0;
        while (*p >= '0' && *p <= '9') width = width * 10 + static_cast<std::size_t>(*p++ - '0');
        if (*p == 's') ++p;
        std::string v = s;
        if (v.size() < width) {
            if (left) v.append(width - v.size(), ' ');
            else v.insert(0, width - v.size(), ' ');
        }
        out += v;
    }
    out += p;
    return out;
}

const cpld_device_rec& dev() { return *ux_reader().device; }
std::vector<out_rec>& outs() { return decoder().lis_out_eqn; }

// The blank for a number out of range equals none of the class letters, so tests on it simply
// fail.
char cls(int n) { return n >= 0 && n < cpld_signal_limit ? decoder().signal_class[static_cast<std::size_t>(n)] : ' '; }
void set_cls(int n, char c) {
    if (n >= 0 && n < cpld_signal_limit) decoder().signal_class[static_cast<std::size_t>(n)] = c;
}
bool is_ado(char c) { return c == 'A' || c == 'D' || c == 'O'; }

// The pointer goes into the list's own storage and is good until the list changes.
const signal_name_rec* list_rec(int n) {
    for (const signal_name_rec& r : ux_signal_names())
        if (r.number == n) return &r;
    return nullptr;
}

const std::string& generated(int n) {
    static const std::string none;
    return n >= 0 && n < cpld_signal_limit ? W().generated[static_cast<std::size_t>(n)] : none;
}

// A signal's name: the signal-name list's, else the generated one.
std::string name_of(int n) {
    if (const signal_name_rec* r = list_rec(n)) return r->name;
    return generated(n);
}

// Keeps the part before the first blank, which strips the padding of generated names and of the
// ".T " suffix.
std::string cut(const std::string& s) {
    const std::size_t b = s.find(' ');
    return b == std::string::npos ? s : s.substr(0, b);
}

bool bit(std::uint8_t flags, int b) { return (flags >> b) & 1; }
bool bit5(const out_rec& r) { return bit(r.sp_fuse1_flag, 5) || bit(r.sp_fuse2_flag, 5); }

// Where an output's terms are steered, from bit 4 of both flags: 1 keeps them, 2 gives them to the
// previous record, 3 to the next, 4 to the one two back. write_declarations acts on this.
int st(const out_rec& r) {
    const bool a = bit(r.sp_fuse1_flag, 4), b = bit(r.sp_fuse2_flag, 4);
    if (a && !b) return 1;
    if (a && b) return 2;
    if (b) return 3;
    return 4;
}

bool is_215() { return ux_run().device == "VEXA215"; }

const cpld_pterm_block* block_of(std::uint8_t id) {
    for (const cpld_pterm_block* b = dev().blocks; b; b = b->next)
        if (b->id == id) return b;
    return nullptr;
}

const cpld_plb_rec* plb_of(std::uint8_t id) {
    for (const cpld_plb_rec* p = dev().plbs; p; p = p->next)
        if (p->id == id) return p;
    return nullptr;
}

// For a block at fuse 400 with four rows of 40 ahead of the normal ones this is 4 * 40 + 400 =
// 560.
long first_normal_address(const cpld_pterm_block& b) {
    return static_cast<long>(b.first_normal_row - b.first_row) * dev().row_length + static_cast<std::uint16_t>(b.first_fuse);
}

// The row of row-length fuses from an address; fuses outside the map are
// at the F default.
row_t row_at(long address) {
    const ux_reader_state& s = ux_reader();
    row_t row{};
    for (int i = 0; i < dev().row_length; ++i) {
        const long a = address + i;
        row[static_cast<std::size_t>(i)] = a >= 0 && a < static_cast<long>(s.fuses.size())
                                               ? s.fuses[static_cast<std::size_t>(a)]
                                               : static_cast<std::uint8_t>(s.default_state);
    }
    return row;
}

// Columns from row_length on stay 0 in the buffer, so comparing the whole array would fail for a
// row of ones.
bool all_of(const row_t& row, std::uint8_t v) {
    for (int i = 0; i < dev().row_length; ++i)
        if (row[static_cast<std::size_t>(i)] != v) return false;
    return true;
}

// ---- terms ----

void write_literal(std::uint8_t block_id, int column) {
    // 227 gives 227 % 215 = 12, inverted. For signals from 1 up the smallest inverted value is
    // 216, hence the bound below.
    const cpld_plb_rec* p = plb_of(block_id);
    const int v = p ? p->signals[column] : 0;
    const int s = v % cpld_signal_limit;
    const bool true_form = v < 216;
    if (const signal_name_rec* r = list_rec(s)) {
        // A listed name may begin with '/'; inverting it then takes the slash off instead of
        // adding a second.
        if (true_form) put("  " + r->name);
        else if (!r->name.empty() && r->name[0] == '/') put("  " + r->name.substr(1));
        else put(" /" + r->name);
        return;
    }
    const std::string& g = generated(s);
    if (g.empty()) put(fmt(true_form ? " %%<E#%ld>%%" : " %%</E#%ld>%%", s));
    else put((true_form ? "  " : " /") + g);
}

// Works on row_a, which the caller must have loaded. A '0' fuse connects its input: a row with
// nothing connected is constantly true, and one with everything connected joins signals with their
// inverses and is false.
void write_pterm(std::uint8_t block_id, bool vcc, int indent) {
    const row_t& a = decoder().row_a;
    if (all_of(a, 1)) {
        put(" VCC");
        return;
    }
    if (all_of(a, 0)) {
        put(vcc ? " VCC" : " GND");
        return;
    }
    int literals = 0;
    for (int c = 0; c < dev().row_length; ++c) {
        if (a[static_cast<std::size_t>(c)] != 0) continue;
        if (literals > 0) {
            put("*");
            // A line takes eight literals; the next one starts a column past the head's indent.
            if (literals % 8 == 0) put("\n" + std::string(static_cast<std::size_t>(indent + 1), ' '));
        }
        write_literal(block_id, c);
        ++literals;
    }
}

// Writes one control line from the special row with the term's number: 4 and 5 are the enable
// terms, 6 set, 7 reset, 8 clock. row_a is overwritten, so the output's last term must be printed
// before this is called.
void write_control_eqn(const std::string& name, int type, const out_rec& r, int indent) {
    const std::string n = cut(name);
    std::string head;
    std::uint16_t number = 0;
    switch (type) {
    case 4: head = n + ".TRST = "; number = r.trst_pterm1; break;
    case 5: head = n + ".TRST = "; number = r.trst_pterm2; break;
    case 6: head = n + ".SETF = "; number = r.preset_pterm1; break;
    case 7: head = n + ".RSTF = "; number = r.reset_pterm1; break;
    default: {
        bool inverted = bit(r.sp_fuse1_flag, 3);
        // A latch on the VEXA215 reads bit 3 the other way round, as write_clock_215 does for the
        // clock pin.
        if (is_215() && r.out_type == 3) inverted = !inverted;
        head = (inverted ? "/" : "") + n + ".CLKF = ";
        number = r.clock_pterm1;
        break;
    }
    }
    const spterm_row* row = nullptr;
    for (const spterm_row& s : decoder().lis_spterm_eqn)
        if (static_cast<std::uint16_t>(s.pterm_num) == number) {
            row = &s;
            break;
        }
    fatal_if(!row, 1403);
    decoder().row_a = row->fuses;
    // A constant 0 is worth a line for an enable or a clock; a set or reset that cannot fire gets
    // none.
    if (all_of(decoder().row_a, 0)) {
        if (type == 4 || type == 5 || type == 8) put(head + "GND\n");
        return;
    }
    // A constant 1 is the reverse: an enable that is on all the time needs no line.
    if (all_of(decoder().row_a, 1)) {
        if (type >= 6) put(head + "VCC\n");
        return;
    }
    put(head + " ");
    write_pterm(r.block_id, false, indent);
    put("\n");
}

// Entries count from 0 in the order of the clock pin list; past its end the name is empty.
std::string clock_pin_name(int entry) {
    int i = 0;
    for (const cpld_byte_node* n = dev().clock_pins; n; n = n->next, ++i)
        if (i == entry) return name_of(n->value);
    return std::string();
}

int clock_pin(int entry) {
    int i = 0;
    for (const cpld_byte_node* n = dev().clock_pins; n; n = n->next, ++i)
        if (i == entry) return n->value;
    return -1;
}

void write_clock_name(int pin, bool keep) {
    std::string text;
    if (const signal_name_rec* r = list_rec(pin)) {
        if (keep) text = r->name;
        else if (!r->name.empty() && r->name[0] == '/') text = r->name.substr(1);
        else text = "/" + r->name;
    } else {
        text = keep ? generated(pin) : "/" + generated(pin);
    }
    put(text + "\n");
}

void set_partner_type(out_rec&) {
    // A partner's type is what its own type fuses decode.
}

// The control lines of a written output, under its head name (no '/').
void write_clock_and_sets(const std::string& name, const out_rec& r, int indent) {
    if (r.out_type != 2 && r.out_type != 3) return;
    // Bit 3 of the two flags forms a clock pin number with the first flag as the low bit: clear
    // and set give entry 2, the third clock pin.
    const int entry = bit(r.sp_fuse1_flag, 3) + 2 * bit(r.sp_fuse2_flag, 3);
    put((r.out_type == 3 ? "/" : "") + name + ".CLKF =  " + clock_pin_name(entry) + "\n");
    write_control_eqn(name, 6, r, indent);
    write_control_eqn(name, 7, r, indent);
}

// A type-4 pin of the VEXA215 just follows its node, so the right side is the node's name and no
// rows are read.
void write_type4_eqn_215(const out_rec& r) {
    const char pc = cls(r.pin_num);
    if (pc == '-' || !is_ado(pc)) return;
    const std::string name = cut(name_of(r.pin_num));
    if (name.empty()) return;
    const char* op = r.out_type == 2 ? ":=" : r.out_type == 3 ? "*=" : " =";
    put(fmt_s("%-6s", name) + fmt_s("%2s", op) + "  " + cut(name_of(r.node_num)) + "\n");
    const bool b3 = bit(r.sp_fuse1_flag, 3), latched = r.out_type == 3;
    // Inverted when exactly one of the two holds: bit 3 is set, or the output is latched.
    const bool slash = (b3 && !latched) || (!b3 && latched);
    put(name + ".CLKF = " + (slash ? "/" : "") + clock_pin_name(bit(r.sp_fuse2_flag, 3) ? 1 : 0) + "\n");
}

// The clock line of a VEXA215 output: its clock term, or the first clock
// pin, inverted for a registered output with bit 3 or a latched one without.
void write_clock_215(const std::string& name, const out_rec& r, int indent) {
    if (bit(r.sp_fuse2_flag, 3)) {
        write_control_eqn(name, 8, r, indent);
        return;
    }
    const bool b3 = bit(r.sp_fuse1_flag, 3);
    const bool invert = (b3 && r.out_type == 2) || (!b3 && r.out_type == 3);
    put(name + ".CLKF =  ");
    write_clock_name(clock_pin(0), !invert);
}

// One output's equations; `next` is the record it may borrow rows from.
struct pending_rows {
    std::vector<row_t> rows;
};

// Writes an output's equation, its control lines and, if the node is used too, the node's
// equation. Terms are held back by one: a row waits in row_a and is printed when the next arrives,
// so '+' comes between terms and not after the last.
void write_record(out_rec& r, const out_rec* next, pending_rows& pending) {
    const bool v215 = is_215();
    const cpld_pterm_block* block = block_of(r.block_id);
    if (!block) return;
    const int length = dev().row_length;
    // Marks a type-4 record that reads rows out of turn: it neither checks nor moves the cursor,
    // and sets no rows aside for the next record.
    const bool y = !v215 && r.pin_type == 4 && !bit(r.sp_fuse1_flag, 6) && st(r) != 1;
    const bool suffixed = bit(r.sp_fuse1_flag, 0) && !bit(r.sp_fuse2_flag, 0) && r.out_type == 2;
    const std::string suffix = suffixed ? ".T " : "";
    const char* op = r.out_type == 2 ? ":=" : r.out_type == 3 ? "*=" : " =";
    // z decides whether control lines follow and whether a constant equation is written when no
    // real term is found.
    bool z = is_ado(cls(r.pin_num)) || is_ado(cls(r.node_num));
    if (!v215 && bit5(r)) z = true;
    const bool t4_plain = r.pin_type == 4 && !bit(r.sp_fuse1_flag, 6);

    int terms = r.max_pterms;
    long save_pos = 0;
    int save_count = 0;
    std::vector<row_t> saving;
    const bool had_pending = !pending.rows.empty();
    // After steering, the next output's rows can lie inside this one's range. They are set aside
    // and as many further rows read instead: start 100 with 16 terms and a next start of 108 with
    // 8 reads 24 rows, keeps 108 to 115 for the next record, and uses 100 to 107 and 116 to 123
    // here.
    if (next && next->start_pterm < r.start_pterm + r.max_pterms && !had_pending && !y &&
        (next->pin_type != 4 || bit(next->sp_fuse1_flag, 6))) {
        terms += next->max_pterms;
        save_pos = std::max<long>(static_cast<long>(next->start_pterm) - r.start_pterm, 0);
        save_count = next->max_pterms;
    }
    // Term numbers run across the device, so the block's first row comes off before the row
    // becomes an address.
    const long s_addr = static_cast<long>(r.start_pterm - block->first_row) * length + static_cast<std::uint16_t>(block->first_fuse);

    int written = 0;
    bool vcc = false;
    int indent = 6;
    std::string head_name;
    bool abandoned = false;
    for (int j = 0; j < terms; ++j) {
        row_t row;
        if (had_pending && j < static_cast<int>(pending.rows.size())) {
            row = pending.rows[static_cast<std::size_t>(j)];
        } else {
            const long at = s_addr + static_cast<long>(j) * length;
            // Rows are taken in ascending order, so a record that starts before the cursor stops
            // the run. The log is flushed first to put its lines ahead of this message.
            if (j == 0 && !y && W().cursor > s_addr) {
                std::fflush(log_stream());
                std::printf("*** pin_num = %d, node = %d \n", r.pin_num, r.node_num);
                std::fflush(stdout);
                throw immediate_stop{};
            }
            row = row_at(at);
            if (!y) W().cursor = std::max(W().cursor, at + length);
        }
        if (save_count > 0 && j >= save_pos && static_cast<int>(saving.size()) < save_count) {
            // The next record's row, kept for it: not a term of this one.
            saving.push_back(row);
            continue;
        }
        if (v215 && j % 8 < 4) continue; // the special rows of each eight
        // The row has been read by now, so the cursor is right for later records even though this
        // pin is unused.
        if (r.pin_type == 4 && cls(r.pin_num) == '-') continue;
        const bool zeros = all_of(row, 0), ones = all_of(row, 1);
        if (zeros || ones) {
            const bool t4_class_ok = !(r.pin_type == 4 && bit(r.sp_fuse1_flag, 6)) || is_ado(cls(r.pin_num));
            // Constant rows are skipped, but if nothing is written by the output's last own row,
            // one is let through, so that an output in use still gets an equation of VCC or GND.
            if (!(z && j >= r.max_pterms - 1 && written == 0 && t4_class_ok)) continue;
            if (ones) vcc = true;
        }
        if (written == 0) {
            // An output that does not reach its pin is written under its node's name, and z is
            // then set so that its control lines follow.
            const bool by_pin = v215 ? bit(r.sp_fuse1_flag, 5) : (bit5(r) || r.pin_type == 4);
            std::string name = cut(name_of(by_pin ? r.pin_num : r.node_num));
            if (!by_pin) z = true;
            if (name.empty()) {
                abandoned = true;
                break;
            }
            bool add_slash = false;
            // Bit 2 clear on an output that reaches its pin inverts the head; a name that already
            // has a slash loses it instead.
            if (!bit(r.sp_fuse1_flag, 2) && bit5(r)) {
                if (name[0] == '/') name = name.substr(1);
                else add_slash = true;
            }
            head_name = name;
            if (suffix.empty()) {
                // The slash takes a column from the padding, 1 + 5 = 6, so the operators still
                // line up; the suffixed form does the same with 1 + 8 = 9.
                put(add_slash ? fmt_s("/%-5s", name) : fmt_s("%-6s", name));
                indent = 6;
            } else {
                const std::string with = name + cut(suffix);
                put(add_slash ? fmt_s("/%-8s", with) : fmt_s("%-9s", with));
                indent = 9;
            }
            put(fmt_s("%2s", op));
            if (add_slash) head_name = "/" + name;
        } else if (!(v215 && bit(r.sp_fuse1_flag, 6))) {
            if (!t4_plain) {
                write_pterm(r.block_id, vcc, indent);
                vcc = false;
                put("\n" + std::string(static_cast<std::size_t>(indent + 1), ' ') + "+");
            }
        }
        decoder().row_a = row;
        ++written;
    }
    // Replaced even by an empty list, so that rows set aside for one output do not reach a later
    // one.
    pending.rows = saving;
    if (abandoned || written == 0) return;
    msg_dot();
    if (t4_plain) put("  " + cut(name_of(r.node_num)) + "\n");
    else {
        write_pterm(r.block_id, vcc, indent);
        put("\n");
    }
    std::string plain = head_name;
    if (!plain.empty() && plain[0] == '/') plain = plain.substr(1);
    if (z) {
        if (v215) {
            if (r.out_type == 2 || r.out_type == 3) {
                write_clock_215(plain, r, indent);
                write_control_eqn(plain, 6, r, indent);
                write_control_eqn(plain, 7, r, indent);
            }
            if (bit(r.sp_fuse1_flag, 5)) write_control_eqn(plain, 4, r, indent);
        } else {
            write_clock_and_sets(plain, r, indent);
            // Bit 5 of the second flag selects the second enable term, otherwise the first is
            // used.
            if (r.pin_type != 4 && bit(r.sp_fuse1_flag, 5)) write_control_eqn(plain, bit(r.sp_fuse2_flag, 5) ? 5 : 4, r, indent);
        }
        // The node is used inside the device as well, so it gets an equation of its own that
        // refers to the pin's in braces, with '/' where the head was inverted, and then its own
        // clock, set and reset lines.
        if (bit5(r) && cls(r.node_num) != '-' && r.pin_type != 4) {
            const std::string node = cut(name_of(r.node_num));
            const bool b2 = bit(r.sp_fuse1_flag, 2);
            const std::string p = b2 ? head_name : plain;
            if (!suffix.empty()) {
                const std::string sfx = cut(suffix);
                if (!b2) put(node + sfx + " " + fmt_s("%2s", op) + " {/" + p + sfx + "}\n");
                else put(node + sfx + " " + fmt_s("%2s", op) + " {" + p + sfx + "}\n");
            } else {
                if (!b2) put(node + " " + fmt_s("%2s", op) + " {/" + p + "}\n");
                else put(node + " " + fmt_s("%2s", op) + " {" + p + "}\n");
            }
            if (r.out_type == 2 || r.out_type == 3) {
                if (v215) {
                    write_clock_215(node, r, indent);
                    write_control_eqn(node, 6, r, indent);
                    write_control_eqn(node, 7, r, indent);
                } else {
                    write_clock_and_sets(node, r, indent);
                }
            }
        }
    }
    put("\n");
}

// The address of the first L field, for the start of the row stream.
long first_l_address() {
    // Reads from the top and leaves the input standing in the first L field, so a caller that
    // reads on must rewind. 0 means no L field, or one without a readable number.
    jed_input& in = ux_run().in;
    jed_rewind(in);
    seek_stx(in);
    pass_field(in);
    while (in.cur != jed_eof && in.cur != jed_etx) {
        jed_next(in);
        while (is_blank(in.cur)) jed_next(in);
        if (in.cur == 'L') {
            jed_next(in);
            std::int64_t v = 0;
            if (read_decimal(in, v)) return static_cast<long>(v);
            return 0;
        }
        pass_field(in);
    }
    return 0;
}

} // namespace

std::vector<signal_name_rec>& ux_signal_names() {
    static std::vector<signal_name_rec> names;
    return names;
}

void write_header() {
    ux_run_state& r = ux_run();
    put("TITLE    FILE " + r.input + " DIS-ASSEMBLED\n");
    put("PATTERN  001\nREVISION 001\nAUTHOR\nCOMPANY  DVQ, VELDMOOR\n");
    const std::time_t now = std::time(nullptr);
    char date[32] = "";
    if (const std::tm* t = std::localtime(&now)) std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", t);
    put(std::string("DATE     ") + date + "\n\n");
    put("CHIP     DIS_ASM     " + r.device + "\n\n");
    for (int n = 0; n < cpld_signal_limit; ++n) {
        // Replaces the classes left by decoding: a signal named in the list counts as used.
        // write_declarations adds the inputs in use to these, so the header has to come first.
        set_cls(n, list_rec(n) ? '+' : '-');
        W().generated[static_cast<std::size_t>(n)].clear();
    }
    // The output records hold copies of what they need. Architecture fuses cannot be decoded after
    // this, since their pin lookup goes through these entries.
    free_output_entries(ux_reader().device);
    jed_rewind(r.in);
}

void write_declarations() {
    // Marks the switch inputs in use with '+', which the class tests below depend on.
    map_plb_inputs();
    const cpld_device_rec& d = dev();
    for (const cpld_byte_node* n = d.gnd_pins; n; n = n->next) set_cls(n->value, 'G');
    for (const cpld_byte_node* n = d.vcc_pins; n; n = n->next) set_cls(n->value, 'V');
    for (const cpld_byte_node* n = d.input_pins; n; n = n->next)
        if (cls(n->value) == '+') set_cls(n->value, 'I');
    for (const cpld_byte_node* n = d.clock_pins; n; n = n->next) set_cls(n->value, 'C');

    // Product-term steering.
    std::vector<out_rec>& L = outs();
    const bool v215 = is_215();
    const std::size_t step = v215 ? 2 : 1;
    if (!L.empty()) {
        // p1 and p2 are the previous record and the one before it; k, b and a are the steering of
        // the records one, two and three back. f1 to f3 tell how much of this history the current
        // block has; missing entries count as 1.
        std::size_t x = 0, p1 = 0, p2 = 0;
        bool f1 = false, f2 = false, f3 = false;
        int a = 1;
        const bool is_110 = ux_run().device == "VEXA110";
        while (x < L.size()) {
            int b = st(L[p2]);
            int k = st(L[p1]) == 4 ? 255 : st(L[p1]);
            if (!f1) a = b = k = 1;
            else if (!f2) a = b = 1;
            else if (!f3) a = 1;
            const std::size_t nx = x + step;
            const bool has_next = nx < L.size();
            const int dflag = has_next && (st(L[nx]) == 1 || L[nx].block_id != L[x].block_id) ? 1 : 255;
            out_rec& X = L[x];
            switch (st(X)) {
            case 1: X.written_pin = X.pin_num; break;
            case 2: {
                out_rec& P1 = L[p1];
                P1.written_pin = P1.pin_num;
                // The previous record kept its own terms, so the counts add up: 8 and 8 make 16.
                if (k == 1) P1.max_pterms = static_cast<std::uint8_t>(P1.max_pterms + X.max_pterms);
                else if (k == 3) {
                    // The previous record has already handed its rows to this one, so the two
                    // swap. With rows 0 to 7 and 8 to 15, case 3 moved this start to 0; the
                    // previous record now starts at 0 + 8 = 8.
                    P1.start_pterm = static_cast<std::uint16_t>(X.start_pterm + X.max_pterms);
                    P1.max_pterms = X.max_pterms;
                } else if (b == 3) P1.max_pterms = static_cast<std::uint8_t>(P1.max_pterms + X.max_pterms);
                else {
                    // The previous record gave its own terms away and received none, so it holds
                    // this range alone.
                    P1.start_pterm = X.start_pterm;
                    P1.max_pterms = X.max_pterms;
                }
                break;
            }
            case 3: {
                fatal_if(!has_next, 1402);
                out_rec& N = L[nx];
                N.written_pin = N.pin_num;
                // With a gap between the ranges the start moves back by the number of rows added;
                // otherwise it becomes this record's start.
                if (X.start_pterm + X.max_pterms < N.start_pterm) N.start_pterm = static_cast<std::uint16_t>(N.start_pterm - X.max_pterms);
                else N.start_pterm = X.start_pterm;
                // dflag is 1 when the next record keeps its own terms or lies in another block,
                // and the counts then add up; otherwise it holds these terms alone.
                if (dflag == 1) N.max_pterms = static_cast<std::uint8_t>(N.max_pterms + X.max_pterms);
                else N.max_pterms = X.max_pterms;
                break;
            }
            default:
                if (!is_110) {
                    out_rec& P2 = L[p2];
                    P2.written_pin = P2.pin_num;
                    // Each condition means that the record two back already holds terms: it kept
                    // its own, or got some from the record after it or before it.
                    if (b == 1 || k == 2 || a == 3) P2.max_pterms = static_cast<std::uint8_t>(P2.max_pterms + X.max_pterms);
                    else {
                        P2.start_pterm = X.start_pterm;
                        P2.max_pterms = X.max_pterms;
                    }
                }
                break;
            }
            if (f2) a = b;
            if (f2) f3 = true;
            else if (f1) f2 = true;
            f1 = true;
            if (has_next && L[nx].block_id == X.block_id) {
                p2 = p1;
                p1 = x;
            } else if (has_next) {
                // The steering history starts afresh with each block.
                p1 = p2 = nx;
                f1 = f2 = f3 = false;
            }
            if (v215) {
                // Sets bit 5 when the enable row is not constant 0; the output classes below read
                // that bit.
                load_spterm_row(X);
                if (x + 1 < L.size()) set_partner_type(L[x + 1]);
            }
            x = nx;
        }
    }

    // Output classes.
    for (const out_rec& r : L) {
        if (r.written_pin == 0) continue;
        const char k = r.out_type == 1 ? 'O' : r.out_type == 2 ? 'D' : r.out_type == 3 ? 'A' : ' ';
        const char nc = cls(r.node_num);
        // The node takes the output's class when something uses it, or when a register or latch is
        // brought out to the pin.
        if ((nc == '+' || k == 'D' || k == 'A') && r.pin_type != 4 && (nc == '+' || bit5(r))) set_cls(r.node_num, k);
        if (r.pin_type == 4) {
            if (cls(r.pin_num) == '+') set_cls(r.pin_num, k);
        } else if (bit5(r)) {
            set_cls(r.pin_num, k);
        }
    }
    // Type-4 records.
    for (out_rec& r : L) {
        // For type-4 records without bit 6 the node acts as an input and a used pin shows the
        // output's class. Setting written_pin keeps the record for write_equations.
        if (r.pin_type != 4 || bit(r.sp_fuse1_flag, 6)) continue;
        const char nc = cls(r.node_num), pc = cls(r.pin_num);
        if ((nc == '-' || nc == '+') && !(v215 && nc == '-' && pc == '-')) set_cls(r.node_num, 'I');
        if (pc == '+') set_cls(r.pin_num, r.out_type == 2 ? 'D' : r.out_type == 3 ? 'A' : 'O');
        r.written_pin = r.pin_num;
    }
    const int last = static_cast<std::uint8_t>(d.node_count + d.pin_count + 1);
    // A signal still at '+' is used but got no class from an output, so it is an input.
    for (int i = 1; i <= last; ++i)
        if (cls(i) == '+') set_cls(i, 'I');

    // Declarations.
    int clocks = 0;
    for (int i = 1; i <= last && i < cpld_signal_limit; ++i) {
        std::string gen, attr;
        switch (cls(i)) {
        case 'D': gen = fmt("R%-3ld", i); attr = "REG"; break;
        case 'A': gen = fmt("L%-3ld", i); attr = "LAT"; break;
        case 'C': {
            char buf[32];
            // Clock pins are numbered as they are met: the second one, on pin 43, becomes CK2_I43.
            std::snprintf(buf, sizeof buf, "CK%-1d_I%-2d", ++clocks, i);
            gen = buf;
            break;
        }
        case 'I': gen = fmt("I%-3ld", i); break;
        case 'O': gen = fmt("O%-3ld", i); attr = "COMB"; break;
        default: continue;
        }
        if (i == d.pin_count + 1) continue; // the first node is never declared
        // Node numbers start again at 1 after the pins: with 44 pins, signal 46 is NODE 2.
        std::string line = i <= d.pin_count ? fmt("PIN   %-5ld", i) : fmt("NODE  %-5ld", i - d.pin_count);
        gen = cut(gen);
        if (const signal_name_rec* r = list_rec(i)) {
            line += fmt_s("%-15s", r->name);
        } else {
            // A generated name that a note name already has is doubled.
            for (bool again = true; again;) {
                again = false;
                for (const signal_name_rec& n : ux_signal_names()) {
                    const std::string against = !n.name.empty() && n.name[0] == '/' ? "/" + gen : gen;
                    if (equal_blind(n.name, against)) {
                        // I5 becomes I5I5, and the scan starts over because the longer name may
                        // clash with an entry already passed.
                        gen += gen;
                        again = true;
                        break;
                    }
                }
            }
            line += fmt_s("%-15s", gen);
        }
        if (!attr.empty()) line += fmt_s("   %-4s", attr);
        // Generated names are stored at the end of each round, so a partner with a higher number
        // and no listed name has none yet, and its PAIR or IPAIR is left out.
        auto pair_name = [](int pin) {
            std::string n = name_of(pin);
            if (!n.empty() && n[0] == '/') n[0] = ' ';
            return n;
        };
        if (i > d.pin_count) {
            for (const out_rec& r : L)
                if (r.node_num == i) {
                    if (bit5(r)) {
                        const std::string n = pair_name(r.pin_num);
                        if (!n.empty()) line += fmt_s(" PAIR %-15s", n);
                    }
                    break;
                }
        } else {
            for (std::size_t k = 0; k < L.size(); ++k)
                if (L[k].pin_num == i) {
                    if (k + 1 < L.size() && L[k + 1].pin_type == 4 && !bit(L[k + 1].sp_fuse1_flag, 6)) {
                        const std::string n = pair_name(L[k + 1].pin_num);
                        if (!n.empty()) line += fmt_s(" IPAIR %-15s", n);
                    }
                    break;
                }
        }
        put(line + "\n");
        W().generated[static_cast<std::size_t>(i)] = gen;
    }
}

void write_equations() {
    put("\n\nEQUATIONS\n\n");
    const long fa = first_l_address();
    long la = 0;
    const cpld_pterm_block* first = dev().blocks;
    // Rows start at the first L field or the first normal row, whichever is lower, so the first
    // output is not taken for a step backwards. Without an L field, or with another first block,
    // the cursor starts at 0.
    if (fa > 0 && first && first->id == 1) la = std::min(fa, first_normal_address(*first));
    W().cursor = la;
    std::vector<out_rec>& L = outs();
    std::vector<out_rec> kept;
    // Records whose terms all went to others have no equation, and must not stand as the next
    // record for write_record either.
    for (const out_rec& r : L)
        if (r.written_pin != 0) kept.push_back(r);
    L = kept;
    pending_rows pending;
    const bool v215 = is_215();
    for (std::size_t i = 0; i < L.size(); ++i) {
        out_rec& r = L[i];
        if (r.pin_type == 255) break;
        if (v215 && r.pin_type == 4) {
            write_type4_eqn_215(r);
            continue;
        }
        const out_rec* next = nullptr;
        // VEXA215 type-4 records read no rows, so the search for an overlapping output passes over
        // them.
        for (std::size_t k = i + 1; k < L.size(); ++k) {
            if (v215 && L[k].pin_type == 4) continue;
            next = &L[k];
            break;
        }
        write_record(r, next, pending);
    }
    msg_newline();
}

void ux_rewrite_jedec() {
    ux_run_state& r = ux_run();
    jed_rewrite(r.in, r.jdm_out.get(), ux_reader().computed);
}
