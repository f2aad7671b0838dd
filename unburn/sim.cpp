// The SIMULATION segment from the map's test vectors (V fields): a comment
// line per vector, then its preload, input, clock and check lines.
#include <array>
#include <string>

#include "common/msg.h"
#include "unburn/unburn.h"

namespace {

// `written` is indexed by pin number and lasts for the whole segment, `prev` holds the state text
// of the vector before, and preload_invert is set afresh for each vector.
struct sim_state {
    std::array<bool, 101> written{};
    std::string prev;
    bool preload_invert = true;
};

sim_state& S() {
    static sim_state s;
    return s;
}

// A pin outside 1 to 100 gets a blank, which the passes in write_vector skip, so a state text
// longer than the pin table adds no signals.
char pin_kind(int pin) { return pin >= 1 && pin <= 100 ? ub_names().kind[static_cast<std::size_t>(pin)] : ' '; }

// Blanks and tabs are dropped wherever they stand in the slot, so "CLK  " gives "CLK". A number
// outside the table gives an empty name.
std::string sim_name(int pin) {
    std::string n;
    if (pin >= 0 && pin <= 100)
        for (char c : ub_names().slot[static_cast<std::size_t>(pin)])
            if (c != ' ' && c != '\t') n += c;
    return n;
}

// One signal reference: a negative number is the low state. Use 0 for
// SETF, CLOCKF and CHECK, 1 for PRELOAD and TEST, 2 looks the name up for a
// tri-state check without writing anything.
std::string write_sim_signal(int number, int use) {
    sim_state& s = S();
    if (number == 0) ub_write("**ERROR\n");
    const int pin = number < 0 ? -number : number;
    // The bound keeps preload nodes above 100 out of the 101-entry table.
    if ((use == 0 || use == 1) && pin <= 100) s.written[static_cast<std::size_t>(pin)] = true;
    const std::string name = sim_name(pin);
    // An empty result tells the caller to leave the check out, because the pin has not been
    // referenced in the segment so far.
    if (use == 2) return pin <= 100 && s.written[static_cast<std::size_t>(pin)] ? name : std::string();
    ub_write((number < 0 ? "/" : "") + name + " ");
    return name;
}

// read_word does not stop at '*', so a state text may carry it at its end, as in "01N*"; the scans
// have to stop there themselves.
bool ends_scan(char c) { return c == '*' || c == '\n' || c == '\r'; }

// The character that ended the word stays current. An end-of-text mark is never skipped or
// consumed, so at that point the word comes back empty.
std::string read_word(jed_input& in) {
    while (in.cur != jed_eof && (is_blank(in.cur) || in.cur == 0)) jed_next(in);
    std::string w;
    while (in.cur != jed_eof && !is_blank(in.cur) && in.cur != 0 && in.cur != jed_etx) {
        w += static_cast<char>(in.cur);
        jed_next(in);
    }
    return w;
}

bool has_record_pin(int pin) {
    for (const out_rec& r : ub_layout().recs)
        if (r.out_pin == pin) return true;
    return false;
}

// Writes one vector in one of three forms: a B or T in the text selects a bank preload or test,
// otherwise a P selects a pin preload, otherwise set, clock and check lines follow. Each form
// stores the text in `prev` for the next comparison.
void write_vector(jed_input& in) {
    sim_state& s = S();
    const int pins = ub_layout().pins;
    const std::string word = read_word(in);
    const std::string text = read_word(in);
    // The extra one leaves room for a '*' attached to the text: with 24 pins, 25 characters pass
    // and 26 warn.
    warn_if(static_cast<int>(text.size()) > pins + 1, 350, word);
    ub_write("\n\n;" + word + " " + text);
    s.preload_invert = true;
    const std::size_t bt = text.find_first_of("BT");
    if (bt != std::string::npos) {
        const char which = text[bt];
        const int bank = text.size() > 1 ? text[1] - '0' : 0;
        bool started = false;
        for (std::size_t i = 2; i < text.size() && !ends_scan(text[i]); ++i) {
            // States start at index 2, after the letter and the bank digit. With 24 pins, index 2
            // is node 26 in bank 0 and 24 + 22 + 2 = 48 in bank 1.
            const int node = pins + (pins - 2) * bank + static_cast<int>(i);
            if (!has_record_pin(node)) continue;
            const char c = text[i];
            if (which == 'B' && (c == '0' || c == '1' || c == 'D' || c == 'U')) {
                // The keyword waits for the first usable state, so a vector without one leaves no
                // empty line behind.
                if (!started) ub_write("\nPRELOAD ");
                started = true;
                write_sim_signal(c == '0' || c == 'D' ? -node : node, 1);
            } else if (which == 'T' && (c == 'L' || c == 'H')) {
                if (!started) ub_write("\nTEST ");
                started = true;
                write_sim_signal(c == 'L' ? -node : node, 1);
            }
        }
        s.prev = text;
        return;
    }
    if (text.find('P') != std::string::npos) {
        ub_write("\nPRELOAD ");
        if (device_is("22V10")) s.preload_invert = false;
        for (std::size_t i = 0; i < text.size() && !ends_scan(text[i]); ++i) {
            const int pin = static_cast<int>(i) + 1;
            const char k = pin_kind(pin), c = text[i];
            if (k != 'O' && k != 'D' && k != 'A') continue;
            bool low;
            if (c == '0' || c == 'D') low = true;
            else if (c == '1' || c == 'U') low = false;
            else continue;
            // For the 22V10 the sense is turned round: a '0' writes the plain name there and the
            // "/" form on other devices.
            if (!s.preload_invert) low = !low;
            write_sim_signal(low ? -pin : pin, 1);
        }
        s.prev = text;
        return;
    }
    auto level = [](char c) { return c == '0' || c == '1' || c == 'D' || c == 'U'; };
    // Only driven levels count as a change. After "01L" the text "01H" writes no SETF, while "00L"
    // does, and then lists each driven pin, not just the changed one. The first vector always
    // counts as changed.
    bool changed = s.prev.empty();
    for (std::size_t i = 0; i < text.size() && !ends_scan(text[i]) && !changed; ++i)
        if (level(text[i]) && (i >= s.prev.size() || s.prev[i] != text[i])) changed = true;
    if (changed) {
        bool started = false;
        for (std::size_t i = 0; i < text.size() && !ends_scan(text[i]); ++i) {
            const int pin = static_cast<int>(i) + 1;
            const char k = pin_kind(pin), c = text[i];
            if (k == 'G' || k == 'V' || k == ' ' || !level(c)) continue;
            if (!started) ub_write("\nSETF ");
            started = true;
            write_sim_signal(c == '0' || c == 'D' ? -pin : pin, 0);
        }
    }
    bool started = false;
    for (std::size_t i = 0; i < text.size() && !ends_scan(text[i]); ++i) {
        const int pin = static_cast<int>(i) + 1;
        // Both the pin kind and the state must be 'C'; a 'C' state on another kind of pin writes
        // nothing.
        if (pin_kind(pin) != 'C' || text[i] != 'C') continue;
        if (!started) ub_write("\nCLOCKF ");
        started = true;
        write_sim_signal(pin, 0);
    }
    started = false;
    for (std::size_t i = 0; i < text.size() && !ends_scan(text[i]); ++i) {
        const int pin = static_cast<int>(i) + 1;
        const char k = pin_kind(pin), c = text[i];
        if (k != 'O' && k != 'D' && k != 'A') continue;
        if (c == 'L' || c == 'H') {
            if (!started) ub_write("\nCHECK ");
            started = true;
            write_sim_signal(c == 'L' ? -pin : pin, 0);
        } else if (c == 'Z') {
            // This pass runs last, so pins named by the SETF or CLOCKF of the same vector already
            // count as referenced.
            const std::string name = write_sim_signal(pin, 2);
            if (name.empty()) continue;
            if (!started) ub_write("\nCHECK ");
            started = true;
            ub_write("^" + name + " ");
        }
    }
    s.prev = text;
}

} // namespace

void write_simulation() {
    if (!ub_run().sim || ub_reader().no_vector) return;
    sim_state& s = S();
    // Pins and text left from an earlier call would otherwise affect the first vector.
    s = sim_state{};
    jed_input& in = ub_run().in;
    jed_rewind(in);
    ub_write("\nSIMULATION");
    seek_stx(in);
    pass_field(in);
    // The scan starts on the character that ended the header field, so the first turn steps past
    // it.
    bool advance = true;
    while (in.cur != jed_etx && in.cur != jed_eof) {
        if (advance) jed_next(in);
        advance = true;
        if (in.cur == jed_etx || in.cur == jed_eof) break;
        if (is_blank(in.cur) || in.cur == 0 || in.cur == '*') continue;
        if (in.cur == 'V') {
            write_vector(in);
            advance = false; // the character after the state text is current
            continue;
        }
        // Other fields are passed over whole, so a 'V' inside one is not taken for a vector.
        pass_field(in);
    }
    ub_write("\n");
}
