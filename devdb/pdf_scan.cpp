#include "devdb/pdf_scan.h"

#include <limits>

#include "common/msg.h"
#include "common/unwind.h"

namespace {

constexpr int ctrl_z = 0x1A;

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The next character, or EOF for good once the file or a Ctrl-Z ends it.
int take(pdf_scan& scan) {
    if (scan.pending != -2) {
        const int c = scan.pending;
        scan.pending = -2;
        return c;
    }
    if (scan.ended) return EOF;
    const int c = scan.file ? std::getc(scan.file) : EOF;
    if (c == EOF || c == ctrl_z) {
        scan.ended = true;
        return EOF;
    }
    // No line of a database is anywhere near this long; an endless one (a
    // device) is a read error rather than a run that never ends.
    if (c == '\n') scan.column = 0;
    else if (++scan.column > pdf_line_bound) pdf_scan_fail();
    return c;
}

void put_back(pdf_scan& scan, int c) {
    if (c != EOF) scan.pending = c;
}

// The next white-space delimited token; empty at the end of the file. The
// blank that ends the token stays unread, so that a line end is still
// there for pdf_scan_end_line.
std::string token(pdf_scan& scan) {
    int c = take(scan);
    while (c != EOF && is_blank(c)) c = take(scan);
    std::string text;
    while (c != EOF && !is_blank(c)) {
        text += static_cast<char>(c);
        c = take(scan);
    }
    put_back(scan, c);
    return text;
}

std::int64_t number_in(pdf_scan& scan, std::int64_t low, std::int64_t high) {
    const std::string text = token(scan);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) pdf_scan_fail();
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') pdf_scan_fail();
        value = value * 10 + (text[i] - '0');
        if (value > high + 1) pdf_scan_fail(); // long digit runs stop here, before any overflow
    }
    if (negative) value = -value;
    if (value < low || value > high) pdf_scan_fail();
    return value;
}

} // namespace

void pdf_scan_start(pdf_scan& scan, std::FILE* file) {
    scan = pdf_scan{};
    scan.file = file;
}

void pdf_scan_fail() {
    error_if(true, 0);
    throw phase_unwind{}; // error_if always unwinds; this keeps the promise of [[noreturn]]
}

std::int32_t pdf_scan_long(pdf_scan& scan) {
    return static_cast<std::int32_t>(
        number_in(scan, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int16_t pdf_scan_int(pdf_scan& scan) {
    return static_cast<std::int16_t>(
        number_in(scan, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

std::int16_t pdf_scan_count(pdf_scan& scan, int most) {
    const std::int16_t n = pdf_scan_int(scan);
    if (n < 0 || n > most) pdf_scan_fail();
    return n;
}

bool pdf_scan_word(pdf_scan& scan, std::string& word) {
    std::string text = token(scan);
    if (text.empty()) return false;
    word = std::move(text);
    return true;
}

void pdf_scan_end_line(pdf_scan& scan) {
    int c = take(scan);
    while (c != EOF && c != '\n') c = take(scan);
    ++scan.line;
}

void pdf_scan_count_line(pdf_scan& scan) { ++scan.line; }

void pdf_scan_to_line(pdf_scan& scan, int line) {
    if (line < scan.line) pdf_scan_fail();
    while (scan.line < line) {
        if (scan.ended && scan.pending == -2) pdf_scan_fail();
        pdf_scan_end_line(scan);
    }
}

bool pdf_index_prefix(std::string_view name, std::string_view wanted) {
    return name.size() <= wanted.size() && wanted.compare(0, name.size(), name) == 0;
}

bool pdf_index_find(pdf_scan& scan, std::string_view wanted, pdf_index_entry& entry) {
    entry = pdf_index_entry{};
    entry.entries = pdf_scan_count(scan, std::numeric_limits<std::int16_t>::max());
    pdf_scan_end_line(scan);
    for (int i = 0; i < entry.entries; ++i) {
        std::string name;
        if (!pdf_scan_word(scan, name)) pdf_scan_fail();
        if (pdf_index_prefix(name, wanted)) {
            entry.name = std::move(name);
            entry.header_line = pdf_scan_int(scan);
            entry.cell_line = pdf_scan_int(scan);
            entry.value_3 = pdf_scan_int(scan);
            entry.value_4 = pdf_scan_int(scan);
            pdf_scan_end_line(scan);
            return true;
        }
        pdf_scan_end_line(scan);
    }
    return false;
}
