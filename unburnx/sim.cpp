// The SIMULATION segment of a VEXA device from the map's test vectors: a
// comment line per vector, then PRELOAD, SETF, CLOCKF and CHECK lines, or
// the PRELOAD and TESTF lines of a buried-node vector, bank by bank.
#include <cstdlib>
#include <string>

#include "common/msg.h"
#include "unburnx/decode.h"
#include "unburnx/unburnx.h"

namespace {

// State that outlives one vector: SETF is worked out against prev, N words against last_word, and
// bank_header joins the banks of a buried-node vector. write_simulation itself clears only prev;
// ux_sim_reset restores all three.
struct sim_state {
    std::string prev;      // the state text of the last plain vector
    std::string last_word; // kept from the start of the program
    // True while the next bank line must still print its PRELOAD or TESTF word.
    bool bank_header = true;
};

sim_state& S() {
    static sim_state s;
    return s;
}

jed_input& in() { return ux_run().in; }

// A number outside the class table reads as a blank, which matches none of the classes tested
// here, so callers need no range check before asking.
char cls(int n) { return n >= 0 && n < cpld_signal_limit ? decoder().signal_class[static_cast<std::size_t>(n)] : ' '; }
bool is_ado(char c) { return c == 'A' || c == 'D' || c == 'O'; }
bool level(char c) { return c == '0' || c == '1' || c == 'D' || c == 'U'; }
bool low_level(char c) { return c == '0' || c == 'D'; }

bool white(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 8; }

// Leaves the white character that ended the word current, not consumed. At the end of the input
// the result can be empty.
std::string read_word() {
    while (in().cur != jed_eof && white(in().cur)) jed_next(in());
    std::string w;
    while (in().cur != jed_eof && !white(in().cur)) {
        w += static_cast<char>(in().cur);
        jed_next(in());
    }
    return w;
}

// The last vector word counted up by one, from its last character back to
// its second; the first never changes.
void count_up(std::string& word) {
    // N0199 becomes N0200: both 9s turn to 0 and carry, then the 1 becomes 2. N999 wraps to N000,
    // as no digit is added.
    for (std::size_t i = word.size(); i-- > 1;) {
        if (word[i] == '9') {
            word[i] = '0';
            continue;
        }
        word[i] = static_cast<char>(word[i] + 1);
        return;
    }
}

// Tells whether an N vector follows on from the last plain vector. After V0012, N0012 matches once
// the letter is changed, a second N0012 matches as a repeat, and N0013 matches after one count. A
// mismatch leaves last counted up all the same.
bool n_vector_handled(const std::string& word) {
    std::string& last = S().last_word;
    if (last.empty() || last[0] != 'N') {
        // Before the first plain vector, last becomes a bare N. count_up cannot change that and no
        // N word with digits equals it, so N vectors are dropped until a plain one sets last_word.
        if (last.empty()) last = "N";
        else last[0] = 'N';
        return word == last;
    }
    if (last == word) return true;
    count_up(last);
    return word == last;
}

} // namespace

// A negative number means low. The notation depends on use: 0 for pin levels, 1 for PRELOAD and
// bank lines, 2 for a high-impedance check, marked ^. Some signals write nothing, yet the callers'
// separating space still follows.
void write_sim_signal(int number, int use) {
    if (number == 0) ux_write("**ERROR\n");
    const bool low = number < 0;
    const int s = std::abs(number);
    std::string name;
    bool listed = false;
    for (const signal_name_rec& r : ux_signal_names())
        if (r.number == s) {
            name = r.name;
            listed = true;
            break;
        }
    if (!listed) {
        if (!ux_signal_names().empty() && cls(s) == 'C') return;
        name = ux_generated_name(s);
    }
    if (s >= cpld_signal_limit) return;
    char& c = decoder().signal_class[static_cast<std::size_t>(s)];
    // The first mention of a signal of class '-' turns it into '?', and later mentions are dropped
    // too. write_simulation then gives one warning 380 for it, however many vectors drive it.
    if (c == '-') {
        c = '?';
        return;
    }
    if (c == '?') return;
    const bool slash = !name.empty() && name[0] == '/';
    std::string text;
    if (low) {
        // A slash in the name is weighed against the level. For /OE, low prints " OE" with use 0
        // but "/OE" with use 1; high prints them the other way round. The blank stands in the
        // slash's place.
        if (!slash) text = "/" + name;
        else if (use == 0) text = " " + name.substr(1);
        else text = name;
    } else {
        if (!slash) text = use == 2 ? "^" + name : name;
        else if (use == 0) text = name;
        else if (use == 1) text = " " + name.substr(1);
        else text = "^" + name.substr(1);
    }
    ux_write(text);
}

void write_vector() {
    sim_state& st = S();
    const cpld_device_rec& d = *ux_reader().device;
    const int pins = d.pin_count;
    const std::string word = read_word();
    const std::string text = read_word();
    // The extra one allows for the star that closes the field, which read_word takes in with the
    // states.
    warn_if(static_cast<long>(text.size()) > pins + 1, 350, word);
    if (!word.empty() && word[0] == 'N' && !n_vector_handled(word)) return;
    ux_write("\n\n;" + word + " " + text);

    std::size_t end = 0;
    while (end < text.size() && text[end] != '*' && text[end] != '\n') ++end;
    const std::string states = text.substr(0, end);
    // Signal p is the state at index p - 1; none beyond the class table.
    auto signal_at = [](std::size_t index) { return static_cast<int>(index) + 1; };

    const std::size_t bt = states.find_first_of("BT");
    const int bank = states.size() > 1 ? states[1] - '0' : 0;
    // Bank 0, or a vector without B or T, starts a new group with its own header word; later banks
    // continue it on bare new lines.
    if (bt == std::string::npos || bank == 0) st.bank_header = true;
    if (bt != std::string::npos) {
        const char kind = states[bt];
        const bool is_n = word[0] == 'N';
        const bool vexa2 = ux_run().device.compare(0, 5, "VEXA2") == 0;
        // This pass only looks for one relevant state. A bank without any prints no header and
        // leaves bank_header set for the next bank.
        for (std::size_t i = 2; i < states.size(); ++i) {
            const char c = states[i];
            const bool relevant = kind == 'B' ? level(c) : (c == 'L' || c == 'H');
            if (!relevant) continue;
            if (kind == 'B') ux_write(st.bank_header ? "\nPRELOAD " : "\n");
            else ux_write(is_n ? "\nCHECK " : st.bank_header ? "\nTESTF " : "\n");
            st.bank_header = false;
            break;
        }
        for (std::size_t i = 2; i < states.size(); ++i) {
            const char c = states[i];
            const bool relevant = kind == 'B' ? level(c) : (c == 'L' || c == 'H');
            if (!relevant) continue;
            // A bank carries pins - 2 states, so e runs on across banks. With 44 pins, index 2
            // gives 1 in bank 0 and 42 + 2 - 1 = 43 in bank 1.
            long e = static_cast<long>(pins - 2) * bank + static_cast<long>(i) - 1;
            if (vexa2 && !is_n) {
                const long h = d.node_count / 2;
                // The first half goes to odd positions and the second to even ones. With 64 nodes
                // h is 32, so 1 and 2 become 1 and 3, while 33 and 34 become 2 and 4.
                e = e > h ? 2 * (e - h) : 2 * e - 1;
            }
            const long target = pins + e + 1;
            const out_rec* rec = nullptr;
            for (const out_rec& r : decoder().lis_out_eqn)
                if (r.pin_num == target || r.node_num == target) {
                    rec = &r;
                    break;
                }
            if (!rec) continue;
            // The pin stands for the output when its class is A, D or O, otherwise the node. A T
            // vector under an N word checks the node in either case.
            int s = is_ado(cls(rec->pin_num)) ? rec->pin_num : rec->node_num;
            if (kind == 'T' && is_n && s <= pins) s = rec->node_num;
            const bool low = kind == 'T' ? c == 'L' : low_level(c);
            write_sim_signal(low ? -s : s, 1);
            ux_write(" ");
        }
        return;
    }

    if (states.find('P') != std::string::npos) {
        ux_write("\nPRELOAD ");
        for (std::size_t i = 0; i < states.size(); ++i) {
            const int p = signal_at(i);
            if (p >= cpld_signal_limit || !is_ado(cls(p)) || !level(states[i])) continue;
            write_sim_signal(low_level(states[i]) ? -p : p, 1);
            ux_write(" ");
        }
        // Leaves prev alone, so the next plain vector is compared with the plain vector before
        // this PRELOAD.
        return;
    }

    bool changed = false;
    for (std::size_t i = 0; i < states.size() && !changed; ++i)
        if (level(states[i]) && (i >= st.prev.size() || st.prev[i] != states[i])) changed = true;
    if (changed) {
        bool started = false;
        for (std::size_t i = 0; i < states.size(); ++i) {
            const int p = signal_at(i);
            if (p >= cpld_signal_limit) continue;
            if (cls(p) == 'G' || cls(p) == 'V') continue;
            // With stg set only the changed levels are listed; without it one change lists them
            // all. From "01" to "00", stg gives pin 2 alone, otherwise pins 1 and 2.
            if (ux_run().stg && i < st.prev.size() && st.prev[i] == states[i]) continue;
            if (!level(states[i])) continue;
            // The keyword waits for the first state that qualifies, since the change may be on a G
            // or V pin alone.
            if (!started) ux_write("\nSETF ");
            started = true;
            write_sim_signal(low_level(states[i]) ? -p : p, 0);
            ux_write(" ");
        }
    }
    bool started = false;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const int p = signal_at(i);
        if (p >= cpld_signal_limit || (states[i] != 'C' && states[i] != 'K')) continue;
        if (!started) ux_write("\nCLOCKF ");
        started = true;
        write_sim_signal(states[i] == 'C' ? p : -p, 0);
        ux_write(" ");
    }
    started = false;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const int p = signal_at(i);
        const char c = states[i];
        if (p >= cpld_signal_limit || !is_ado(cls(p)) || (c != 'L' && c != 'H' && c != 'Z')) continue;
        if (!started) ux_write("\nCHECK ");
        started = true;
        if (c == 'Z') write_sim_signal(p, 2);
        else write_sim_signal(c == 'L' ? -p : p, 0);
        ux_write(" ");
    }
    st.prev = text;
    st.last_word = word;
}

void write_simulation() {
    jed_input& j = in();
    jed_rewind(j);
    ux_write("\nSIMULATION");
    while (j.cur != jed_stx && j.cur != jed_eof) jed_next(j);
    while (j.cur != '*' && j.cur != jed_eof) jed_next(j);
    // With prev empty all levels of the first plain vector count as changed, so its SETF is
    // complete.
    S().prev.clear();
    bool advance = true;
    while (j.cur != jed_etx && j.cur != jed_eof) {
        if (advance) jed_next(j);
        advance = true;
        const int c = j.cur;
        if (c == '\n' || c == '\r' || c == 0 || c == jed_etx || c == ' ' || c == jed_eof) continue;
        if (c == 'V' || c == 'N') {
            // A field that begins with N is a vector only when its word is N
            // and digits; notes are passed over.
            bool vector = c == 'V';
            if (c == 'N') {
                // Looks ahead by index without moving cur, so a note is still skipped whole by the
                // loop below.
                std::size_t k = jed_cur_index(j) + 1;
                std::size_t digits = 0;
                while (k < j.end && j.bytes[k] >= '0' && j.bytes[k] <= '9') {
                    ++k;
                    ++digits;
                }
                vector = digits > 0 && (k >= j.end || white(j.bytes[k]));
            }
            if (vector) {
                write_vector();
                advance = false; // the character after the state text is current
                continue;
            }
        }
        if (c == '*') continue;
        while (j.cur != '*' && j.cur != jed_eof) jed_next(j);
    }
    const int pins = ux_reader().device->pin_count;
    for (int n = 0; n < cpld_signal_limit; ++n)
        if (cls(n) == '?') {
            if (n <= pins) warn_if(true, 380, "PIN", n);
            else warn_if(true, 380, "NODE", n - pins);
        }
}

void ux_sim_reset() { S() = sim_state{}; }
