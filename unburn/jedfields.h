// The field loop and the field handlers that both JEDEC readers share: the
// reader state they keep in common and a small table of what each program
// does differently (its device's pin count and fuse-address bound, what
// becomes of a fuse of an L field, its N notes and the values of its Q
// fields). unburn's and unburnx's readers each keep their own state struct
// derived from jed_reader_state and fill a jed_field_rules for the loop.
#pragma once

#include <cstdint>
#include <string>

#include "unburn/jedfmt.h"

struct jed_reader_state {
    int letter = 0;             // the current field's letter
    std::int64_t next_addr = 0; // the next fuse address
    int default_state = 0;      // from the first F field
    bool seen_f_once = false;   // the default fuse state is set once per run
    fuse_sum fsum;
    std::string expected = "0000"; // the C field's digits as read
    std::string file_tx = "0000";  // the four characters after ETX
    std::string computed = "0000"; // the fuse checksum with unused bits 0
    bool seen_c = false, seen_f = false, seen_g = false, seen_qf = false, seen_qp = false, seen_qv = false;
    bool no_l = true, l_closed = false, no_vector = true, p_error = false;
    std::size_t stx_index = 0; // where STX stands in the file
};

// What one program does differently in the field loop.
struct jed_field_rules {
    int pins = 0;               // the device's pin count (P, S, V and QP fields)
    std::int64_t fuse_limit = 0; // an L address or fuse from here on is error 215
    // L fields: the fuses from next_addr up to `to` (excluded) at the
    // default state, summed and handed on, next_addr moved to `to`.
    void (*fill)(std::int64_t to) = nullptr;
    // L fields: one fuse given at `address` (already checked against the
    // bound and summed); the handler advances next_addr after it.
    void (*fuse)(std::int64_t address, int state) = nullptr;
    // N fields: read the note; none passes it over.
    void (*note)() = nullptr;
    // The value of the first QF, QP or QV field (`which` is F, P or V).
    void (*q_value)(int which, std::int64_t value) = nullptr;
    // Warning 260 of a repeated QF, QP or QV names its second letter
    // (F, P or V) rather than the field letter Q.
    bool q_repeat_names_kind = false;
};

// The field letter as the one-character value of the field messages.
std::string jed_letter_text(const jed_reader_state& s);

// Every field up to ETX (or the end of the file), then the transmission
// checksum text after ETX (warning 370 when fewer than four of its
// characters are hexadecimal digits).
void jed_read_fields(jed_input& in, jed_reader_state& s, const jed_field_rules& rules);
void jed_dispatch_field(jed_input& in, jed_reader_state& s, const jed_field_rules& rules);

void jed_field_a(jed_input& in, jed_reader_state& s);
void jed_field_c(jed_input& in, jed_reader_state& s);
void jed_field_f(jed_input& in, jed_reader_state& s);
void jed_field_g(jed_input& in, jed_reader_state& s);
void jed_field_l(jed_input& in, jed_reader_state& s, const jed_field_rules& rules);
void jed_field_p(jed_input& in, jed_reader_state& s, int pins);
void jed_field_q(jed_input& in, jed_reader_state& s, const jed_field_rules& rules);
void jed_field_r(jed_input& in, jed_reader_state& s);
void jed_field_s(jed_input& in, jed_reader_state& s, int pins);
void jed_field_t(jed_input& in);
void jed_field_v(jed_input& in, jed_reader_state& s, int pins);
void jed_field_x(jed_input& in, jed_reader_state& s);

// The computed fuse checksum text (unused bits of the last byte 0) and
// warning 310 when the C field's text is neither it nor the value with
// the unused bits at the default state. The caller has summed every fuse.
void jed_check_fuse_sum(jed_reader_state& s);
// The transmission checksum of the file against the text after ETX
// (warning 360).
void jed_check_transmission(const jed_input& in, const jed_reader_state& s);
