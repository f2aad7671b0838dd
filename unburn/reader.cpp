/*
 * Reads a JEDEC fuse map into the shared reader and layout state. read_jedec settles the device
 * before any table is built, then runs the field loop, the final default fill and the transmission
 * check in that order. The common field reader gets its callbacks from here, and fuse states go
 * through given_fuse to class_fuse.
 */
#include <algorithm>
#include <new>

#include "common/log.h"
#include "common/msg.h"
#include "common/unwind.h"
#include "unburn/unburn.h"

namespace {

jed_input& in() { return ub_run().in; }

// L fields: a fuse given, past the bound check and the checksum.
void given_fuse(std::int64_t a, int state) {
    // A fuse past fuse_count is not classed; the flag makes jed_fuses_finish fill up to fuse_limit
    // instead.
    if (a >= ub_layout().fuse_count) ub_reader().beyond_count = true;
    else class_fuse(static_cast<int>(a), state);
}

// One fuse of the map at the next fuse address, given or at the default.
void take_fuse(int state) {
    ub_reader_state& s = ub_reader();
    const ub_layout_state& l = ub_layout();
    const std::int64_t a = s.next_addr;
    error_if(a >= l.fuse_limit, 215, static_cast<long>(a + 1));
    s.fsum.add(state);
    given_fuse(a, state);
    ++s.next_addr;
}

// The fuses from the next fuse address up to `to` (excluded) at the
// default state.
void fill_default(std::int64_t to) {
    ub_reader_state& s = ub_reader();
    const ub_layout_state& l = ub_layout();
    // With first_arch 2000, fuse_count 2100 and `to` 2200, a fill from 10 sums 10 to 1999 in bulk,
    // classes 2000 to 2099 singly and sums 2100 to 2199 in bulk.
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

void q_value(int which, std::int64_t v) {
    ub_reader_state& s = ub_reader();
    const ub_layout_state& l = ub_layout();
    if (which == 'F') {
        s.qf = v;
        warn_if(v != l.fuse_count && v != l.fuse_limit, 280, static_cast<long>(v), static_cast<long>(l.fuse_count));
    } else if (which == 'P') {
        warn_if(v != l.pins, 290, static_cast<long>(v), static_cast<long>(l.pins));
    } else {
        // Any letter but F or P lands here as the vector count, capped at 32767 before it is
        // narrowed to int.
        s.vectors = static_cast<int>(std::min<std::int64_t>(v, 32767));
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
    // An unwind from one step skips the steps after it but still returns normally, so
    // disassemble_file has to look at the error count before it writes.
    try {
        jed_field_loop();
        jed_fuses_finish();
        check_transmission_sum();
    } catch (const phase_unwind&) {
    }
    if (r.device == "64R32") log_set_console();
}

void jed_field_loop() {
    try {
        init_fuse_tables();
        build_out_list();
    } catch (const std::bad_alloc&) {
        fatal_if(true, 135);
    }
    const ub_layout_state& l = ub_layout();
    jed_field_rules rules;
    rules.pins = l.pins;
    rules.fuse_limit = l.fuse_limit;
    rules.fill = fill_default;
    rules.fuse = given_fuse;
    rules.q_value = q_value;
    jed_read_fields(in(), ub_reader(), rules);
}

void jed_fuses_finish() {
    ub_reader_state& s = ub_reader();
    const ub_layout_state& l = ub_layout();
    error_if(s.no_l, 200);
    // With fuse_count 100 and fuse_limit 120, the total is 120 if QF said 120 or a fuse such as
    // 110 was given, otherwise 100.
    const std::int64_t total = (s.qf == l.fuse_limit || s.beyond_count) ? l.fuse_limit : l.fuse_count;
    // Fuses the map left out at the end must enter the sum before it is checked.
    if (s.next_addr < total) fill_default(total);
    jed_check_fuse_sum(s);
}

void check_transmission_sum() { jed_check_transmission(in(), ub_reader()); }
