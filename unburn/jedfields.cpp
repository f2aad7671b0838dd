/*
 * Reads the fields of a JEDEC fuse map one after another, checks their form and hands the fuses,
 * notes and Q values to the program's own rules. The field loop stores the letter in the shared
 * state and dispatches on it; a handler starts with its letter as the current character and
 * normally stops at the closing '*', from which the loop moves on to the next letter. The state
 * carries the seen flags, the next fuse address and the running fuse sum from field to field. The
 * two checksum checks compare what the fields left there, so they belong after the loop.
 */
#include "unburn/jedfields.h"

#include "common/log.h"
#include "common/msg.h"

namespace {

// The end of the file becomes an empty text, since jed_eof is no character that a message could
// show.
std::string char_text(int c) { return c == jed_eof ? std::string() : std::string(1, static_cast<char>(c)); }

} // namespace

std::string jed_letter_text(const jed_reader_state& s) { return std::string(1, static_cast<char>(s.letter)); }

void jed_field_a(jed_input& in, jed_reader_state& s) {
    jed_next(in);
    while ((in.cur >= 'A' && in.cur <= 'Z') || (in.cur >= 'a' && in.cur <= 'z')) jed_next(in);
    // The number is read just to check that one is there; its value is dropped.
    std::int64_t v;
    warn_if(!read_decimal(in, v), 265, jed_letter_text(s));
}

void jed_field_c(jed_input& in, jed_reader_state& s) {
    // seen_c is set only when '*' directly follows the digits, so a malformed C field does not
    // block a later one.
    if (s.seen_c) {
        warn_if(true, 260, jed_letter_text(s));
        pass_field(in);
        return;
    }
    jed_next(in);
    int n = 0;
    while (n < 4 && is_hex_digit(in.cur)) {
        // Digits go in from the left over the old text, so C12* on a fresh "0000" leaves "1200"
        // along with warning 270.
        s.expected[static_cast<std::size_t>(n++)] = static_cast<char>(in.cur);
        jed_next(in);
    }
    warn_if(n < 4, 270, jed_letter_text(s));
    if (in.cur == '*') s.seen_c = true;
}

namespace {

// F0 / F1 and G0 / G1: the first one counts, later ones are passed over.
void field_f_g(jed_input& in, jed_reader_state& s, bool& seen, bool is_f) {
    if (seen) {
        warn_if(true, 260, jed_letter_text(s));
        pass_field(in);
        return;
    }
    seen = true;
    jed_next(in);
    if (in.cur == '0' || in.cur == '1') {
        // A G field is checked in the same way but its digit is dropped. seen_f_once outlives the
        // reset of seen_f in init_fuse_tables, so a second pass over the map keeps the first
        // default state.
        if (is_f && !s.seen_f_once) {
            s.default_state = in.cur - '0';
            s.seen_f_once = true;
        }
        jed_next(in);
    } else {
        warn_if(true, 270, jed_letter_text(s));
        pass_field(in);
    }
}

} // namespace

void jed_field_f(jed_input& in, jed_reader_state& s) { field_f_g(in, s, s.seen_f, true); }
void jed_field_g(jed_input& in, jed_reader_state& s) { field_f_g(in, s, s.seen_g, false); }

void jed_field_l(jed_input& in, jed_reader_state& s, const jed_field_rules& rules) {
    // l_closed is set by the field loop once a field other than L or N follows an L field.
    fatal_if(s.l_closed, 195);
    s.no_l = false;
    jed_next(in);
    std::int64_t addr = 0;
    if (!read_decimal(in, addr)) error_if(true, 190, char_text(in.cur));
    // Read at full width and checked before any default fuse is filled, so
    // an address beyond the bound never wraps nor fills a long run.
    error_if(addr >= rules.fuse_limit, 215, static_cast<long>(addr + 1));
    // With next_addr at 100, L120 fills fuses 100 to 119 and brings next_addr to 120, which passes
    // the next test. L80 fills nothing and gives error 205, because addresses may not go back.
    if (addr > s.next_addr) rules.fill(addr);
    error_if(s.next_addr > addr, 205, static_cast<long>(addr));
    s.next_addr = addr;
    pass_blanks(in);
    for (;;) {
        const int c = in.cur;
        if (c == '*' || c == jed_etx) break;
        if (c == '0' || c == '1') {
            // next_addr may equal the limit after the last fuse; it is one more fuse that is
            // refused, before it reaches the sum or the handler.
            error_if(s.next_addr >= rules.fuse_limit, 215, static_cast<long>(s.next_addr + 1));
            s.fsum.add(c - '0');
            rules.fuse(s.next_addr, c - '0');
            ++s.next_addr;
        } else if (c == jed_eof) {
            error_if(true, 150, in.name);
        } else if (!is_blank(c)) {
            error_if(true, 190, char_text(c));
        }
        jed_next(in);
    }
}

void jed_field_p(jed_input& in, jed_reader_state& s, int pins) {
    // One bad P field is reported once; later P fields are passed over in silence.
    if (s.p_error) {
        pass_field(in);
        return;
    }
    jed_next(in);
    int taken = 0;
    std::int64_t v;
    // The count is tested first, so a number beyond the pin count stays unread and is left for the
    // field loop to report.
    while (taken < pins && read_decimal(in, v)) {
        if (v == 0 || v > pins) {
            s.p_error = true;
            warn_if(true, 270, jed_letter_text(s));
            break;
        }
        ++taken;
    }
    pass_blanks(in);
    // p_error is tested here so that a bad pin number, already reported in the loop, does not give
    // a second warning.
    if (taken < pins && !s.p_error) {
        s.p_error = true;
        warn_if(true, 270, jed_letter_text(s));
    }
    if (s.p_error) pass_field(in);
}

void jed_field_q(jed_input& in, jed_reader_state& s, const jed_field_rules& rules) {
    jed_next(in);
    const int which = in.cur;
    // Each kind has its own flag, so QF, QP and QV may each come once; a null pointer stands for
    // an unknown kind.
    bool* seen = which == 'F' ? &s.seen_qf : which == 'P' ? &s.seen_qp : which == 'V' ? &s.seen_qv : nullptr;
    if (!seen) {
        warn_if(true, 250, jed_letter_text(s));
        pass_field(in);
        return;
    }
    if (*seen) {
        warn_if(true, 260, rules.q_repeat_names_kind ? char_text(which) : jed_letter_text(s));
        pass_field(in);
        return;
    }
    *seen = true;
    jed_next(in);
    // The flag is already set here, so a QP without a number still makes the next QP a repeat.
    std::int64_t v = 0;
    if (!read_decimal(in, v)) {
        warn_if(true, 270, jed_letter_text(s));
        pass_field(in);
        return;
    }
    if (rules.q_value) rules.q_value(which, v);
}

void jed_field_r(jed_input& in, jed_reader_state& s) {
    jed_next(in);
    int n = 0;
    while (is_hex_digit(in.cur)) {
        ++n;
        jed_next(in);
    }
    // Exactly eight digits are wanted; their value is not kept.
    if (n != 8) {
        warn_if(true, 270, jed_letter_text(s));
        pass_field(in);
    }
}

void jed_field_s(jed_input& in, jed_reader_state& s, int pins) {
    jed_next(in);
    int n = 0;
    while (in.cur == '0' || in.cur == '1') {
        ++n;
        jed_next(in);
    }
    if (n != pins) {
        warn_if(true, 270, jed_letter_text(s));
        pass_field(in);
    }
}

void jed_field_t(jed_input& in) {
    jed_next(in);
    std::int64_t v;
    // The result is ignored, so a T field without a number passes without a warning from here.
    read_decimal(in, v);
}

void jed_field_v(jed_input& in, jed_reader_state& s, int pins) {
    s.no_vector = false;
    jed_next(in);
    std::int64_t number;
    // The vector number ends at the first character that is no digit. The blank after it is what
    // keeps leading 0 and 1 states from being read as part of the number.
    read_decimal(in, number);
    pass_blanks(in);
    int length = 0;
    while ((in.cur >= '0' && in.cur <= '9') || is_test_letter(in.cur)) {
        // States 2 to 9 are warned about but still counted, so they do not also upset the length
        // check.
        warn_if(in.cur >= '2' && in.cur <= '9', 330);
        ++length;
        jed_next(in);
    }
    while (is_blank(in.cur)) jed_next(in);
    if (in.cur == '*') {
        warn_if(length != pins, 340, length, pins);
    } else {
        warn_if(true, 320, char_text(in.cur));
        pass_field(in);
    }
}

void jed_field_x(jed_input& in, jed_reader_state& s) {
    jed_next(in);
    if (in.cur == '0' || in.cur == '1') {
        jed_next(in);
    } else {
        warn_if(true, 270, jed_letter_text(s));
        pass_field(in);
    }
}

void jed_dispatch_field(jed_input& in, jed_reader_state& s, const jed_field_rules& rules) {
    switch (s.letter) {
    case 'A': jed_field_a(in, s); break;
    case 'C': jed_field_c(in, s); break;
    case 'F': jed_field_f(in, s); break;
    case 'G': jed_field_g(in, s); break;
    case 'L': jed_field_l(in, s, rules); break;
    // Without a note handler an N field is passed over like an unknown one.
    case 'N':
        if (rules.note) rules.note();
        else pass_field(in);
        break;
    case 'P': jed_field_p(in, s, rules.pins); break;
    case 'Q': jed_field_q(in, s, rules); break;
    case 'R': jed_field_r(in, s); break;
    case 'S': jed_field_s(in, s, rules.pins); break;
    case 'T': jed_field_t(in); break;
    case 'V': jed_field_v(in, s, rules.pins); break;
    case 'X': jed_field_x(in, s); break;
    default: pass_field(in); break;
    }
}

void jed_read_fields(jed_input& in, jed_reader_state& s, const jed_field_rules& rules) {
    while (in.cur != jed_etx && in.cur != jed_eof) {
        const int letter = in.cur;
        s.letter = letter;
        // Notes between L fields leave them open.
        if (!s.l_closed && !s.no_l && letter != 'L' && letter != 'N') {
            // L, N, L is accepted, while in L, C, L the C field closes the list and the second L
            // is fatal error 195.
            s.l_closed = true;
            msg_newline();
        }
        if (field_handled(letter)) {
            jed_dispatch_field(in, s, rules);
            // A handler that met bad text has usually moved to '*' itself, so this catches extra
            // characters after an otherwise good field.
            if (in.cur != '*' && !at_line_end(in)) warn_if(true, 270, jed_letter_text(s));
        } else {
            warn_if(true, field_valid(letter) ? 260 : 250, jed_letter_text(s));
        }
        skip_to_star(in);
    }
    if (in.cur == jed_eof) return;
    // The transmission checksum: four hexadecimal digits after ETX.
    jed_next(in);
    while (is_blank(in.cur)) jed_next(in);
    int hex = 0;
    // Four characters are taken whether they are hexadecimal or not, so that a later mismatch
    // message can show them as they stand.
    for (int i = 0; i < 4 && in.cur != jed_eof; ++i) {
        s.file_tx[static_cast<std::size_t>(i)] = static_cast<char>(in.cur);
        if (is_hex_digit(in.cur)) ++hex;
        jed_next(in);
    }
    warn_if(hex < 4, 370);
}

void jed_check_fuse_sum(jed_reader_state& s) {
    // If the last byte holds just the fuses 1, 0, 1, 0 it adds 05 with unused bits 0, and F5 with
    // a default state of 1. Either sum is accepted.
    s.computed = hex4(s.fsum.total(0));
    const std::string with_default = hex4(s.fsum.total(s.default_state));
    warn_if(s.expected != s.computed && s.expected != with_default, 310, s.expected, s.computed);
}

void jed_check_transmission(const jed_input& in, const jed_reader_state& s) {
    // stx_index must already hold the place of STX; the field loop does not set it.
    const std::string computed = hex4(transmission_sum(in, s.stx_index));
    warn_if(computed != s.file_tx, 360, s.file_tx, computed);
}
