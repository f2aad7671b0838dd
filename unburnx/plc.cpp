// The placement file: PIN and NODE lines naming the signals of a fitted
// device. Lines are read whole; other lines are passed over.
#include <string>
#include <vector>

#include "common/msg.h"
#include "platform/files.h"
#include "unburnx/unburnx.h"

namespace {

bool white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Leaves pos just past the word, so successive calls walk along the line; at the end of the line
// it returns an empty string.
std::string word_at(const std::string& line, std::size_t& pos) {
    while (pos < line.size() && white(line[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && !white(line[pos])) ++pos;
    return line.substr(start, pos - start);
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The keyword must start in the first column, in either case; a line with no number after it still
// adds a record, without a name.
void read_line(const std::string& line, int pin_count, std::vector<signal_name_rec>& out) {
    const std::string up = upper(line);
    if (up.compare(0, 3, "PIN") != 0 && up.compare(0, 4, "NODE") != 0) return;
    signal_name_rec rec;
    std::size_t pos = 0;
    const std::string keyword = word_at(line, pos);
    // The number: an optional sign and decimal digits; the scan stops at
    // the first field that does not match.
    std::size_t p = pos;
    while (p < line.size() && white(line[p])) ++p;
    std::size_t q = p;
    bool negative = false;
    if (q < line.size() && (line[q] == '-' || line[q] == '+')) negative = line[q++] == '-';
    const std::size_t digits = q;
    long value = 0;
    while (q < line.size() && line[q] >= '0' && line[q] <= '9') {
        // The remainder keeps the value from overflowing on long digit runs. Since 65536 is a
        // multiple of 256, the low byte used below is unaffected.
        value = (value * 10 + (line[q] - '0')) % 65536;
        ++q;
    }
    if (q > digits) {
        if (negative) value = -value;
        // Only the low byte is stored: 300 becomes 44 and -1 becomes 255.
        rec.number = static_cast<std::uint8_t>(value & 0xFF);
        pos = q;
        rec.name = word_at(line, pos).substr(0, 24);
    }
    // Nodes are numbered after the pins, wrapping at a byte: with 44 pins, NODE 5 becomes 49 and
    // NODE 250 becomes 38.
    if (upper(keyword) == "NODE") rec.number = static_cast<std::uint8_t>((rec.number + pin_count) & 0xFF);
    out.push_back(rec);
}

} // namespace

std::vector<signal_name_rec> plc_records(const std::string& text, int pin_count) {
    std::vector<signal_name_rec> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a line end is still read.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        read_line(line, pin_count, out);
        start = end + 1;
    }
    return out;
}

// Needs the device record that read_jedec loads, for its pin count. The old names are cleared
// first, so a file that can't be opened leaves the list empty after the warning.
void read_plc_file() {
    ux_run_state& r = ux_run();
    ux_signal_names().clear();
    file_ptr f = os_open_input(r.plc, "rb");
    if (!f) {
        warn_if(true, 251, r.plc);
        return;
    }
    std::string text;
    // An int keeps a 0xFF byte distinct from EOF; a 0x1A byte ends the text early.
    int c;
    while ((c = std::getc(f.get())) != EOF && c != 0x1A) text += static_cast<char>(c);
    ux_signal_names() = plc_records(text, ux_reader().device->pin_count);
}
