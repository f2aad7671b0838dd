#include "zlmform/design_file.h"

#include <cstdio>
#include <optional>

#include "common/text.h"
#include "platform/files.h"

namespace {

// printf's "%-Ns": left-aligned, blanks up to the width, longer text whole.
std::string pad(std::string_view s, std::size_t width) {
    std::string out(s);
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

bool is_declared(const pin_row& r) {
    if (!equal_blind(r.pn, "PIN") && !equal_blind(r.pn, "NODE")) return false;
    // The P/N entry fills every row the cursor passes; a row that got no
    // number and no name declares nothing.
    return !r.number.empty() || !r.name.empty();
}

bool has_non_space(std::string_view s) { return s.find_first_not_of(' ') != std::string_view::npos; }

// Writes the text beside the output and renames it into place, so that a
// failed save never destroys an earlier file.
int write_beside(const std::string& output, const std::string& text) {
    const std::string partial = output + ".$$$";
    file_ptr f = os_create(partial, "wb");
    if (!f) return -1;
    bool ok = std::fwrite(text.data(), 1, text.size(), f.get()) == text.size();
    ok = os_close(f) && ok;
    if (ok && os_rename(partial, output, false)) return 0;
    os_remove(partial);
    return -1;
}

} // namespace

std::string new_design_text(const header_values& h, const std::vector<pin_row>& rows) {
    std::string t;
    t += ";KAVRIN Design Description\n\n";
    t += ";---------------------------------- Declaration Segment ------------\n";
    t += "TITLE    " + h.title + "\n";
    t += "PATTERN  " + h.pattern + "\n";
    t += "REVISION " + h.revision + "\n";
    t += "AUTHOR   " + h.author + "\n";
    t += "COMPANY  " + h.company + "\n";
    t += "DATE     " + h.date + "\n";
    t += "\nCHIP  " + h.chip_name + "  " + h.device + "\n\n";
    t += ";---------------------------------- PIN Declarations ---------------\n";
    for (const pin_row& r : rows) {
        if (!is_declared(r)) continue;
        t += pad(r.pn, 4) + " " + pad(r.number, 10) + " " + pad(r.name, 16) + " " +
             pad(has_non_space(r.paired) ? "PAIR" : "    ", 4) + " " + pad(r.paired, 16) + pad(r.storage, 10) +
             " ; " + pad(r.io, 6) + "\n";
    }
    t += "\n";
    t += ";----------------------------------- Boolean Equation Segment ------\n";
    t += "EQUATIONS\n\n";
    t += ";----------------------------------- Simulation Segment ------------\n";
    t += "SIMULATION\n\n";
    t += ";-------------------------------------------------------------------\n";
    return t;
}

std::string ctl_text(const header_values& h) {
    auto shown = [](const std::string& v) { return has_non_space(v) ? v : std::string("?"); };
    std::string t;
    t += "T= " + shown(h.title) + "\n";
    t += "P= " + shown(h.pattern) + "\n";
    t += "R= " + shown(h.revision) + "\n";
    t += "A= " + shown(h.author) + "\n";
    t += "C= " + shown(h.company) + "\n";
    t += "DATE= " + h.date + "\n";
    t += "N= " + h.chip_name + "\n";
    t += "DEV=" + h.device + "\n";
    return t;
}

int write_new_design(const std::string& output, const header_values& h, const std::vector<pin_row>& rows) {
    return write_beside(output, new_design_text(h, rows));
}

int write_ctl(const std::string& output, const header_values& h) { return write_beside(output, ctl_text(h)); }

namespace {

// The CTL file read the way a DOS text-mode stream gave it: CR LF as one
// line end, Ctrl-Z as the end of the file; words as scanf's "%s" reads
// them and value lines as the rest of a line.
template <class Raw>
class ctl_reader {
public:
    explicit ctl_reader(Raw raw) : raw_(raw) {}

    // A word after any white space; none at the end of the text.
    std::optional<std::string> word() {
        if (!skip_space()) return std::nullopt;
        std::string w;
        int c;
        while ((c = get()) != EOF && !is_space(c))
            if (w.size() < ctl_value_max) w += static_cast<char>(c);
        unget(c);
        return w;
    }

    // The device word: what follows its first '=', empty without one.
    std::optional<std::string> after_equals() {
        if (!skip_space()) return std::nullopt;
        std::string v;
        bool seen = false;
        int c;
        while ((c = get()) != EOF && !is_space(c)) {
            if (seen) {
                if (v.size() < ctl_value_max) v += static_cast<char>(c);
            } else if (c == '=') {
                seen = true;
            }
        }
        unget(c);
        return v;
    }

    // White space, line ends included; false at the end of the text.
    bool skip_space() {
        int c;
        while ((c = get()) != EOF && is_space(c)) {
        }
        unget(c);
        return c != EOF;
    }

    // The rest of the current line without its end; none when the text
    // has ended. A longer line is cut and its rest passed over.
    std::optional<std::string> rest_of_line() {
        int c = get();
        if (c == EOF) return std::nullopt;
        std::string v;
        for (; c != EOF && c != '\n'; c = get())
            if (v.size() < ctl_value_max) v += static_cast<char>(c);
        return v;
    }

private:
    static bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

    int next_raw() {
        if (ended_) return EOF;
        const int c = raw_();
        if (c == EOF || c == 0x1A) {
            ended_ = true;
            return EOF;
        }
        return c;
    }

    int get() {
        if (has_back_) {
            has_back_ = false;
            return back_;
        }
        const int c = next_raw();
        if (c != '\r') return c;
        const int d = next_raw();
        if (d == '\n') return '\n';
        if (d != EOF) {
            // A lone CR stays; the character after it is read next.
            back_ = d;
            has_back_ = true;
        }
        return c;
    }

    void unget(int c) {
        if (c == EOF) return;
        back_ = c;
        has_back_ = true;
    }

    Raw raw_;
    bool ended_ = false;
    bool has_back_ = false;
    int back_ = 0;
};

template <class Raw>
void parse_ctl(ctl_reader<Raw>& in, header_values& h) {
    std::string* lines[] = {&h.title, &h.pattern, &h.revision, &h.author, &h.company};
    for (std::string* value : lines) {
        if (!in.word() || !in.skip_space()) return;
        std::optional<std::string> v = in.rest_of_line();
        if (!v) return;
        *value = *v;
    }
    for (std::string* value : {&h.date, &h.chip_name}) {
        if (!in.word()) return;
        std::optional<std::string> v = in.word();
        if (!v) return;
        *value = *v;
    }
    if (std::optional<std::string> v = in.after_equals()) h.device = *v;
}

} // namespace

void read_ctl_text(std::string_view text, header_values& h) {
    std::size_t pos = 0;
    auto raw = [&text, &pos]() -> int {
        return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : EOF;
    };
    ctl_reader<decltype(raw)> in(raw);
    parse_ctl(in, h);
}

int read_ctl(const std::string& name, header_values& h) {
    file_ptr f = os_open_input(name, "rb");
    if (!f) return -1;
    std::FILE* stream = f.get();
    auto raw = [stream]() -> int { return std::getc(stream); };
    ctl_reader<decltype(raw)> in(raw);
    parse_ctl(in, h);
    return 0;
}
