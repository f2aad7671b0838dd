/*
 * Turns the device word of the map's header into a loaded device description. device_from_header
 * stores the name in the run state, and identify_device loads the description for it. For a few
 * names it first loads a probe description and scans the map for two mode fuses, whose states
 * choose the final one. The description, the variant and a window of fuse states live in the one
 * object that ub_device hands out, so the header must be read before the device is identified.
 */
#include <algorithm>

#include "common/msg.h"
#include "unburn/unburn.h"

namespace {

jed_input& in() { return ub_run().in; }

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Loads a description; the database's failures are fatal.
void load(std::string name) {
    ub_device_state& d = ub_device();
    // The earlier description is released first, because the pointers to it are overwritten below.
    ub_free_device();
    pdf_result res = read_pdf(name, d.kept_name);
    fatal_if(res.status == 1, 120);
    fatal_if(res.status == 2, 130, ub_run().device);
    fatal_if(res.status != 0 || !res.device, 121);
    d.dev = res.device;
    d.arr = res.array;
}

std::string probe_base() {
    const std::string& n = ub_run().device;
    return n == "16V8HD" ? std::string("HD16V8") : n;
}

} // namespace

ub_device_state& ub_device() {
    static ub_device_state s;
    return s;
}

void ub_free_device() {
    ub_device_state& d = ub_device();
    if (d.dev || d.arr) pdf_free(d.dev, d.arr);
    d.dev = nullptr;
    d.arr = nullptr;
}

void device_from_header() {
    ub_run_state& r = ub_run();
    // One blank-delimited word after STX.
    do {
        // At least one character is consumed, so the one current on entry is not part of the word.
        jed_next(in());
    } while (is_blank(in().cur));
    fatal_if(in().cur == jed_eof, 140, r.input);
    std::string word;
    while (in().cur != jed_eof && !is_blank(in().cur) && in().cur != '*' && in().cur != jed_etx) {
        word += static_cast<char>(in().cur);
        jed_next(in());
    }
    // Upper-cases the first four characters only: kvl16v8 becomes KVL16v8, and the device name is
    // then 16v8.
    std::string head = frame_upper(word.substr(0, 4)) + (word.size() > 4 ? word.substr(4) : std::string());
    fatal_if(starts_with(head, "VEXA"), 131, word);
    fatal_if(!starts_with(head, "KVL"), 130, word);
    r.device = head.substr(3);
}

void identify_device() {
    ub_run_state& r = ub_run();
    ub_device_state& d = ub_device();
    d.variant = 0;
    const std::string& n = r.device;
    if (n == "20V8" || starts_with(n, "16V8") || n == "24V10") {
        probe_mode_variant();
        jed_pass_header();
    }
    if (d.variant == 1) return; // the probe's description stays
    // Variant 0 (no probe) and -1 (no matching fuse pair) fall to the plain name; 16V8HD with
    // variant 2 loads HD16V8_2.
    if (d.variant == 2 || d.variant == 3) load(probe_base() + (d.variant == 2 ? "_2" : "_3"));
    else load(n);
}

void probe_mode_variant() {
    ub_device_state& d = ub_device();
    load(probe_base() + "_1");
    // Low starts at the description's bound and high at 0, so with no cells counted and a positive
    // bound the window comes out empty.
    int low = d.dev->index_value_3, high = 0;
    const bool hd = ub_run().device == "16V8HD";
    for (const pdf_cell* c = d.dev->cells; c; c = c->next) {
        if (hd && c->extra_number == 4) continue;
        low = std::min<int>(low, c->stmt_1500_value);
        high = std::max<int>(high, c->stmt_1500_value);
    }
    read_mode_fuses(d.dev->stmt_1510_value, d.dev->stmt_1520_value, low, high);
}

// Reads the map's fields from the current position: only the fuses of L
// fields count, and fuses that no L field gives take the F default.
void read_mode_fuses(int first, int second, int low, int high) {
    ub_device_state& d = ub_device();
    const int bound = d.dev ? d.dev->index_value_3 : 0;
    d.variant = -1;
    d.window_low = low;
    d.window_high = high;
    d.has_window = high >= low;
    const int width = d.has_window ? high - low + 1 : 0;
    // -1 marks a fuse that no L field has given. With low 2048 and high 2055 there are 8 entries,
    // and fuse 2050 is entry 2.
    std::vector<signed char> window(static_cast<std::size_t>(width), -1);
    int s1 = -1, s2 = -1, def = -1;
    jed_input& j = in();
    auto pass_to_next_field = [&] {
        while (j.cur != '*' && j.cur != jed_etx && j.cur != jed_eof) jed_next(j);
        if (j.cur == '*') do jed_next(j); while (is_blank(j.cur));
    };
    while (is_blank(j.cur)) jed_next(j);
    while (j.cur != jed_etx && j.cur != jed_eof) {
        if (j.cur == 'F' && def < 0) {
            jed_next(j);
            if (j.cur == '0' || j.cur == '1') def = j.cur - '0';
        } else if (j.cur == 'L') {
            jed_next(j);
            std::int64_t a = 0;
            if (read_decimal(j, a)) {
                while (j.cur != '*' && j.cur != jed_etx && j.cur != jed_eof && a <= bound) {
                    if (j.cur == '0' || j.cur == '1') {
                        const int st = j.cur - '0';
                        if (a == first) s1 = st;
                        if (a == second) s2 = st;
                        if (d.has_window && a >= low && a <= high) window[static_cast<std::size_t>(a - low)] = static_cast<signed char>(st);
                        // Only a 0 or 1 advances the address; blanks and line ends between digits
                        // do not.
                        ++a;
                    }
                    jed_next(j);
                }
            }
        }
        pass_to_next_field();
    }
    if (def < 0) def = 0;
    if (s1 < 0) s1 = def;
    if (s2 < 0) s2 = def;
    for (signed char& w : window)
        if (w < 0) w = static_cast<signed char>(def);
    d.window = std::move(window);
    // With F0 and an L field that sets only the first fuse to 1, s1 is 1 and s2 is 0, hence
    // variant 2; two zeros leave -1.
    if (s1 == 0 && s2 == 1) d.variant = 1;
    else if (s1 == 1 && s2 == 0) d.variant = 2;
    else if (s1 == 1 && s2 == 1) d.variant = 3;
}
