#include "common/devtab.h"

#include "common/text.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/log.h"

namespace {

constexpr int field_count = 15;

struct device_record {
    std::array<std::string, field_count> fields;
    std::vector<unsigned char> list_a, list_b;
    std::vector<std::array<std::int16_t, 3>> triples;
    std::vector<std::array<std::int16_t, 2>> pairs;
};

struct devtab_state_t {
    device_record current;
};

devtab_state_t& st() {
    static devtab_state_t s;
    return s;
}

// parse.msg read as text: LF or CR LF lines, a Ctrl-Z ends it.
struct text_reader {
    std::string data;
    std::size_t pos = 0;

    bool next_line(std::string& line) {
        if (pos >= data.size()) return false;
        std::size_t end = data.find('\n', pos);
        if (end == std::string::npos) end = data.size();
        line = data.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = end < data.size() ? end + 1 : end;
        return true;
    }

    // The next free-format decimal number, across line ends; false at the
    // end of the file or at a word that is no number.
    bool next_number(long& value) {
        while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
        if (pos >= data.size()) return false;
        const char* start = data.c_str() + pos;
        char* end = nullptr;
        value = std::strtol(start, &end, 10);
        if (end == start) return false;
        pos += static_cast<std::size_t>(end - start);
        return true;
    }

    void skip_rest_of_line() {
        while (pos < data.size() && data[pos] != '\n') ++pos;
        if (pos < data.size()) ++pos;
    }
};

std::array<std::string, field_count> split_fields(const std::string& line) {
    std::array<std::string, field_count> f;
    std::size_t i = 0;
    int k = 0;
    while (k < field_count) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        f[static_cast<std::size_t>(k++)] = line.substr(start, i - start);
    }
    return f;
}

long field_number(const std::string& f) { return std::strtol(f.c_str(), nullptr, 10); }

// Reads the number lists behind a record; a count that the file does not
// back up with numbers ends the lists where the numbers end.
void read_lists(text_reader& in, device_record& rec) {
    const bool lists = rec.fields[12] == "YES";
    const long triples = field_number(rec.fields[13]);
    const long pairs = field_number(rec.fields[14]);
    if (!lists && triples <= 0) return;
    long v = 0;
    bool read_any = false;
    if (lists) {
        for (long n = field_number(rec.fields[9]); n > 0 && in.next_number(v); --n, read_any = true)
            rec.list_a.push_back(static_cast<unsigned char>(v));
        for (long n = field_number(rec.fields[10]); n > 0 && in.next_number(v); --n, read_any = true)
            rec.list_b.push_back(static_cast<unsigned char>(v));
    }
    for (long n = triples; n > 0; --n) {
        std::array<std::int16_t, 3> t{};
        bool ok = true;
        for (auto& x : t) {
            if (!in.next_number(v)) {
                ok = false;
                break;
            }
            x = static_cast<std::int16_t>(v);
            read_any = true;
        }
        if (!ok) break;
        rec.triples.push_back(t);
    }
    if (triples > 0 || lists) {
        for (long n = pairs; n > 0; --n) {
            std::array<std::int16_t, 2> p{};
            bool ok = true;
            for (auto& x : p) {
                if (!in.next_number(v)) {
                    ok = false;
                    break;
                }
                x = static_cast<std::int16_t>(v);
                read_any = true;
            }
            if (!ok) break;
            rec.pairs.push_back(p);
        }
    }
    // The rest of the line holding the last number is passed over; with no
    // numbers at all, the whole line after the record.
    (void)read_any;
    in.skip_rest_of_line();
}

template <class Match> int lookup(Match matches) {
    file_ptr f = open_data_file("parse.msg");
    if (!f) return -1;
    text_reader in;
    // parse.msg is some kilobytes of text; one past the bound (an endless
    // device) counts as a file that cannot be read.
    if (!os_read_all(f.get(), installation_file_limit, in.data)) return -1;
    if (std::size_t z = in.data.find('\x1A'); z != std::string::npos) in.data.resize(z);

    std::string line;
    bool header = false;
    while (in.next_line(line))
        if (!line.empty() && line[0] == '#') {
            header = true;
            break;
        }
    if (!header) return -2;
    in.next_line(line);

    while (in.next_line(line)) {
        device_record rec;
        rec.fields = split_fields(line);
        const bool hit = matches(rec.fields);
        read_lists(in, rec);
        if (hit) {
            st().current = std::move(rec);
            return 0;
        }
    }
    return -2;
}

} // namespace

int devtab_by_number(int number) {
    return lookup([number](const std::array<std::string, field_count>& f) {
        return !f[0].empty() && std::isdigit(static_cast<unsigned char>(f[0][0])) && field_number(f[0]) == number;
    });
}

int devtab_by_name(std::string_view name) {
    return lookup([name](const std::array<std::string, field_count>& f) { return equal_blind(f[1], name); });
}

std::string devtab_field(int k) {
    const device_record& r = st().current;
    if (k >= 1 && k <= 13) return r.fields[static_cast<std::size_t>(k - 1)];
    if (k == 15) return std::string(r.list_a.begin(), r.list_a.end());
    if (k == 16) return std::string(r.list_b.begin(), r.list_b.end());
    return "NO";
}
