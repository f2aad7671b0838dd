/*
 * Reads, changes and formats the line settings, held as one line of text, and converts received
 * bytes for the screen and the capture. setup_read splits a line into values, the next_ functions
 * step a value through its choices, combination_refused tests the result and setup_line puts it
 * back into the form setup_read splits. The functions share no changing state, and those that read
 * or write files report failure by their result.
 */
#include "handoff/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace {

constexpr long baud_rates[] = {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// The sign and the digits (at most 9) at the start of a text, blanks
// around it taken off; whole when the digits run to its end.
struct leading_number {
    long value = 0;
    bool whole = false;
};
// Stopping after nine digits keeps the value within a 32-bit long. Ten digits such as 1234567890
// give 123456789 with whole false, and a sign with no digit after it gives 0, also not whole.
leading_number read_leading(std::string_view s) {
    s = trim_blanks(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    leading_number n;
    std::size_t i = 0;
    for (; i < s.size() && i < 9 && s[i] >= '0' && s[i] <= '9'; ++i) n.value = n.value * 10 + (s[i] - '0');
    n.whole = i > 0 && i == s.size();
    if (negative) n.value = -n.value;
    return n;
}

// A whole number with blanks around it, as the settings hold them.
bool read_whole_number(std::string_view s, long& out) {
    const leading_number n = read_leading(s);
    if (n.whole) out = n.value;
    return n.whole;
}

// The value of the leading number of a text, 0 when it has none.
long leading_value(std::string_view s) { return read_leading(s).value; }

} // namespace

std::string first_line(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == static_cast<char>(ch_eof)) break;
        out += c;
    }
    return out;
}

// An empty file succeeds with an empty line; on failure line is left unchanged.
bool read_first_line(const std::string& name, std::string& line, std::string& reason, bool& missing) {
    missing = false;
    errno = 0;
    file_ptr f = os_open_input(name, "rb");
    if (!f) {
        const int e = errno;
        missing = e == ENOENT || !os_exists(name);
        reason = name + ": " + std::strerror(e ? e : ENOENT);
        return false;
    }
    std::string got;
    for (;;) {
        const int c = std::fgetc(f.get());
        if (c == EOF || c == '\r' || c == '\n' || c == ch_eof) break;
        got += static_cast<char>(c);
    }
    // fgetc returns EOF for a read fault as well as at the end of the file, so the two are told
    // apart here.
    if (std::ferror(f.get())) {
        reason = name + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    line = got;
    return true;
}

// The new bytes go to a separate file that takes the target's name only once it is written and
// closed, so a failed write leaves the old contents in place.
bool write_replacing(const std::string& name, std::string_view bytes, std::string& reason) {
    const std::string target = os_find_input(name);
    const std::string partial = target + ".$$$";
    errno = 0;
    file_ptr f = os_create(partial, "wb");
    if (!f) {
        reason = partial + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    const int write_errno = errno;
    // os_close stands first in the test so that it runs after a short write too, before the
    // partial file is removed.
    if (!os_close(f) || !written) {
        reason = partial + ": " + std::strerror(write_errno ? write_errno : EIO);
        os_remove(partial);
        return false;
    }
    if (!os_rename(partial, target, false)) {
        reason = target + ": " + std::strerror(errno ? errno : EIO);
        os_remove(partial);
        return false;
    }
    return true;
}

// In "COM1: 1200 ,E, 7 , 1 " the first five characters give the port COM1: and the rest of that
// item the baud 1200, or 0 when nothing follows. The last item takes everything after the third
// comma, so a fifth item makes it no whole number and the line is refused. out is set only on
// success.
bool setup_read(std::string_view line, setup_values& out, std::string& reason) {
    std::string_view items[4];
    std::string_view rest = line;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = rest.find(',');
        if (comma == std::string_view::npos && i < 3) {
            reason = "HANDOFF.DAT does not hold four settings";
            return false;
        }
        items[i] = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    setup_values v;
    const std::string_view first = trim_blanks(items[0]);
    v.port = std::string(first.substr(0, 5));
    v.baud = first.size() > 5 ? leading_value(first.substr(5)) : 0;
    v.parity = std::string(trim_blanks(items[1]));
    if (!read_whole_number(items[2], v.data_bits) || !read_whole_number(items[3], v.stop_bits)) {
        reason = "HANDOFF.DAT: the data and stop bits are not numbers";
        return false;
    }
    out = v;
    return true;
}

std::string shown_number(long v) {
    return (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v);
}

// COM1:, 1200, Even, 7 and 1 give "COM1: 1200 ,E, 7 , 1 " and the line end.
std::string setup_line(const setup_values& v) {
    return v.port + shown_number(v.baud) + " ," + parity_letter(v.parity) + "," + shown_number(v.data_bits) + " ," +
           shown_number(v.stop_bits) + " \r\n";
}

std::string next_port(const std::string& port) {
    if (port == "COM2:") return "COM1:";
    if (port == "COM1:") return "COM2:";
    return port;
}

// 4800 wraps round to 75, and a rate not in the table, such as the 0 of a line without one, also
// goes to 75.
long next_baud(long baud) {
    constexpr std::size_t n = sizeof baud_rates / sizeof baud_rates[0];
    for (std::size_t i = 0; i < n; ++i)
        if (baud_rates[i] == baud) return baud_rates[(i + 1) % n];
    return baud_rates[0];
}

// Only the first letter decides, so the E of a stored line and the word Even both lead to Odd.
std::string next_parity(const std::string& shown) {
    if (shown.empty()) return shown;
    switch (shown[0]) {
    case 'N': return "Even";
    case 'E': return "Odd";
    case 'O': return "Mark";
    case 'M': return "Space";
    case 'S': return "None";
    default: return shown;
    }
}

long next_data_bits(long bits) { return bits == 8 ? 4 : bits + 1; }

long next_stop_bits(long bits) {
    if (bits == 1) return 2;
    if (bits == 2) return 1;
    return bits;
}

std::string parity_letter(const std::string& shown) { return shown.substr(0, 1); }

// Refuses 4 data bits without parity and 8 with it. An empty parity counts as not N.
bool combination_refused(const setup_values& v) {
    const std::string p = parity_letter(v.parity);
    return (p == "N" && v.data_bits == 4) || (p != "N" && v.data_bits == 8);
}

// A quoted item keeps its commas and blanks, an unquoted one ends at a comma and loses trailing
// blanks: "A,B" gives A,B but without the quotes just A.
std::string zzz_first_item(std::string_view text) {
    std::string_view s = text;
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    std::string item;
    if (!s.empty() && s.front() == '"') {
        s.remove_prefix(1);
        for (char c : s) {
            if (c == '"' || c == '\r' || c == '\n' || c == static_cast<char>(ch_eof)) break;
            item += c;
        }
    } else {
        for (char c : s) {
            if (c == ',' || c == '\r' || c == '\n' || c == static_cast<char>(ch_eof)) break;
            item += c;
        }
        while (!item.empty() && is_blank(item.back())) item.pop_back();
    }
    return os_dos_path(item);
}

std::string read_zzz_inp() {
    file_ptr f = os_open_input(zzz_inp, "rb");
    if (!f) return {};
    std::string text;
    // The first item ends on its line: one line is all that is read.
    for (;;) {
        const int c = std::fgetc(f.get());
        if (c == EOF || c == '\n' || c == ch_eof) break;
        text += static_cast<char>(c);
    }
    if (std::ferror(f.get())) return {};
    return zzz_first_item(text);
}

// tty_screen::put starts a new row on CR alone and steps back on ch_left, so LF is dropped and
// ch_bs replaced.
std::string received_filter(std::string_view chunk) {
    std::string out;
    out.reserve(chunk.size());
    for (char c : chunk) {
        if (c == static_cast<char>(ch_lf)) continue;
        out += c == static_cast<char>(ch_bs) ? static_cast<char>(ch_left) : c;
    }
    return out;
}

// Expects the output of received_filter: a CR gains its LF here, and an LF still following it
// would be doubled.
std::string capture_bytes(std::string_view filtered) {
    std::string out;
    out.reserve(filtered.size() + 8);
    for (char c : filtered) {
        out += c;
        if (c == static_cast<char>(ch_cr)) out += static_cast<char>(ch_lf);
    }
    return out;
}
