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

// L fields: a fuse given, past the bound check and the checksum.
void given_fuse(std::int64_t a, int state) {
    ux_reader().fuses[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(state);
    decode_fuse(static_cast<std::uint16_t>(a), state_char(state));
}

void q_value(int which, std::int64_t v) {
    ux_reader_state& s = ux_reader();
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
    jed_field_rules rules;
    rules.pins = s.device->pin_count;
    rules.fuse_limit = decoder().fuse_count;
    rules.fill = fill_to;
    rules.fuse = given_fuse;
    rules.note = field_n;
    rules.q_value = q_value;
    rules.q_repeat_names_kind = true;
    jed_read_fields(in(), s, rules);
}

void jed_fuses_finish() {
    ux_reader_state& s = ux_reader();
    error_if(s.no_l, 200);
    const std::int64_t count = decoder().fuse_count;
    if (s.next_addr < count) fill_to(count);
    default_s4_flags();
    jed_check_fuse_sum(s);
}

void check_transmission_sum() { jed_check_transmission(in(), ux_reader()); }
