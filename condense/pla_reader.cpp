/*
 * Reads a PLA file group by group into covers and an equation record, and takes the design's data
 * from the #DVQ directives on the way. pla_read_group prepares the record and calls pla_read,
 * which resets what belongs to one group and runs pla_parse; that loop sorts lines by their first
 * character into directives, keyword lines and cube rows. One static pla_reader_state is shared by
 * these functions, so a device seen earlier stays known for later groups. Order matters: DEVICE
 * before PIN before NODE, .i before .o, and .o before the lines that need the cube description.
 */
#include "condense/pla_reader.h"

#include "common/text.h"

#include <cctype>
#include <cstdint>

#include "common/msg.h"
#include "common/zalloc.h"
#include "condense/args.h"
#include "condense/design.h"
#include "condense/devices.h"
#include "condense/run.h"
#include "condense/workfiles.h"
#include "condense/kit/cover.h"

namespace {

constexpr int ctrl_z = 0x1a;
constexpr long long number_cap = 1000000000000LL; // longer numbers saturate here
constexpr long label_number_cap = 1000000000L;
constexpr int signal_limit = INT16_MAX;  // signal numbers are 16-bit

pla_reader_state& st() {
    static pla_reader_state s;
    return s;
}

// The next character; a Ctrl-Z ends the file and stays in the stream.
int next_char(std::FILE* in) {
    const int c = pla_getc(in);
    if (c == ctrl_z) {
        // Since the Ctrl-Z stays in the stream, a further call meets it again and gives EOF again,
        // just as at a real end of file.
        pla_ungetc(c, in);
        return EOF;
    }
    return c;
}

bool is_separator(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A whole word as a decimal number with an optional sign; false for any
// other word. Long numbers saturate.
bool parse_number(std::string_view w, long long& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < w.size() && (w[i] == '-' || w[i] == '+')) negative = w[i++] == '-';
    // Refuses an empty word and a sign standing alone.
    if (i == w.size()) return false;
    long long v = 0;
    for (; i < w.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(w[i]))) return false;
        // The test comes before the multiplication, so v stays below ten times the cap and cannot
        // overflow, however many digits follow. The loop still runs on to check that they are
        // digits.
        if (v < number_cap) v = v * 10 + (w[i] - '0');
    }
    if (v > number_cap) v = number_cap;
    value = negative ? -v : v;
    return true;
}

// The next word as a number; false when it is none.
bool read_number(std::FILE* in, long long& value) {
    std::string w;
    return pla_word(in, w) && parse_number(w, value);
}

int design_signals() { return design().P + design().N; }

// A label's number, where it is only checked: 0, or a signal of the
// device (1 to P+N).
void check_label_number(const pla_label_parts& l, int message) {
    fatal_if(!l.number_ok || l.number < 0 || l.number > design_signals(), message);
}

// The signal a PIN or NODE label enters: its number, with -mo a node
// line's number counted within the nodes, or the next free number for a
// label without one.
int directive_signal(const pla_label_parts& l, bool node_line) {
    // With P = 20 and N = 10, a label without a number gets 31 if it is the first, as
    // directive_device starts next_signal at 30. With -mo, number 3 on a NODE line is signal 20 +
    // 3 = 23.
    pla_reader_state& s = st();
    const design_state& d = design();
    fatal_if(!l.number_ok || l.number < 0, 1024);
    if (l.number == 0) {
        // Tested before the increment, so the number handed out still fits the 16-bit signal
        // fields.
        fatal_if(s.next_signal >= signal_limit, 1024);
        return ++s.next_signal;
    }
    if (node_line && run_opts().mo) {
        fatal_if(l.number > d.N, 1024);
        return d.P + static_cast<int>(l.number);
    }
    fatal_if(l.number > design_signals(), 1024);
    return static_cast<int>(l.number);
}

// Reads count labels of a PIN or NODE line into the signal list; true
// when a label carries a number of its own (a signal of the device).
bool read_signal_labels(std::FILE* in, bool node_line) {
    bool numbered = false;
    long long count = 0;
    if (!read_number(in, count)) return numbered;
    std::string word;
    // A line with fewer words than its count ends the loop at the end of the file only, because
    // pla_word goes on to the following lines.
    for (long long i = 0; i < count && pla_word(in, word); ++i) {
        const pla_label_parts l = pla_label_parse(word);
        numbered = numbered || l.number != 0;
        const int signal = directive_signal(l, node_line);
        ptre_signal_entry e{};
        // The entry borrows the characters of l, which lasts for this pass of the loop only.
        e.name = const_cast<char*>(l.name.c_str());
        e.flag = static_cast<std::uint8_t>(l.polarity);
        e.storage = static_cast<std::int16_t>(label_kind(l.attribute));
        e.text = l.text.empty() ? nullptr : const_cast<char*>(l.text.c_str());
        ptre_signal_set(signal, e);
    }
    return numbered;
}

void directive_device(std::FILE* in) {
    pla_reader_state& s = st();
    design_state& d = design();
    std::string name;
    pla_word(in, name);
    // The device has to be selected first, as device_info below supplies the pin and node counts.
    device_select(name);
    s.device_seen = true;
    d.P = device_info().pin_count;
    d.N = device_info().node_count;
    // The numbers 1 to P+N belong to the device. The list is filled up to there with "NC" entries,
    // so that labels without a number are added behind them.
    s.next_signal = d.P + d.N;
    while (ptre_signal_count() < s.next_signal) ptre_signal_append(ptre_signal_count() + 1, "NC");
}

void directive_group(std::FILE* in) {
    long long count = 0;
    if (!read_number(in, count) || count <= 0) return;
    std::string word;
    if (!pla_word(in, word)) return;
    design_group g;
    g.name = word;
    // The count includes the group's name, so the members start at 1: a count of 3 means the name
    // and two members.
    for (long long i = 1; i < count && pla_word(in, word); ++i) g.members.push_back(word);
    design().groups.push_back(std::move(g));
}

// The two words of a directive that carries its value second.
bool second_word(std::FILE* in, std::string& value) {
    std::string first;
    return pla_word(in, first) && pla_word(in, value);
}

// ---- keyword lines ----

void keyword_i(std::FILE* in) {
    pla_reader_state& s = st();
    // The cube description is built from this count by ".o", so a later ".i" can no longer take
    // effect; it is passed over with a warning.
    if (s.desc_ready) {
        warn_if(true, 1013);
        pla_skip_line(in, nullptr);
        return;
    }
    long long n = 0;
    fatal_if(!read_number(in, n) || n < 0, 1001);
    fatal_if(!run_opts().mo && n > term_positions, 1022);
    // More inputs than a cube can hold are refused when the cube
    // description is built.
    s.inputs = static_cast<int>(n > cube_max_size ? cube_max_size + 1 : n);
}

void replace_heads(eqn_record* r, int n) {
    auto** heads = static_cast<eqn_head**>(zcalloc(static_cast<std::size_t>(n), sizeof(eqn_head*)));
    // The record keeps its old heads until the new array is complete. The old ones are freed by
    // the old count, so outputs changes last; afterwards it must match the array, since loops over
    // the heads go by it.
    for (int i = 0; i < n; ++i) heads[i] = head_new();
    for (int i = 0; i < r->outputs; ++i) head_free(r->heads[i]);
    zfree(r->heads);
    r->heads = heads;
    r->outputs = static_cast<std::int16_t>(n);
}

void keyword_o(std::FILE* in, pla_record& pla, eqn_record* r) {
    pla_reader_state& s = st();
    if (s.desc_ready) {
        warn_if(true, 1014);
        pla_skip_line(in, nullptr);
        return;
    }
    // inputs is -1 until ".i" has been read in this group.
    fatal_if(s.inputs < 0, 1002);
    long long n = 0;
    fatal_if(!read_number(in, n) || n <= 0, 1003);
    const bool mo = run_opts().mo;
    fatal_if(!mo && n >= 2, 1004, static_cast<long>(n));
    // A multiple-output group has one output per attribute of a signal
    // that holds an equation.
    const long long limit = mo ? static_cast<long long>(attr_slot_count) * ptre_signal_count() : design_signals();
    // Stands before the casts below, which rely on a bounded n.
    fatal_if(n > limit, 1023);
    replace_heads(r, static_cast<int>(n));
    s.desc = cube_desc_make(s.inputs, static_cast<int>(n));
    s.desc_ready = true;
    // Uses the description in the shared state, so it must follow the two assignments above.
    pla_labels(pla);
}

void keyword_p(std::FILE* in, eqn_record* r, bool informational) {
    long long n = 0;
    if (!read_number(in, n) || informational || !r->heads || r->outputs < 1) return;
    // -1 marks a count of 0 or less, which keyword_end looks for; a count such as 40000 is cut to
    // 32767 to fit the field. With informational set, as for "#.p", the number has only been read
    // past.
    r->heads[0]->pterms = static_cast<std::int16_t>(n <= 0 ? -1 : n > INT16_MAX ? INT16_MAX : n);
}

void keyword_type(std::FILE* in, pla_record& pla) {
    std::string w;
    pla_word(in, w);
    const int flags = pla_type_of(w);
    // A missing or unknown word gives -1. The flags apply to the rows read after this line,
    // because pla_read_cube looks at them row by row.
    fatal_if(flags < 0, 1005);
    pla.pla_type = flags;
}

void keyword_ilb(std::FILE* in, pla_record& pla, eqn_record* r) {
    pla_reader_state& s = st();
    fatal_if(!s.desc_ready, 1006);
    const bool mo = run_opts().mo;
    if (mo) {
        // Signals count from 1, hence the extra element. -1 marks a signal that is no input
        // column, and 0 in column_signal marks a column without a signal.
        s.signal_column.assign(static_cast<std::size_t>(ptre_signal_count()) + 1, -1);
        s.column_signal.assign(static_cast<std::size_t>(s.desc.inputs), 0);
    } else {
        r->vector->count = 0;
    }
    std::string word;
    for (int j = 0; j < s.desc.inputs; ++j) {
        word.clear();
        pla_word(in, word);
        const pla_label_parts l = pla_label_parse(word);
        // The lookup gives a position counted from 0, one below the signal number, so a name it
        // does not find ends up at 0 or less and is refused.
        const int signal = ptre_signal_lookup(l.name.c_str(), 0) + 1;
        fatal_if(signal <= 0, 1024);
        // The name decides which signal is meant; a number in the label only has to be in range.
        check_label_number(l, 1024);
        if (mo) {
            s.signal_column[static_cast<std::size_t>(signal)] = j;
            s.column_signal[static_cast<std::size_t>(j)] = signal;
        } else {
            // Position j of the vector stands for input column j.
            r->vector->signal[r->vector->count++] = static_cast<std::int16_t>(signal);
        }
        // Each input has two parts, the complement first: a label "b" for column 1 goes to index
        // 3, and "b.bar" to index 2.
        pla.label[static_cast<std::size_t>(2 * j + 1)] = word;
        pla.label[static_cast<std::size_t>(2 * j)] = word + ".bar";
    }
    if (mo) {
        // The design gets copies of its own, which stay when the reader's state is reset.
        design().signal_column = s.signal_column;
        design().column_signal = s.column_signal;
    }
}

void keyword_ob(std::FILE* in, pla_record& pla, eqn_record* r) {
    pla_reader_state& s = st();
    fatal_if(!s.desc_ready, 1006);
    std::string word;
    for (int k = 0; k < s.desc.outputs; ++k) {
        word.clear();
        pla_word(in, word);
        const pla_label_parts l = pla_label_parse(word);
        const int signal = ptre_signal_lookup(l.name.c_str(), 0) + 1;
        fatal_if(signal <= 0, 1025);
        check_label_number(l, 1025);
        eqn_head* h = r->heads[k];
        head_set_name(h, l.name.c_str());
        head_set_attr_name(h, l.attribute.c_str());
        // The mode is 1 at the start of a group and becomes 0 by the directive ESPRESSO with
        // -Dcheck, which therefore has to stand before this line to count.
        h->state = eqn_mode() == 0 ? state_off : state_on;
        h->name.attr = static_cast<std::int16_t>(label_attr(l.attribute));
        h->name.assign = static_cast<std::int16_t>(label_kind(l.attribute));
        h->name.polarity = static_cast<std::uint8_t>(l.polarity);
        h->name.signal = static_cast<std::int16_t>(signal);
        pla.label[static_cast<std::size_t>(s.desc.first_output + k)] = word;
    }
}

void keyword_label(std::FILE* in, pla_record& pla) {
    pla_reader_state& s = st();
    fatal_if(!s.desc_ready, 1006);
    std::string w;
    long long var = -1;
    // The length test makes sure that something follows "var=" before it is parsed.
    const bool read = pla_word(in, w) && w.size() > 4 && w.compare(0, 4, "var=") == 0 &&
                      parse_number(std::string_view(w).substr(4), var);
    // Variables 0 to inputs - 1 are the binary inputs, the last one the
    // outputs.
    fatal_if(!read || var < 0 || var > s.desc.inputs, 1007);
    const int v = static_cast<int>(var);
    // With 3 inputs and 2 outputs, var=1 names the parts 2 and 3, while var=3 names the two parts
    // from first_output on.
    const int first = v < s.desc.inputs ? 2 * v : s.desc.first_output;
    const int parts = v < s.desc.inputs ? 2 : s.desc.outputs;
    for (int i = 0; i < parts; ++i) {
        std::string label;
        pla_word(in, label);
        pla.label[static_cast<std::size_t>(first + i)] = label;
    }
}

void keyword_phase(std::FILE* in, pla_record& pla, eqn_record* r, bool head_state) {
    pla_reader_state& s = st();
    fatal_if(!s.desc_ready, 1008);
    // ".phase" and "#.phase" are counted apart, so a group may have one of each; a second line of
    // the same kind is passed over with a warning.
    bool& given = head_state ? s.state2_given : s.phase_given;
    if (given) {
        warn_if(true, 1015);
        pla_skip_line(in, nullptr);
        return;
    }
    given = true;
    int c = next_char(in);
    while (c == ' ' || c == '\t') c = next_char(in);
    for (int k = 0; k < s.desc.outputs; ++k) {
        // The digits stand side by side without blanks, as in "10" for two outputs. The first one
        // was read while passing over the blanks, so only the later ones are read here.
        if (k > 0) c = next_char(in);
        fatal_if(c != '0' && c != '1', 1009);
        const std::uint8_t value = c == '1' ? 1 : 0;
        // "#.phase" sets state2 in the heads alone, whereas ".phase" has to keep the phase set of
        // the record and the heads in step.
        if (head_state) {
            r->heads[k]->state2 = value;
        } else {
            pla_set_phase(pla, s.desc, k, value == 1);
            r->heads[k]->phase = value;
        }
    }
}

// ".e": a group whose ".p" line gave 0 or less holds one cube with every
// bit clear, which converts back to GND.
void keyword_end(pla_record& pla, eqn_record* r) {
    pla_reader_state& s = st();
    if (!s.desc_ready || !r->heads || r->outputs < 1) return;
    eqn_head* h = r->heads[0];
    // Goes on only for a head that ".ob" has named and whose ".p" count was stored as -1.
    if (!h->name.name || h->pterms != -1) return;
    // Without this cube the group would have neither F nor R, and pla_read would report it as
    // empty.
    cover_ptr c = cover_new(s.desc, 1);
    cover_add_empty(*c);
    (h->name.polarity == 1 ? pla.F : pla.R) = std::move(c);
    const run_options& o = run_opts();
    if (o.input_kind == kind_pla && o.min) h->pterms = 1;
}

// A '.' line; true at the end of the group.
bool keyword_line(std::FILE* in, pla_record& pla, eqn_record* r) {
    const pla_reader_state& s = st();
    // These tests run for each keyword line, not once per group, so a missing DEVICE or PIN line
    // is found at the first keyword.
    fatal_if(!s.device_seen, 1019);
    fatal_if(device_info().pin_count > 0 && !s.pin_seen, 1020);
    // Added nodes (labels numbered 0) are the design's own and may stand
    // on a device without nodes; a node of the device may not.
    fatal_if(device_info().node_count == 0 && s.device_node_seen, 1021);
    // The functions below read only the words they need. What else stands on the line goes back to
    // pla_parse, which treats it as if it began a line.
    std::string k;
    pla_word(in, k);
    if (k == ".i") keyword_i(in);
    else if (k == ".o") keyword_o(in, pla, r);
    else if (k == ".p") keyword_p(in, r, false);
    else if (k == ".e" || k == ".end") {
        keyword_end(pla, r);
        return true;
    } else if (k == ".type") keyword_type(in, pla);
    else if (k == ".ilb") keyword_ilb(in, pla, r);
    else if (k == ".ob") keyword_ob(in, pla, r);
    else if (k == ".label") keyword_label(in, pla);
    else if (k == ".phase") keyword_phase(in, pla, r, false);
    else pla_skip_line(in, nullptr);
    return false;
}

void cube_row(std::FILE* in, pla_record& pla, eqn_record* r) {
    pla_reader_state& s = st();
    if (r->heads && r->outputs > 0) {
        eqn_head* h = r->heads[0];
        // Once a cube row comes, a phase from ".phase" outweighs the state from "#.phase", which
        // is unset.
        if (h->phase != unset8 && h->state2 != unset8) h->state2 = unset8;
    }
    // s.line goes in by reference, because a row may run over several lines; the newline after a
    // complete row is left for pla_parse to count.
    const row_outcome out = pla_read_cube(in, s.desc, pla, s.line);
    if (out.split && !s.split_warned) {
        s.split_warned = true;
        warn_if(true, 1010);
    }
    // A bad row costs only itself: it is reported with the line of its bad character, the rest of
    // that line is shown, and the reading goes on. A row cut short by the end of the file gets no
    // warning here.
    if (out.status == row_status::dropped) {
        warn_if(true, 1012, out.bad_line);
        std::fputs(out.rest.c_str(), stdout);
        std::fflush(stdout);
    }
}

} // namespace

int pla_getc(std::FILE* in) {
    // The kit's row reading takes its characters from here too, through the read_char call-back,
    // so the bound on the line length holds for cube rows as well.
    const int c = std::getc(in);
    long& column = st().column;
    if (c == '\n') {
        column = 0;
    } else if (c != EOF) {
        // A line past the bound is no PLA text (an endless device, a file
        // of one huge line): the reader stops there.
        fatal_if(++column > pla_line_bound, 1026, pla_line_bound);
    }
    return c;
}

void pla_ungetc(int c, std::FILE* in) {
    if (c == EOF) return;
    std::ungetc(c, in);
    // A newline put back needs no correction: the column is already 0, and reading the newline
    // again sets it to 0 once more.
    if (c != '\n' && st().column > 0) --st().column;
}

pla_reader_state& pla_reader() { return st(); }
void pla_reader_reset() { st() = pla_reader_state{}; }

// Null until ".o" has been read in the present group. The pointer leads into the shared state, so
// the next group overwrites what it shows.
const cube_desc* pla_cube_desc() { return st().desc_ready ? &st().desc : nullptr; }
pla_end pla_read_end() { return st().last; }

// Blanks and line ends before the word are passed over, so the word may stand on a later line. The
// result is false only at the end of the file.
bool pla_word(std::FILE* in, std::string& word) {
    word.clear();
    int c = next_char(in);
    while (is_separator(c)) {
        if (c == '\n') ++st().line;
        c = next_char(in);
    }
    while (c != EOF && !is_separator(c)) {
        word += static_cast<char>(c);
        c = next_char(in);
    }
    // The separator goes back, so that a newline after the word is counted by whoever reads on.
    if (c != EOF) pla_ungetc(c, in);
    return !word.empty();
}

void pla_skip_line(std::FILE* in, std::FILE* copy) {
    for (int c = next_char(in); c != EOF; c = next_char(in)) {
        // The copy gets the characters together with the newline that ends the line.
        if (copy) std::fputc(c, copy);
        if (c == '\n') {
            ++st().line;
            return;
        }
    }
}

// "A.D+:12/x" is taken from left to right: name "A", attribute "D", polarity 1, number 12 and text
// "x". Each part may be missing, but a text is found only behind a number part, because without a
// colon the search for one runs to the end.
pla_label_parts pla_label_parse(std::string_view label) {
    pla_label_parts l;
    std::size_t i = 0;
    // Moves i up to the next stop character or the end and returns what it passed; the stop itself
    // is left for the caller to look at.
    const auto until = [&](std::string_view stops) {
        const std::size_t from = i;
        while (i < label.size() && stops.find(label[i]) == std::string_view::npos) ++i;
        return std::string(label.substr(from, i - from));
    };
    l.name = until(".+-:");
    if (i < label.size() && label[i] == '.') {
        ++i;
        l.attribute = until("+-:");
    }
    while (i < label.size() && (label[i] == '+' || label[i] == '-')) l.polarity = label[i++] == '+' ? 1 : 0;
    until(":");
    if (i < label.size() && label[i] == ':') {
        ++i;
        const std::string number = until("/");
        l.number = 0;
        for (char c : number) {
            if (!std::isdigit(static_cast<unsigned char>(c))) {
                // Only marked here, as the message depends on the line the label stands on; the
                // callers give it.
                l.number_ok = false;
                break;
            }
            // Further digits are ignored once the number has reached the cap, which is far above
            // any signal number, so it still fails the range checks.
            if (l.number < label_number_cap) l.number = l.number * 10 + (c - '0');
        }
    }
    if (i < label.size() && label[i] == '/') l.text = std::string(label.substr(i + 1));
    return l;
}

namespace {

// The result is a view into the argument and lives no longer than that text does.
std::string_view drop_xor_prefix(std::string_view a, int* amount = nullptr) {
    if (a.substr(0, 5) == "XORL_") {
        if (amount) *amount = 10000;
        return a.substr(5);
    }
    if (a.substr(0, 5) == "XORR_") {
        if (amount) *amount = 20000;
        return a.substr(5);
    }
    if (amount) *amount = 0;
    return a;
}

} // namespace

int label_kind(std::string_view attribute) {
    // The prefix does not count for the kind: "XORL_D" gives 10, just as "D" does.
    const std::string_view a = drop_xor_prefix(attribute);
    for (const char* w : {"FB", "X"})
        if (a == w) return 24;
    for (const char* w : {"G", "LAT", "L"})
        if (a == w) return 700;
    for (const char* w : {"Q", "REG", "D", "T", "T1", "T2", "S", "J", "K", "R"})
        if (a == w) return 10;
    return 0;
}

int label_attr(std::string_view attribute) {
    // The prefix is added to the code of the word behind it: "XORL_T" gives 612 + 10000 = 10612.
    // An unknown word adds nothing, so it gives the bare prefix amount, or 0, which is also the
    // code of "D".
    int amount = 0;
    const std::string_view a = drop_xor_prefix(attribute, &amount);
    struct entry {
        const char* word;
        int code;
    };
    static constexpr entry codes[] = {
        {"C", 50},      {"CP", 50},    {"RE", 51},  {"AR", 51},    {"SR", 51},   {"PR", 48},   {"AP", 48},
        {"SP", 48},     {"OE", 53},    {"LE", 53},  {"CE", 53},    {"CMBF", 49}, {"PRLD", 96}, {"TURBO", 800},
        {"SETUP", 52},  {"D", 0},      {"T", 612},  {"XORL", 10000}, {"XORR", 20000}, {"T1", 610}, {"T2", 6105},
        {"R", 608},     {"S", 609},    {"J", 606},  {"K", 607},
    };
    for (const entry& e : codes)
        if (a == e.word) return e.code + amount;
    return amount;
}

// True only for ENDGRP, which pla_parse turns into the end of the signal; unknown directives are
// passed by without a message.
bool pla_directive(std::FILE* in) {
    pla_reader_state& s = st();
    std::string k, w;
    pla_word(in, k);
    if (equal_blind(k, "ENDGRP")) {
        pla_word(in, w);
        return true;
    }
    if (equal_blind(k, "MEMORY")) {
        long long v = 0;
        // A value that is no number or does not fit 32 bits leaves the earlier one in place.
        if (second_word(in, w) && parse_number(w, v) && v >= 0 && v <= static_cast<long long>(UINT32_MAX)) {
            s.memory = static_cast<std::uint32_t>(v);
            run_carried().memory = s.memory;
        }
    } else if (equal_blind(k, "ESPRESSO")) {
        if (second_word(in, w) && w == "-Dcheck") set_eqn_mode(0);
    } else if (equal_blind(k, "WARNCNT")) {
        long long v = 0;
        if (second_word(in, w) && parse_number(w, v) && v > 0) {
            // The carried count keeps the 16-bit warning count in range.
            const long long room = INT16_MAX - static_cast<long long>(msg_warning_count());
            // With 32000 warnings counted and 1000 carried, room is 767 and only 767 are added;
            // with no room left nothing is.
            msg_add_warnings(static_cast<int>(v < room ? v : room > 0 ? room : 0));
        }
    } else if (equal_blind(k, "FILENAME")) {
        pla_word(in, w);
        s.file_name = w;
        run_carried().file_name = w;
        design().design_name = w;
    } else if (equal_blind(k, "JED_FILE")) {
        // The output name of the writing run; a name such as "../out" must
        // not be read as a keyword line.
        pla_word(in, w);
    } else if (equal_blind(k, "TITLE")) {
        pla_word(in, w);
        s.title = w;
        design().title = w;
    } else if (equal_blind(k, "DEVICE")) {
        directive_device(in);
    } else if (equal_blind(k, "PIN")) {
        fatal_if(!s.device_seen, 1016);
        fatal_if(s.node_seen, 1017);
        s.pin_seen = true;
        read_signal_labels(in, false);
        design_state& d = design();
        // The signals beyond P+N so far are the added pins. With P+N = 20 and two labels without a
        // number the list has 22 entries, and AP is 2.
        d.AP = static_cast<std::int16_t>(ptre_signal_count() - d.P - d.N);
    } else if (equal_blind(k, "NODE")) {
        fatal_if(!s.pin_seen, 1018);
        s.node_seen = true;
        if (read_signal_labels(in, true)) s.device_node_seen = true;
        design_state& d = design();
        // What the list has gained since the pins are the added nodes: 25 entries with P+N = 20
        // and AP = 2 give 3. A PIN line after this would mix the two counts, which is why it is
        // refused.
        d.AN = static_cast<std::int16_t>(ptre_signal_count() - d.P - d.N - d.AP);
    } else if (equal_blind(k, "GROUP")) {
        directive_group(in);
    }
    return false;
}

void pla_labels(pla_record& pla) { pla_set_labels(pla, st().desc); }

pla_stop pla_parse(std::FILE* in, pla_record& pla, eqn_record* r) {
    pla_reader_state& s = st();
    for (;;) {
        const int c = next_char(in);
        switch (c) {
        case ' ':
        case '\t':
        case '\f':
        case '\r': continue;
        case '\n': ++s.line; continue;
        case EOF: return pla_stop::file_end;
        case '#': {
            // The character goes back so that pla_word returns the whole word with its "#", as it
            // is compared below.
            pla_ungetc(c, in);
            std::string w;
            pla_word(in, w);
            if (w == "#DVQ") {
                if (pla_directive(in)) return pla_stop::signal_end;
            } else if (w == "#.phase") {
                keyword_phase(in, pla, r, true);
            } else if (w == "#.p") {
                keyword_p(in, r, true);
            } else {
                pla_skip_line(in, nullptr);
            }
            continue;
        }
        case '.':
            pla_ungetc(c, in);
            if (keyword_line(in, pla, r)) return pla_stop::group_done;
            continue;
        default:
            pla_ungetc(c, in);
            // Until ".o" has come, the width of a row is unknown, so such lines are passed over.
            if (s.desc_ready) cube_row(in, pla, r);
            else pla_skip_line(in, nullptr);
            continue;
        }
    }
}

pla_ptr pla_read(std::FILE* in, eqn_record* r) {
    pla_reader_state& s = st();
    // Only what belongs to one group starts anew, the line count included. What the directives
    // have set stays, as they may stand before an earlier group.
    s.line = 1;
    s.split_warned = false;
    s.phase_given = s.state2_given = false;
    s.inputs = -1;
    pla_ptr pla = pla_new(pla_type_f);
    pla->filename = run_opts().input;
    // Set before the parsing, so that a directive inside the group can still change it.
    set_eqn_mode(1);
    const pla_stop stop = pla_parse(in, *pla, r);
    if (stop == pla_stop::signal_end) {
        s.last = pla_end::signal_end;
        return nullptr;
    }
    // The row reading makes the covers with the first row, even one it drops, so both are null
    // only when the group had no row and keyword_end added no cube.
    if (!pla->F && !pla->R) {
        s.last = stop == pla_stop::file_end ? pla_end::file_end : pla_end::empty_group;
        return nullptr;
    }
    // A file that ends inside a group hands the group over as read so far.
    s.last = pla_end::group;
    return pla;
}

pla_ptr pla_read_group(eqn_record* r, std::FILE* in) {
    pla_reader_state& s = st();
    if (!in) in = pla_in();
    if (!s.title) s.title = std::string();
    // The record gets a fresh vector for each group. It stays only if a group is returned;
    // otherwise it is freed below and the pointer set to null.
    zfree(r->vector);
    r->vector = znew<term_vector>();
    // Each group has to bring its own ".i" and ".o"; the description of the last one must not be
    // used for its rows.
    s.desc_ready = false;
    s.desc = cube_desc{};
    pla_ptr pla;
    if (in) pla = pla_read(in, r);
    else s.last = pla_end::file_end;
    if (!pla) {
        zfree(r->vector);
        r->vector = nullptr;
    }
    return pla;
}
