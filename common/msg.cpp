/*
 * Turns a message number and typed values into log text and keeps the error record of the run. The
 * text comes from a built-in table below 100, else from the message file held in memory; it is put
 * in one shared buffer, has its placeholders replaced there and goes to the log. Buffer, file
 * position, counts and worst state share one object, so a call affects later ones. Errors leave by
 * exception: phase_unwind from error_if_v, main_unwind when the run turns fatal. msg_open_file has
 * to come before lookups from 100 up.
 */
#include "common/msg.h"

#include <cctype>
#include <cstdlib>

#include "common/log.h"
#include "common/profile.h"
#include "common/unwind.h"
#include "common/zalloc.h"

namespace {

constexpr std::size_t buffer_limit = 2999; // characters the message buffer holds
// One below the 16-bit range: read_number narrows what it reads to 16 bits, so no number in the
// file can equal this mark.
constexpr int end_mark = -32768 - 1;       // "end of file" while numbers are read
constexpr int max_number_text = 7;         // an inserted number fills at most 7 characters

struct msg_state_t {
    std::string buffer;
    file_ptr file;
    std::string content; // the message file's text, LF line ends
    std::size_t pos = 0;
    bool usable = true;
    bool failed = false;
    std::string name;
    int last_number = 0;
    // A number read ahead: the position already stands behind it, so the next lookup must take it
    // from here and not read again.
    bool pushed = false;
    int pushed_number = 0;
    std::int16_t errors = 0;
    std::int16_t warnings = 0;
    // The state values are no scale (errors 1, warnings 2), so they are compared for equality and
    // not by size.
    int worst = state_none;
    bool error_seen = false;
    int dots = 0;
};

msg_state_t& st() {
    static msg_state_t s;
    return s;
}

void write_log(std::string_view text) {
    std::FILE* out = log_stream();
    std::fwrite(text.data(), 1, text.size(), out);
    if (out == stdout) std::fflush(out);
}

// Bookkeeping of one severity.
void apply_severity(int severity) {
    msg_state_t& s = st();
    switch (severity) {
    case sev_error:
        ++s.errors;
        s.error_seen = true;
        if (s.worst != state_fatal) s.worst = state_errors;
        break;
    case sev_warning:
        ++s.warnings;
        if (s.worst == state_none) s.worst = state_warnings;
        break;
    case sev_fatal:
        ++s.errors;
        s.error_seen = true;
        s.worst = state_fatal;
        break;
    // Makes the run fatal without counting an error, which is why msg_summary looks at the state
    // as well as at the count.
    case sev_system:
        s.error_seen = true;
        s.worst = state_fatal;
        break;
    case sev_warning_stop:
        ++s.warnings;
        s.error_seen = true;
        s.worst = state_fatal;
        break;
    default:
        break;
    }
}

void set_buffer(std::string text) {
    if (text.size() > buffer_limit) text.resize(buffer_limit);
    st().buffer = std::move(text);
}

void append_buffer(std::string_view text) {
    std::string& b = st().buffer;
    if (b.size() >= buffer_limit) return;
    b.append(text.substr(0, buffer_limit - b.size()));
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The next message number of the file: white space and line ends are
// skipped; characters that form no number leave the position on them
// and give the last number read again.
int read_number() {
    msg_state_t& s = st();
    while (s.pos < s.content.size() && is_blank(s.content[s.pos])) ++s.pos;
    if (s.pos >= s.content.size()) return end_mark;
    std::size_t p = s.pos;
    bool negative = false;
    if (s.content[p] == '-' || s.content[p] == '+') {
        negative = s.content[p] == '-';
        ++p;
    }
    // The position stays on the sign or text. A line without a number therefore counts as a
    // further line of the message read last, and its text is still there for append_line_text.
    if (p >= s.content.size() || !std::isdigit(static_cast<unsigned char>(s.content[p]))) return s.last_number;
    long value = 0;
    while (p < s.content.size() && std::isdigit(static_cast<unsigned char>(s.content[p]))) {
        // Growth stops once the value reaches 1000000, so a long digit run cannot overflow, while
        // its digits are still consumed. The result wraps to 16 bits: 40000 comes back as -25536.
        if (value < 1000000) value = value * 10 + (s.content[p] - '0');
        ++p;
    }
    s.pos = p;
    s.last_number = static_cast<std::int16_t>(negative ? -value : value);
    return s.last_number;
}

void skip_line() {
    msg_state_t& s = st();
    while (s.pos < s.content.size() && s.content[s.pos] != '\n') ++s.pos;
    if (s.pos < s.content.size()) ++s.pos;
}

// Appends the rest of the current line as message text, with escapes
// resolved and a newline at its end.
void append_line_text(bool first_line) {
    msg_state_t& s = st();
    // Leading spaces go from the first line of a message; on further lines those behind the number
    // stay as indentation.
    if (first_line)
        while (s.pos < s.content.size() && s.content[s.pos] == ' ') ++s.pos;
    std::string text;
    while (s.pos < s.content.size()) {
        const unsigned char c = static_cast<unsigned char>(s.content[s.pos]);
        if (c == '\n' || c == 0xFF) break;
        ++s.pos;
        if (c == '\\') {
            if (s.pos >= s.content.size() || s.content[s.pos] == '\n' ||
                static_cast<unsigned char>(s.content[s.pos]) == 0xFF)
                break; // a backslash at the end of the line is dropped
            const char e = s.content[s.pos++];
            text += e == 'n' ? '\n' : e == 'b' ? '\b' : e == 't' ? '\t' : static_cast<char>(e & 0x7F);
            continue;
        }
        text += static_cast<char>(c & 0x7F);
    }
    skip_line();
    text += '\n';
    append_buffer(text);
}

struct builtin {
    int number;
    const char* text;
    // Applied by msg_lookup itself, so such a text makes the run fatal even through msg_print,
    // which is given no severity.
    int own_severity; // -1: none
};

constexpr builtin builtins[] = {
    {0, "|> SYSTEM ERROR Z3  Cannot open the input message file %s.\n", sev_system},
    {5, "|> SYSTEM ERROR Z6  OUT OF MEMORY.\n", sev_system},
    {6, "|> SYSTEM ERROR Z7  ALLOCATING A MEMORY BLOCK SIZE GREATER THAN 64K.\n", sev_system},
    {10, "|> SYSTEM ERROR Z4  Cannot close the input message file %s.\n", sev_fatal},
    {40, "|> SYSTEM ERROR Z1  Cannot open the output message file %s.\n", sev_fatal},
    {50, "|> SYSTEM ERROR Z2  Cannot close the output message file %s.\n", sev_fatal},
    {60, "\n %%%%  %s  %%%% File Processed Successfully.  File: %s.\n %%%%  %s  %%%% ERROR count: %d  WARNING count: %d\n", -1},
    {70, "\n %%%%  %s  %%%% File Processing Terminated.  File: %s.\n %%%%  %s  %%%% ERROR count: %d  WARNING count: %d\n", -1},
    {80, "\n %%%%  %s  %%%% Maximum memory allocated was: %ld bytes.\n", -1},
    {90, "\n|> INTERNAL_ERROR Z9 Call to Ptre function with illegal parameter \n", sev_fatal},
};

const builtin* find_builtin(int number) {
    for (const builtin& b : builtins)
        if (b.number == number) return &b;
    return nullptr;
}

void lookup_missing(int n) {
    msg_state_t& s = st();
    set_buffer("|> SYSTEM ERROR Z5  Input Message File Read Error. Message number is " + std::to_string(n) + "\n");
    const program_id p = common_program();
    if (p == program_id::unburn || p == program_id::unburnx) {
        // Has to run before apply_severity makes the state fatal. A system error counts no error,
        // so a run without errors or warnings gets one here; with warnings one is taken off, as
        // warn_if_v counts its warning before the lookup.
        if (s.worst == state_none) ++s.errors;
        else if (s.worst == state_warnings) --s.warnings;
    }
    apply_severity(sev_system);
}

// Fits a number to a width by padding or cutting on the left: 42 at width 5 gives three blanks and
// 42, 12345 at width 3 gives 345. A width of 0 or less means the natural length, and one above 7
// acts as 7.
std::string number_text(long value, int width) {
    std::string digits = std::to_string(value);
    if (width <= 0) return digits;
    if (width > max_number_text) width = max_number_text;
    const auto w = static_cast<std::size_t>(width);
    if (digits.size() >= w) return digits.substr(digits.size() - w);
    return std::string(w - digits.size(), ' ') + digits;
}

// Works in place and takes the values in order. With the value 42, "%5d" loses the percent sign,
// the 5 and the d, then three blanks and 42 go in at that point. A placeholder with no value left
// is removed and nothing takes its place.
void substitute(msg_values values) {
    std::string& b = st().buffer;
    std::size_t next_value = 0;
    std::size_t i = 0;
    while (i < b.size()) {
        if (b[i] != '%') {
            ++i;
            continue;
        }
        b.erase(i, 1);
        int width = 0;
        while (i < b.size() && std::isdigit(static_cast<unsigned char>(b[i]))) {
            if (width < 1000) width = width * 10 + (b[i] - '0');
            b.erase(i, 1);
        }
        const msg_value* v = next_value < values.size() ? &values[next_value] : nullptr;
        std::string inserted;
        if (i < b.size() && b[i] == 'd') {
            b.erase(i, 1);
            ++next_value;
            // The number is cut to 16 bits, so 40000 prints as -25536; %ld keeps 32 bits. A text
            // value is used up and prints nothing.
            if (v && !v->is_text) inserted = number_text(static_cast<std::int16_t>(v->number), width);
        } else if (i + 1 < b.size() && b[i] == 'l' && b[i + 1] == 'd') {
            b.erase(i, 2);
            ++next_value;
            if (v && !v->is_text) inserted = number_text(static_cast<std::int32_t>(v->number), width);
        } else if (i < b.size() && b[i] == 's') {
            b.erase(i, 1);
            ++next_value;
            if (v) inserted = v->is_text ? v->text : std::to_string(v->number);
        } else {
            // No placeholder: the percent sign and the digits behind it are gone. "%%" gives "%",
            // and stepping over that character keeps it from starting a new placeholder.
            if (i < b.size()) ++i; // the character after the percent sign stays
            continue;
        }
        b.insert(i, inserted);
        // Stepping over the inserted text keeps percent signs inside a value, say in a file name,
        // from being read as placeholders.
        i += inserted.size();
    }
    if (b.size() > buffer_limit) b.resize(buffer_limit);
}

// In zlmjoin the built-in system errors end the program on the console.
bool zlmjoin_system_error(int number) {
    if (common_program() != program_id::zlmjoin) return false;
    const builtin* b = find_builtin(number);
    if (!b) return true; // zlmjoin has no message file: nothing to say
    std::fputs(b->text, stdout);
    std::fflush(stdout);
    // std::exit does not unwind the stack, so the hook has to run first for the program to clean
    // up.
    common_run_exit_cleanup();
    std::exit(1);
}

} // namespace

void msg_reset() {
    msg_state_t& s = st();
    s = msg_state_t{};
}

void msg_open_file(const std::string& name) {
    msg_state_t& s = st();
    log_set_console();
    s.name = name;
    s.failed = false;
    s.usable = true;
    s.content.clear();
    s.pos = 0;
    s.pushed = false;
    s.file = open_data_file(name);
    if (!s.file) {
        s.failed = true;
        return;
    }
    std::string raw;
    // A message file is some kilobytes of text; one past the bound (an
    // endless device) counts as a file that cannot be opened.
    if (!os_read_all(s.file.get(), installation_file_limit, raw)) {
        s.file.reset();
        s.failed = true;
        return;
    }
    // Text mode: CR LF reads as LF, and a Ctrl-Z ends the file.
    if (std::size_t z = raw.find('\x1A'); z != std::string::npos) raw.resize(z);
    s.content.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) s.content += raw[i];
}

void msg_close_file() {
    msg_state_t& s = st();
    if (!s.file) return;
    if (!os_close(s.file)) msg_report(sev_fatal, 10, s.name);
}

bool msg_file_failed() { return st().failed; }
const std::string& msg_file_name() { return st().name; }

// Searches forward from where the last lookup stopped and goes back to the start of the file when
// the wanted number lies behind. This needs a file sorted by ascending number. After 120 was found
// with 130 next, a request for 140 goes on from 130, while one for 110 starts over.
void msg_lookup(int n) {
    msg_state_t& s = st();
    if (n < 100) {
        const builtin* b = find_builtin(n);
        if (!b) return; // an unknown low number leaves the buffer as it was
        set_buffer(b->text);
        if (n == 0) s.usable = false;
        if (b->own_severity >= 0) apply_severity(b->own_severity);
        return;
    }
    if (!s.usable || !s.file) return;

    s.buffer.clear();
    int number;
    if (s.pushed) {
        number = s.pushed_number;
        s.pushed = false;
    } else {
        number = read_number();
    }
    if (number == end_mark || number > n) {
        s.pos = 0;
        number = read_number();
    }
    while (number != end_mark && number < n) {
        skip_line();
        number = read_number();
    }
    if (number != n) {
        lookup_missing(n);
        return;
    }
    append_line_text(true);
    number = read_number();
    // A message goes on over lines that repeat its number or carry none; read_number gives the
    // same number for both.
    while (number == n) {
        append_line_text(false);
        number = read_number();
    }
    // The number behind the message is kept for the next lookup. The end mark is kept too and
    // sends that lookup to the start.
    s.pushed = true;
    s.pushed_number = number;
}

// The reference is to the shared buffer, so the next message changes the text behind it; copy it
// to keep it.
const std::string& msg_format(int number, msg_values values) {
    msg_lookup(number);
    substitute(values);
    return st().buffer;
}

const std::string& msg_buffer() { return st().buffer; }

void msg_report_v(int severity, int number, msg_values values) {
    if (zlmjoin_system_error(number)) return;
    dots_end();
    apply_severity(severity);
    msg_format(number, values);
    write_log(st().buffer);
    // The test is on the state of the run and not on this severity, so even a note unwinds once
    // the run is fatal.
    if (st().worst == state_fatal) throw main_unwind{};
}

void msg_print_v(int number, msg_values values) {
    if (zlmjoin_system_error(number)) return;
    // Comparing with the state before lets msg_summary print after a fatal error: only a lookup
    // that itself turns the run fatal unwinds.
    const int before = st().worst;
    msg_format(number, values);
    write_log(st().buffer);
    if (before != state_fatal && st().worst == state_fatal) throw main_unwind{};
}

void warn_if_v(bool condition, int number, msg_values values) {
    if (!condition) return;
    apply_severity(sev_warning);
    if (number == 0) return;
    dots_end();
    msg_format(number, values);
    write_log(st().buffer);
}

void error_if_v(bool condition, int number, msg_values values) {
    if (!condition) return;
    apply_severity(sev_error);
    if (number != 0) {
        dots_end();
        msg_format(number, values);
        write_log(st().buffer);
    }
    throw phase_unwind{};
}

void fatal_if_v(bool condition, int number, msg_values values) {
    if (!condition) return;
    if (zlmjoin_system_error(number)) return;
    apply_severity(sev_fatal);
    if (number != 0) {
        dots_end();
        msg_format(number, values);
        write_log(st().buffer);
    }
    throw main_unwind{};
}

void msg_summary(std::string_view program_name, std::string_view file_name) {
    dots_end();
    msg_print(80, program_name, static_cast<long>(zalloc_peak()));
    msg_state_t& s = st();
    // A run that ended on a system error, which counts no error, has not
    // succeeded either.
    const bool ok = s.errors == 0 && s.worst != state_fatal;
    // Uses msg_print because msg_report would throw here after a fatal run. The program name is
    // passed twice, as the text shows it on both lines.
    msg_print(ok ? 60 : 70, program_name, file_name, program_name, static_cast<int>(s.errors),
              static_cast<int>(s.warnings));
}

int msg_state() { return st().worst; }
std::int16_t msg_error_count() { return st().errors; }
std::int16_t msg_warning_count() { return st().warnings; }
void msg_add_warnings(int n) {
    msg_state_t& s = st();
    s.warnings = static_cast<std::int16_t>(s.warnings + n);
    if (n > 0 && s.worst == state_none) s.worst = state_warnings;
}
bool msg_error_seen() { return st().error_seen; }
void msg_clear_error_seen() { st().error_seen = false; }

void msg_dot() {
    msg_state_t& s = st();
    // The line break comes before dot 61 and not after dot 60, so dots_end can close a full line
    // without leaving an empty one.
    if (s.dots >= 60) {
        write_log("\n");
        s.dots = 0;
    }
    write_log(".");
    ++s.dots;
}
void dots_set(int count) { st().dots = count; }
void dots_end() {
    msg_state_t& s = st();
    if (s.dots != 0) write_log("\n");
    s.dots = 0;
}
void msg_newline() { write_log("\n"); }

std::string itoa_pad(std::int16_t value, int width) { return number_text(value, width); }
std::string ltoa_pad(std::int32_t value, int width) { return number_text(value, width); }

void delete_chars(std::string& text, std::size_t n) { text.erase(0, n < text.size() ? n : text.size()); }

void insert_text(std::string& buffer, std::size_t pos, std::string_view text) {
    // std::string::insert throws for a position past the end, so such a text is appended.
    if (pos > buffer.size()) pos = buffer.size();
    buffer.insert(pos, text);
}
