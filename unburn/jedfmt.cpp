/*
 * Holds a JEDEC file as bytes with a one-character look-ahead and gives the field readers their
 * scanning steps, character tests, number reading and checksums. Loading sets the bounds but reads
 * no character, so jed_rewind or jed_next must come before any test of the current one. The
 * scanning functions then share the position and current character, and leave the current
 * character on the first one they did not consume. The checksums work apart from that: one is
 * built up fuse by fuse, the other runs straight over the bytes.
 */
#include "unburn/jedfmt.h"

#include <cctype>
#include <fstream>
#include <iterator>

#include "common/msg.h"
#include "platform/files.h"

namespace {
void settle_end(jed_input& in) {
    in.end = in.bytes.size();
    // One final Ctrl-Z is left out of the text but stays in bytes, from where a rewrite can still
    // copy it.
    if (in.end > 0 && in.bytes[in.end - 1] == 0x1A) --in.end;
    in.pos = 0;
    in.cur = jed_eof;
}
} // namespace

bool jed_load(jed_input& in, const std::string& path) {
    file_ptr f = os_open_input(path, "rb");
    if (!f) return false;
    in.bytes.clear();
    unsigned char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) in.bytes.insert(in.bytes.end(), buffer, buffer + n);
    // The error flag has to be read before the file is closed. After a read error the bytes read
    // so far are kept and set up all the same.
    const bool ok = !std::ferror(f.get());
    os_close(f);
    settle_end(in);
    return ok;
}

void jed_set_text(jed_input& in, std::string_view text) {
    in.bytes.assign(text.begin(), text.end());
    settle_end(in);
}

void jed_rewind(jed_input& in) {
    in.pos = 0;
    jed_next(in);
}

int jed_next(jed_input& in) {
    if (in.pos >= in.end) {
        // With pos at end + 1, further calls stay at the end. Bytes are unsigned, so a byte 255 is
        // not mistaken for jed_eof.
        in.pos = in.end + 1; // past the end: the current character is eof
        in.cur = jed_eof;
        return in.cur;
    }
    in.cur = in.bytes[in.pos++];
    return in.cur;
}

int jed_peek(const jed_input& in) { return in.pos < in.end ? in.bytes[in.pos] : jed_eof; }

std::size_t jed_cur_index(const jed_input& in) { return in.cur == jed_eof ? in.end : in.pos - 1; }

bool is_blank(int c) { return c == 8 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

bool field_valid(int c) {
    if (c < 'A' || c > 'X') return false;
    switch (c) {
    case 'B': case 'E': case 'H': case 'I': case 'J': case 'K': case 'M': case 'O': case 'U': case 'W': return false;
    default: return true;
    }
}

bool field_handled(int c) { return field_valid(c) && c != 'D'; }

bool is_test_letter(int c) {
    switch (c) {
    case 'B': case 'C': case 'D': case 'F': case 'H': case 'K': case 'L': case 'N':
    case 'P': case 'R': case 'T': case 'U': case 'X': case 'Z': return true;
    default: return false;
    }
}

// isxdigit is defined just for unsigned char values and EOF, hence the range test before it.
bool is_hex_digit(int c) { return c >= 0 && c < 256 && std::isxdigit(c); }

bool at_line_end(const jed_input& in) { return in.cur == '\n' || (in.cur == '\r' && jed_peek(in) == '\n'); }

void skip_blanks(jed_input& in) {
    // The current character is left behind whatever it is, which is how skip_to_star gets past the
    // '*'.
    do {
        jed_next(in);
    } while (is_blank(in.cur));
    fatal_if(in.cur == jed_eof, in.eof_message, in.name);
}

void pass_blanks(jed_input& in) {
    if (is_blank(in.cur)) skip_blanks(in);
}

void pass_field(jed_input& in) {
    while (in.cur != '*' && in.cur != jed_etx && in.cur != jed_eof) jed_next(in);
}

void skip_to_star(jed_input& in) {
    pass_field(in);
    if (in.cur == '*') skip_blanks(in);
}

bool seek_stx(jed_input& in) {
    while (in.cur != jed_stx && in.cur != jed_eof) jed_next(in);
    return in.cur == jed_stx;
}

bool read_decimal(jed_input& in, std::int64_t& value) {
    while (is_blank(in.cur)) jed_next(in);
    if (in.cur < '0' || in.cur > '9') return false;
    constexpr std::int64_t cap = 1'000'000'000'000LL;
    value = 0;
    while (in.cur >= '0' && in.cur <= '9') {
        // The value stops growing once it reaches the cap, so it stays at or below
        // 9,999,999,999,999; the remaining digits are still consumed.
        if (value < cap) value = value * 10 + (in.cur - '0');
        jed_next(in);
    }
    return true;
}

std::string hex4(std::uint32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s(4, '0');
    // Digits are set from the right and higher bits fall away, so 0x12345 gives "2345".
    for (int i = 3; i >= 0; --i) {
        s[static_cast<std::size_t>(i)] = digits[value & 15];
        value >>= 4;
    }
    return s;
}

void fuse_sum::add_run(std::int64_t n, int state) {
    // Single fuses first complete the partial byte. With 3 fuses in it and a run of 20, 5 complete
    // it, 8 go in as a whole byte and 7 start the next.
    while (n > 0 && fill != 0) {
        add(state);
        --n;
    }
    const std::int64_t whole = n / 8;
    if (state) sum += static_cast<std::uint32_t>((whole * 255) & 0xFFFFFFFF);
    count += whole * 8;
    n -= whole * 8;
    while (n-- > 0) add(state);
}

std::uint16_t fuse_sum::total(int pad) const {
    // The sum is worked on as a copy, so totals with both pad states can be taken without closing
    // the partial byte.
    std::uint32_t s = sum;
    if (fill > 0) {
        unsigned b = byte;
        if (pad)
            for (int i = fill; i < 8; ++i) b |= 1u << i;
        s += b;
    }
    return static_cast<std::uint16_t>(s & 0xFFFF);
}

std::uint16_t transmission_sum(const jed_input& in, std::size_t stx_index) {
    std::uint32_t s = 0;
    for (std::size_t i = stx_index; i < in.end; ++i) {
        s += in.bytes[i];
        if (in.bytes[i] == jed_etx) break;
    }
    return static_cast<std::uint16_t>(s & 0xFFFF);
}
