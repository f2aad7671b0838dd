// Numbered messages: texts from the program's message file (numbers from
// 100) or built in (below 100), substitution of typed values, error and
// warning counts, the worst state of the run, progress dots and the
// closing summary lines.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

// Severities.
enum : int {
    sev_note = 0,
    sev_error = 1,
    sev_warning = 2,
    sev_fatal = 3,
    sev_system = 4,
    sev_warning_stop = 5,
};

// Worst state of a run (msg_state).
enum : int { state_none = 0, state_errors = 1, state_warnings = 2, state_fatal = 3 };

// One substitution value: "%d" and "%ld" take a number, "%s" a text.
struct msg_value {
    bool is_text = false;
    long number = 0;
    std::string text;

    msg_value(int v) : number(v) {}
    msg_value(long v) : number(v) {}
    msg_value(long long v) : number(static_cast<long>(v)) {}
    msg_value(unsigned v) : number(static_cast<long>(v)) {}
    msg_value(unsigned long v) : number(static_cast<long>(v)) {}
    msg_value(short v) : number(v) {}
    msg_value(const char* s) : is_text(true), text(s ? s : "") {}
    msg_value(std::string_view s) : is_text(true), text(s) {}
    msg_value(const std::string& s) : is_text(true), text(s) {}
};
using msg_values = std::span<const msg_value>;

// The message file of the run.
void msg_open_file(const std::string& name);
void msg_close_file();
bool msg_file_failed();            // the file named to msg_open_file did not open
const std::string& msg_file_name();

// Core operations; the templates below take the values directly.
void msg_report_v(int severity, int number, msg_values values);
void msg_print_v(int number, msg_values values);
void warn_if_v(bool condition, int number, msg_values values);
void error_if_v(bool condition, int number, msg_values values);
void fatal_if_v(bool condition, int number, msg_values values);

template <class... A> void msg_report(int severity, int number, const A&... a) {
    const std::array<msg_value, sizeof...(A)> v{msg_value(a)...};
    msg_report_v(severity, number, v);
}
template <class... A> void msg_print(int number, const A&... a) {
    const std::array<msg_value, sizeof...(A)> v{msg_value(a)...};
    msg_print_v(number, v);
}
template <class... A> void warn_if(bool c, int number, const A&... a) {
    const std::array<msg_value, sizeof...(A)> v{msg_value(a)...};
    warn_if_v(c, number, v);
}
template <class... A> void error_if(bool c, int number, const A&... a) {
    const std::array<msg_value, sizeof...(A)> v{msg_value(a)...};
    error_if_v(c, number, v);
}
template <class... A> void fatal_if(bool c, int number, const A&... a) {
    const std::array<msg_value, sizeof...(A)> v{msg_value(a)...};
    fatal_if_v(c, number, v);
}

// Closing summary: the maximum-memory line, then "processed" (no errors)
// or "terminated" with the counts.
void msg_summary(std::string_view program_name, std::string_view file_name);

int msg_state();
std::int16_t msg_error_count();
std::int16_t msg_warning_count();
void msg_add_warnings(int n);      // a count carried over from an earlier run
bool msg_error_seen();
void msg_clear_error_seen();

// Fills the message buffer (lookup and substitution) and returns it.
const std::string& msg_format(int number, msg_values values);
void msg_lookup(int number);
const std::string& msg_buffer();

// Progress dots, 60 a line.
void msg_dot();
void dots_set(int count);
void dots_end();
void msg_newline();

// Number texts of the substitution (see msg.cpp for the width rule).
std::string itoa_pad(std::int16_t value, int width);
std::string ltoa_pad(std::int32_t value, int width);
// Removes n characters at the start of a text (all of it when shorter).
void delete_chars(std::string& text, std::size_t n);
void insert_text(std::string& buffer, std::size_t pos, std::string_view text);

// Resets the whole module (tests and a fresh run).
void msg_reset();
