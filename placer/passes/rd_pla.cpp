/*
 * Reads a PLA-style text design into the shared state. #DVQ lines choose the device, set the title
 * and declare pins and nodes, while .ilb, .ob and the table rows fill one group. At .e, or at the
 * end of the input, the group becomes one equation per output label. Labels have to be declared
 * before their group closes, because an equation looks its names up, and kinds are settled last,
 * when the records exist.
 */
#include <cctype>

#include "placer/msg.h"
#include "placer/passes.h"
#include "placer/passes/lines.h"
#include "placer/passes/rd_common.h"
#include "placer/symtab.h"

namespace placer {

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A label's name: up to its first '.' or '-' (and the ':' of its number).
std::string label_name(const std::string& l) { return l.substr(0, l.find_first_of(".-:")); }

// An empty word is no row, so it cannot end a label list.
bool is_row_word(const std::string& w) {
    if (w.empty()) return false;
    for (char c : w)
        if (std::string_view("01-?:~|").find(c) == std::string_view::npos) return false;
    return true;
}

// A PIN or NODE label NAME[.X][-]:number[/text].
void declare_label(const std::string& l, long line) {
    // For NAME.X-:12/text this yields NAME, number 12 and polarity 0.
    std::size_t colon = l.find(':');
    std::string name = label_name(l);
    if (colon == std::string::npos) {
        rd_err("Label without number", line);
        return;
    }
    std::string num = l.substr(colon + 1, l.find('/', colon) == std::string::npos ? std::string::npos : l.find('/', colon) - colon - 1);
    if (!is_number(num)) {
        rd_err("Label without number", line);
        return;
    }
    // A dash counts only ahead of the colon, so A:5/x-y keeps polarity 1.
    std::size_t dash = l.find('-');
    int polarity = (dash != std::string::npos && dash < colon) ? 0 : 1;
    // The first declaration of a name wins; a repeat changes nothing.
    if (name.empty() || Fnd_Sym(name)) return;
    Add_Sym(name, Str_int(num), 1, polarity);
}

struct group {
    std::vector<std::string> ilb, ob;
    std::vector<std::string> rows; // the output part of each row
    long line = 0;
};

// Output k gets as many product terms as there are rows with a 1 in column k: rows 10, 11 and 01
// give 2 terms to both outputs. Every output receives the whole .ilb list as inputs, whichever of
// them its terms use.
void finish(const group& g) {
    std::vector<input_name> inputs;
    for (const std::string& l : g.ilb) inputs.push_back({label_name(l), g.line});
    for (std::size_t k = 0; k < g.ob.size(); ++k) {
        int pt = 0;
        for (const std::string& out : g.rows)
            if (k < out.size() && out[k] == '1') ++pt;
        add_equation(label_name(g.ob[k]), pt, inputs);
    }
}

}  // namespace

void Rd_pla() {
    std::vector<word_line> lines = read_word_lines(false);
    bool device = false;
    group g;
    enum { none_list, in_ilb, in_ob } list = none_list;
    for (const word_line& l : lines) {
        const std::vector<std::string>& w = l.words;
        const std::string& first = w[0];
        if (upper(first) == "#DVQ") {
            list = none_list;
            std::string key = w.size() > 1 ? upper(w[1]) : "";
            if (key == "DEVICE") {
                if (w.size() < 3) {
                    rd_err("No device", l.line);
                } else if (auto d = find_device_name(w[2])) {
                    use_device(*d);
                    device = true;
                } else {
                    rd_err("Unknown device", l.line);
                }
                // An unknown name has had its own message, so it also counts here and keeps "No
                // device" from following at the end.
                device = device || w.size() >= 3;
            } else if (key == "TITLE") {
                R.header[0].clear();
                for (std::size_t k = 2; k < w.size(); ++k) R.header[0] += (k > 2 ? " " : "") + w[k];
            } else if (key == "PIN" || key == "NODE") {
                // Labels start at the fourth word; the one after the keyword is passed over.
                for (std::size_t k = 3; k < w.size(); ++k) declare_label(w[k], l.line);
            }
            continue;
        }
        if (first == ".ilb" || first == ".ob") {
            list = first == ".ilb" ? in_ilb : in_ob;
            if (list == in_ilb) g.line = l.line;
            auto& dst = list == in_ilb ? g.ilb : g.ob;
            dst.insert(dst.end(), w.begin() + 1, w.end());
            continue;
        }
        if (first == ".e" || first == ".end") {
            finish(g);
            g = group{};
            list = none_list;
            continue;
        }
        // Any other dot word closes an open label list, so later words are not taken for labels.
        if (!first.empty() && first[0] == '.') {
            list = none_list;
            continue;
        }
        if (is_row_word(first)) {
            list = none_list;
            // A row without an output part is kept as an empty string and adds no terms.
            g.rows.push_back(w.size() > 1 ? w[1] : std::string());
            continue;
        }
        // A wrapped .ilb or .ob line goes on.
        if (list == in_ilb) g.ilb.insert(g.ilb.end(), w.begin(), w.end());
        else if (list == in_ob) g.ob.insert(g.ob.end(), w.begin(), w.end());
    }
    // Serves a last group that has no .e; after an .e the group is empty, so nothing is finished
    // twice.
    if (!g.ob.empty()) finish(g);
    if (!device) rd_err("No device", R.line_no);
    settle_kinds();
}

}  // namespace placer
