#include <algorithm>
#include <new>

#include "common/log.h"
#include "common/msg.h"
#include "common/unwind.h"
#include "unburn/unburn.h"

namespace {

jed_input& in() { return ub_run().in; }

std::string letter_text() { return std::string(1, static_cast<char>(ub_reader().letter)); }
std::string char_text(int c) { return c == jed_eof ? std::string() : std::string(1, static_cast<char>(c)); }

// One fuse of the map at the next fuse address, given or at the default.
void take_fuse(int state) {
    ub_reader_state& s = ub_reader();
    const ub_layout_state& l = ub_layout();
    const std::int64_t a = s.next_addr;
    error_if(a >= l.fuse_limit, 215, static_cast<long>(a + 1));
    s.fsum.add(state);
    if (a >= l.fuse_count) s.beyond_count = true;
    else class_fuse(static_cast<int>(a), state);
    ++s.next_addr;
}

// The fuses from the next fuse address up to `to` (excluded) at the
// default state.
void fill_default(std::int64_t to) {
    ub_reader_state& s = ub_reader();
    const ub_layout_state& l = ub_layout();
    const std::int64_t classed_to = std::min<std::int64_t>(to, l.fuse_count);
    // Array fuses are summed in bulk; architecture fuses are classed one by one.
    const std::int64_t bulk_to = std::min<std::int64_t>(classed_to, l.first_arch);
    if (s.next_addr < bulk_to) {
        s.fsum.add_run(bulk_to - s.next_addr, s.default_state);
        s.next_addr = bulk_to;
    }
    while (s.next_addr < classed_to) take_fuse(s.default_state);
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
    ub_reader_state& s = ub_reader();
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

// F0 / F1 and G0 / G1: the first one counts, later ones are passed over.
void field_f_g(bool& seen, bool is_f) {
    ub_reader_state& s = ub_reader();
    if (seen) {
        warn_if(true, 260, letter_text());
        pass_field(in());
        return;
    }
    seen = true;
    jed_next(in());
    if (in().cur == '0' || in().cur == '1') {
        if (is_f && !s.seen_f_once) {
            s.default_state = in().cur - '0';
            s.seen_f_once = true;
        }
        jed_next(in());
    } else {
        warn_if(true, 270, letter_text());
        pass_field(in());
    }
}

void field_l() {
    ub_reader_state& s = ub_reader();
    const ub_layout_state& l = ub_layout();
    fatal_if(s.l_closed, 195);
    s.no_l = false;
    jed_next(in());
    std::int64_t addr = 0;
    if (!read_decimal(in(), addr)) error_if(true, 190, char_text(in().cur));
    error_if(addr >= l.fuse_limit, 215, static_cast<long>(addr + 1));
    if (addr > s.next_addr) fill_default(addr);
    error_if(s.next_addr > addr, 205, static_cast<long>(addr));
    s.next_addr = addr;
    pass_blanks(in());
    for (;;) {
        const int c = in().cur;
        if (c == '*' || c == jed_etx) break;
        if (c == '0' || c == '1') take_fuse(c - '0');
        else if (c == jed_eof) error_if(true, 150, in().name);
        else if (!is_blank(c)) error_if(true, 190, char_text(c));
        jed_next(in());
    }
}

void field_p() {
    ub_reader_state& s = ub_reader();
    const int pins = ub_layout().pins;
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
    ub_reader_state& s = ub_reader();
    const ub_layout_state& l = ub_layout();
    jed_next(in());
    const int which = in().cur;
    bool* seen = which == 'F' ? &s.seen_qf : which == 'P' ? &s.seen_qp : which == 'V' ? &s.seen_qv : nullptr;
    if (!seen) {
        warn_if(true, 250, letter_text());
        pass_field(in());
        return;
    }
    if (*seen) {
        warn_if(true, 260, letter_text());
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
        s.qf = v;
        warn_if(v != l.fuse_count && v != l.fuse_limit, 280, static_cast<long>(v), static_cast<long>(l.fuse_count));
    } else if (which == 'P') {
        warn_if(v != l.pins, 290, static_cast<long>(v), static_cast<long>(l.pins));
    } else {
        s.vectors = static_cast<int>(std::min<std::int64_t>(v, 32767));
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
    if (n != ub_layout().pins) {
        warn_if(true, 270, letter_text());
        pass_field(in());
    }
}

void field_v() {
    ub_reader_state& s = ub_reader();
    s.no_vector = false;
    jed_next(in());
    std::int64_t number;
    read_decimal(in(), number);
    pass_blanks(in());
    int length = 0;
    while ((in().cur >= '0' && in().cur <= '9') || is_test_letter(in().cur)) {
        if (in().cur >= '2' && in().cur <= '9') warn_if(true, 330);
        ++length;
        jed_next(in());
    }
    while (is_blank(in().cur)) jed_next(in());
    if (in().cur == '*') {
        if (length != ub_layout().pins) {
            warn_if(true, 340, length, ub_layout().pins);
        }
    } else {
        warn_if(true, 320, char_text(in().cur));
        pass_field(in());
    }
}

void field_x() {
    jed_next(in());
    if (in().cur == '0' || in().cur == '1') jed_next(in());
    else {
        warn_if(true, 270, letter_text());
        pass_field(in());
    }
}

void jed_dispatch_field(int letter) {
    ub_reader_state& s = ub_reader();
    switch (letter) {
    case 'A': field_a(); break;
    case 'C': field_c(); break;
    case 'F': field_f_g(s.seen_f, true); break;
    case 'G': field_f_g(s.seen_g, false); break;
    case 'L': field_l(); break;
    case 'N': pass_field(in()); break;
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

} // namespace

ub_reader_state& ub_reader() {
    static ub_reader_state s;
    return s;
}

void jed_pass_header() {
    jed_rewind(in());
    seek_stx(in());
    pass_field(in());
    fatal_if(in().cur != '*', 200);
    skip_blanks(in());
}

void read_jedec() {
    ub_run_state& r = ub_run();
    ub_reader_state& s = ub_reader();
    jed_rewind(in());
    fatal_if(!seek_stx(in()), 140, r.input);
    s.stx_index = jed_cur_index(in());
    if (r.device.empty()) device_from_header();
    r.device = frame_upper(r.device);
    pass_field(in());
    fatal_if(in().cur != '*', 200);
    skip_blanks(in());
    ub_device().kept_name = r.device;
    fatal_if(r.device == "30S16", 132, r.device);
    identify_device();
    try {
        jed_field_loop();
        jed_fuses_finish();
        check_transmission_sum();
    } catch (const phase_unwind&) {
    }
    if (r.device == "64R32") log_set_console();
}

void jed_field_loop() {
    ub_reader_state& s = ub_reader();
    try {
        init_fuse_tables();
        build_out_list();
    } catch (const std::bad_alloc&) {
        fatal_if(true, 135);
    }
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
    ub_reader_state& s = ub_reader();
    const ub_layout_state& l = ub_layout();
    error_if(s.no_l, 200);
    const std::int64_t total = (s.qf == l.fuse_limit || s.beyond_count) ? l.fuse_limit : l.fuse_count;
    if (s.next_addr < total) fill_default(total);
    s.computed = hex4(s.fsum.total(0));
    const std::string with_default = hex4(s.fsum.total(s.default_state));
    warn_if(s.expected != s.computed && s.expected != with_default, 310, s.expected, s.computed);
}

void check_transmission_sum() {
    ub_reader_state& s = ub_reader();
    const std::string computed = hex4(transmission_sum(in(), s.stx_index));
    warn_if(computed != s.file_tx, 360, s.file_tx, computed);
}
