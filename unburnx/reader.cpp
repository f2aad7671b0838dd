// The JEDEC reader of unburnx: the device word, the device description
// from UNBURNX.PDF, every field of the map, the N notes' signal names, and
// both checksums. Every fuse address is handed to the decoder exactly once
// and in ascending order: the fuses of the L fields as they come, a gap
// before an L field when that field starts, and the rest of the map after
// the fields, each at the F default.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/log.h"
#include "common/msg.h"
#include "common/unwind.h"
#include "platform/files.h"
#include "unburnx/decode.h"
#include "unburnx/unburnx.h"

namespace {

jed_input& in() { return ux_run().in; }

std::string letter_text() { return std::string(1, static_cast<char>(ux_reader().letter)); }
std::string char_text(int c) { return c == jed_eof ? std::string() : std::string(1, static_cast<char>(c)); }

char state_char(int state) { return state ? '1' : '0'; }

// The fuses from the next address up to `to` (excluded) at the default
// state: into the checksum and through the decoder.
void fill_to(std::int64_t to) {
    ux_reader_state& s = ux_reader();
    const std::int64_t count = decoder().fuse_count;
    const std::int64_t decoded_to = std::min(to, count);
    for (std::int64_t a = s.next_addr; a < decoded_to; ++a) s.fuses[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(s.default_state);
    if (s.next_addr < decoded_to)
        fill_default_range(static_cast<std::uint16_t>(s.next_addr), static_cast<std::uint16_t>(decoded_to - 1),
                           state_char(s.default_state));
    if (s.next_addr < to) {
        s.fsum.add_run(to - s.next_addr, s.default_state);
        s.next_addr = to;
    }
}

void field_a() {
    jed_next(in());
    while ((in().cur >= 'A' && in().cur <= 'Z') || (in().cur >= 'a' && in().cur <= 'z')) jed_next(in());
    std::int64_t v;
    warn_if(!read_decimal(in(), v), 265, letter_text());
}

void field_c() {
    ux_reader_state& s = ux_reader();
    if (s.seen_c) {
        warn_if(true, 260, letter_text());
        pass_field(in());
        return;
    }
    jed_next(in());
    int n = 0;
    while (n < 4 && is_hex_digit(in().cur)) {
        s.expected[static_cast<std::size_t>(n++)] = static_cast<char>(in().cur);
        jed_next(in());
    }
    warn_if(n < 4, 270, letter_text());
    if (in().cur == '*') s.seen_c = true;
}

void field_f_g(bool& seen, bool is_f) {
    ux_reader_state& s = ux_reader();
    if (seen) {
        warn_if(true, 260, letter_text());
        pass_field(in());
        return;
    }
    seen = true;
    jed_next(in());
    if (in().cur == '0' || in().cur == '1') {
        if (is_f) s.default_state = in().cur - '0';
        jed_next(in());
    } else {
        warn_if(true, 270, letter_text());
        pass_field(in());
    }
}

void field_l() {
    ux_reader_state& s = ux_reader();
    const std::int64_t count = decoder().fuse_count;
    fatal_if(s.l_closed, 195);
    s.no_l = false;
    jed_next(in());
    std::int64_t addr = 0;
    if (!read_decimal(in(), addr)) error_if(true, 190, char_text(in().cur));
    error_if(addr >= count, 215, static_cast<long>(addr + 1));
    if (addr > s.next_addr) fill_to(addr);
    error_if(s.next_addr > addr, 205, static_cast<long>(addr));
    s.next_addr = addr;
    pass_blanks(in());
    for (;;) {
        const int c = in().cur;
        if (c == '*' || c == jed_etx) break;
        if (c == '0' || c == '1') {
            error_if(s.next_addr >= count, 215, static_cast<long>(s.next_addr + 1));
            s.fsum.add(c - '0');
            s.fuses[static_cast<std::size_t>(s.next_addr)] = static_cast<std::uint8_t>(c - '0');
            decode_fuse(static_cast<std::uint16_t>(s.next_addr), static_cast<char>(c));
            ++s.next_addr;
        } else if (c == jed_eof) {
            error_if(true, 150, in().name);
        } else if (!is_blank(c)) {
            error_if(true, 190, char_text(c));
        }
        jed_next(in());
    }
}

void field_p() {
    ux_reader_state& s = ux_reader();
    const int pins = s.device->pin_count;
    if (s.p_error) {
        pass_field(in());
        return;
    }
    jed_next(in());
    int taken = 0;
    std::int64_t v;
    while (taken < pins && read_decimal(in(), v)) {
        if (v == 0 || v > pins) {
            s.p_error = true;
            warn_if(true, 270, letter_text());
            break;
        }
        ++taken;
    }
    pass_blanks(in());
    if (taken < pins && !s.p_error) {
        s.p_error = true;
        warn_if(true, 270, letter_text());
    }
    if (s.p_error) pass_field(in());
}

void field_q() {
    ux_reader_state& s = ux_reader();
    jed_next(in());
    const int which = in().cur;
    bool* seen = which == 'F' ? &s.seen_qf : which == 'P' ? &s.seen_qp : which == 'V' ? &s.seen_qv : nullptr;
    if (!seen) {
        warn_if(true, 250, letter_text());
        pass_field(in());
        return;
    }
    if (*seen) {
        warn_if(true, 260, char_text(which));
        pass_field(in());
        return;
    }
    *seen = true;
    jed_next(in());
    std::int64_t v = 0;
    if (!read_decimal(in(), v)) {
        warn_if(true, 270, letter_text());
        pass_field(in());
        return;
    }
    if (which == 'F') {
        const long count = decoder().fuse_count;
        warn_if(v != count, 280, static_cast<long>(std::min<std::int64_t>(v, 2147483647)), count);
    } else if (which == 'P') {
        const long pins = s.device->pin_count;
        warn_if(v != pins, 290, static_cast<long>(std::min<std::int64_t>(v, 2147483647)), pins);
    } else {
        s.qv = v;
    }
}

void field_r() {
    jed_next(in());
    int n = 0;
    while (is_hex_digit(in().cur)) {
        ++n;
        jed_next(in());
    }
    if (n != 8) {
        warn_if(true, 270, letter_text());
        pass_field(in());
    }
}

void field_s() {
    jed_next(in());
    int n = 0;
    while (in().cur == '0' || in().cur == '1') {
        ++n;
        jed_next(in());
    }
    if (n != ux_reader().device->pin_count) {
        warn_if(true, 270, letter_text());
        pass_field(in());
    }
}

void field_v() {
    ux_reader_state& s = ux_reader();
    s.no_vector = false;
    jed_next(in());
    std::int64_t number;
    read_decimal(in(), number);
    pass_blanks(in());
    int length = 0;
    while ((in().cur >= '0' && in().cur <= '9') || is_test_letter_vexa(in().cur)) {
        warn_if(in().cur >= '2' && in().cur <= '9', 330);
        ++length;
        jed_next(in());
    }
    while (is_blank(in().cur)) jed_next(in());
    if (in().cur == '*') {
        if (length != s.device->pin_count) {
            warn_if(true, 340, length, static_cast<int>(s.device->pin_count));
            pass_field(in());
        }
    } else {
        warn_if(true, 320, char_text(in().cur));
        pass_field(in());
    }
}

void field_x() {
    jed_next(in());
    if (in().cur == '0' || in().cur == '1') {
        jed_next(in());
    } else {
        warn_if(true, 270, letter_text());
        pass_field(in());
    }
}

// ---- N notes ----

bool note_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool note_single(int c) { return c == '*' || c == jed_etx || c == ':'; }

// The next token of a note: '*', ETX and ':' stand alone and stay the
// current character; any other run ends at white space or one of them.
std::string next_note_token() {
    while (note_space(in().cur)) jed_next(in());
    const int c = in().cur;
    if (c == jed_eof) return std::string();
    if (note_single(c)) return std::string(1, static_cast<char>(c));
    std::string token;
    while (in().cur != jed_eof && !note_space(in().cur) && !note_single(in().cur)) {
        token += static_cast<char>(in().cur);
        jed_next(in());
    }
    return token;
}

// A decimal number after blanks, line ends and ':'; anything else ends
// the program at once.
int scan_int() {
    while (note_space(in().cur) || in().cur == ':') jed_next(in());
    if (in().cur < '0' || in().cur > '9') {
        std::fputs("***Error in scan_int", stdout);
        throw immediate_stop{};
    }
    long value = 0;
    while (in().cur >= '0' && in().cur <= '9') {
        value = (value * 10 + (in().cur - '0')) % 65536; // only the low byte is kept
        jed_next(in());
    }
    return static_cast<int>(value);
}

bool upper_equal(const std::string& a, const char* b) {
    std::string u = a;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u == b;
}

void field_n() {
    ux_reader_state& s = ux_reader();
    next_note_token(); // the letter itself, with whatever is glued to it
    const std::string kind = next_note_token();
    if (kind == "*") return;
    int offset = -1;
    if (upper_equal(kind, "PINS")) offset = 0;
    else if (upper_equal(kind, "NODES") && upper_equal(ux_run().device, "VEXA110")) offset = s.device->pin_count;
    if (offset < 0) {
        pass_field(in());
        return;
    }
    while (in().cur != '*') {
        const std::string name = next_note_token();
        if (name == "*" || name == "ETX") break;
        signal_name_rec rec;
        rec.name = name.substr(0, 24);
        rec.number = static_cast<std::uint8_t>((scan_int() + offset) & 0xFF);
        s.note_names.push_back(rec);
    }
}

void jed_dispatch_field(int letter) {
    ux_reader_state& s = ux_reader();
    switch (letter) {
    case 'A': field_a(); break;
    case 'C': field_c(); break;
    case 'F': field_f_g(s.seen_f, true); break;
    case 'G': field_f_g(s.seen_g, false); break;
    case 'L': field_l(); break;
    case 'N': field_n(); break;
    case 'P': field_p(); break;
    case 'Q': field_q(); break;
    case 'R': field_r(); break;
    case 'S': field_s(); break;
    case 'T': {
        jed_next(in());
        std::int64_t v;
        read_decimal(in(), v);
        break;
    }
    case 'V': field_v(); break;
    case 'X': field_x(); break;
    default: pass_field(in()); break;
    }
}

// The device word: the first word after STX.
std::string device_word() {
    jed_next(in());
    while (is_blank(in().cur)) jed_next(in());
    std::string word;
    while (in().cur != jed_eof && !is_blank(in().cur) && in().cur != '*' && in().cur != jed_etx) {
        word += static_cast<char>(in().cur);
        jed_next(in());
    }
    fatal_if(word.empty() && in().cur == jed_eof, 140, in().name);
    return word;
}

void load_device() {
    ux_run_state& r = ux_run();
    ux_reader_state& s = ux_reader();
    fatal_if(!std::getenv("KAVRIN"), 230);
    file_ptr db = os_open_input(cpld_pdf_path(), "rb");
    fatal_if(!db, 120);
    cpld_pdf_set_file(db.get());
    s.device = read_cpld_pdf(r.device);
    cpld_pdf_set_file(nullptr);
    db.reset();
    fatal_if(s.device->status == pdf_status_error, 121);
    fatal_if(s.device->status == pdf_status_not_found, 130, r.device);
    s.row_length = s.device->row_length;
}

} // namespace

ux_reader_state& ux_reader() {
    static ux_reader_state s;
    return s;
}

void ux_free_device() { free_device_rec(ux_reader().device); }

bool is_test_letter_vexa(int c) {
    switch (c) {
    case 'B': case 'C': case 'D': case 'F': case 'H': case 'K': case 'L':
    case 'N': case 'P': case 'R': case 'T': case 'U': case 'X': case 'Z':
        return true;
    default:
        return false;
    }
}

void read_jedec() {
    ux_run_state& r = ux_run();
    ux_reader_state& s = ux_reader();
    jed_rewind(in());
    fatal_if(!seek_stx(in()), 140, r.input);
    s.stx_index = jed_cur_index(in());
    if (r.device.empty()) r.device = device_word();
    r.device = frame_upper(r.device);
    fatal_if(r.device.compare(0, 4, "VEXA") != 0, 130, r.device);
    pass_field(in());
    fatal_if(in().cur != '*', 200);
    skip_blanks(in());
    load_device();
    try {
        jed_field_loop();
        jed_fuses_finish();
        check_transmission_sum();
    } catch (const phase_unwind&) {
    }
}

void jed_field_loop() {
    ux_reader_state& s = ux_reader();
    init_fuse_tables(s.device, ux_run().device);
    s.fuses.assign(decoder().fuse_count, 0);
    free_pin_list(s.device);
    free_pin_codes(s.device);
    while (in().cur != jed_etx && in().cur != jed_eof) {
        const int letter = in().cur;
        s.letter = letter;
        // Notes between L fields leave them open.
        if (!s.l_closed && !s.no_l && letter != 'L' && letter != 'N') {
            s.l_closed = true;
            msg_newline();
        }
        if (field_handled(letter)) {
            jed_dispatch_field(letter);
            if (in().cur != '*' && !at_line_end(in())) warn_if(true, 270, letter_text());
        } else {
            warn_if(true, field_valid(letter) ? 260 : 250, letter_text());
        }
        skip_to_star(in());
    }
    if (in().cur == jed_eof) return;
    // The transmission checksum: four hexadecimal digits after ETX.
    jed_next(in());
    while (is_blank(in().cur)) jed_next(in());
    int hex = 0;
    for (int i = 0; i < 4 && in().cur != jed_eof; ++i) {
        s.file_tx[static_cast<std::size_t>(i)] = static_cast<char>(in().cur);
        if (is_hex_digit(in().cur)) ++hex;
        jed_next(in());
    }
    warn_if(hex < 4, 370);
}

void jed_fuses_finish() {
    ux_reader_state& s = ux_reader();
    error_if(s.no_l, 200);
    const std::int64_t count = decoder().fuse_count;
    if (s.next_addr < count) fill_to(count);
    default_s4_flags();
    s.computed = hex4(s.fsum.total(0));
    const std::string with_default = hex4(s.fsum.total(s.default_state));
    warn_if(s.expected != s.computed && s.expected != with_default, 310, s.expected, s.computed);
}

void check_transmission_sum() {
    ux_reader_state& s = ux_reader();
    const std::string computed = hex4(transmission_sum(in(), s.stx_index));
    warn_if(computed != s.file_tx, 360, s.file_tx, computed);
}
