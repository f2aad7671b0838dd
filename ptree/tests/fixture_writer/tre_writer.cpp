/*
 * Turns a line-based description into the numbered records of a parse tree. tre_describe takes the
 * directive word off each line and appends records to a writer; tree arguments pass through split
 * and parse_tree into tree values, which put then prints depth first. The writer carries two
 * settings from line to line, the line ending and the section level, so the order of directives
 * matters. The first line that cannot be read ends the run with its number and a reason.
 */
#include "ptree/tests/fixture_writer/tre_writer.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace {

struct tree {
    int token = 0;
    std::string text;
    std::vector<tree> children;
};

const std::map<std::string, int>& operators() {
    static const std::map<std::string, int> m = {
        {"+", 16}, {"*", 17}, {"/", 18}, {":+:", 14}, {":*:", 15}, {"=", 24}, {":=", 10}, {"*=", 700},
        {"vcc", 74}, {"gnd", 75}, {"nc", 73}, {"pwr", 77}, {"on", 300}, {"off", 301}, {"if", 40}, {"case", 35},
    };
    return m;
}

// A lone sign is no number, which leaves "+" to the operator table. "-5" gives -5, "1a" is
// refused, and value is untouched on refusal.
bool number_word(const std::string& w, int& value) {
    std::size_t i = (w[0] == '-' || w[0] == '+') ? 1 : 0;
    if (i >= w.size()) return false;
    for (std::size_t k = i; k < w.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(w[k]))) return false;
    value = std::atoi(w.c_str());
    return true;
}

// Splits a tree text into "(", ")", quoted texts (kept with their quote)
// and words.
bool split(const std::string& s, std::vector<std::string>& parts, std::string& error) {
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '(' || c == ')') {
            parts.emplace_back(1, c);
            ++i;
        } else if (c == '"') {
            const std::size_t end = s.find('"', i + 1);
            if (end == std::string::npos) {
                error = "unterminated text";
                return false;
            }
            // The closing quote is dropped and the opening one kept as a mark, so parse_tree can
            // tell a text from a word by its first character. An empty text becomes a lone quote.
            parts.push_back(s.substr(i, end - i));
            i = end + 1;
        } else {
            std::size_t end = i;
            // A quote does not end a word: A"B stays one part.
            while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end])) && s[end] != '(' &&
                   s[end] != ')')
                ++end;
            parts.push_back(s.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// The operator table is asked first, then the number form; what is left becomes an identifier. So
// * and 17 give the same tree, token 17 without text, while A gives token 1 with text A.
tree word_tree(const std::string& w) {
    tree t;
    int n = 0;
    if (auto it = operators().find(w); it != operators().end()) t.token = it->second;
    else if (number_word(w, n)) t.token = n;
    else {
        t.token = 1;
        t.text = w;
    }
    return t;
}

// On success i stands just past the tree, at least one part further on, which is what lets the
// loop in parse_trees end. For ( = A B ) it goes from 0 to 5, with A and B read by recursion.
bool parse_tree(const std::vector<std::string>& p, std::size_t& i, tree& t, std::string& error) {
    if (i >= p.size()) {
        error = "tree expected";
        return false;
    }
    if (p[i] == ")") {
        error = "unexpected )";
        return false;
    }
    if (p[i][0] == '"') {
        error = "text without a head";
        return false;
    }
    if (p[i] != "(") {
        t = word_tree(p[i++]);
        return true;
    }
    ++i;
    // A head must be a plain word, so () and ((A)) are both refused.
    if (i >= p.size() || p[i] == "(" || p[i] == ")" || p[i][0] == '"') {
        error = "head expected after (";
        return false;
    }
    t = word_tree(p[i++]);
    // Only one text may follow the head; a second one would be read as a child and refused.
    // substr(1) drops the quote that split left as a mark.
    if (i < p.size() && p[i][0] == '"') t.text = p[i++].substr(1);
    while (i < p.size() && p[i] != ")") {
        tree child;
        if (!parse_tree(p, i, child, error)) return false;
        t.children.push_back(child);
    }
    // The loop above stops at the closing parenthesis or at the end of the parts; only the latter
    // is an error.
    if (i >= p.size()) {
        error = "missing )";
        return false;
    }
    ++i;
    return true;
}

// An empty string is no error and gives no trees, so a bare "pin" line writes nothing.
bool parse_trees(const std::string& s, std::vector<tree>& trees, std::string& error) {
    std::vector<std::string> parts;
    if (!split(s, parts, error)) return false;
    for (std::size_t i = 0; i < parts.size();) {
        tree t;
        if (!parse_tree(parts, i, t, error)) return false;
        trees.push_back(t);
    }
    return true;
}

struct writer {
    std::string out;
    std::string eol = "\n";
    int section_level = 3;

    void line(const std::string& s) { out += s + eol; }
    void record(int level, int token, const std::string& text = "") {
        std::string s = std::to_string(level) + "  " + std::to_string(token);
        if (!text.empty()) s += "  " + text;
        line(s);
    }
    // A parent is written before its children, as depth is shown by level alone: (= A B) at level
    // 3 gives 3 24, then 4 1 A and 4 1 B.
    void put(const tree& t, int level) {
        record(level, t.token, t.text);
        for (const tree& c : t.children) put(c, level + 1);
    }
    bool trees(const std::string& s, int level, std::string& error) {
        std::vector<tree> ts;
        // All trees are parsed before the first is written, so a bad one leaves no partial records
        // in out.
        if (!parse_trees(s, ts, error)) return false;
        for (const tree& t : ts) put(t, level);
        return true;
    }
};

// The first word of s and the rest after it, blanks trimmed.
std::string take_word(std::string& s) {
    // Only the space character counts as a blank here, unlike in split. From "chip 16 6 X" this
    // returns chip and leaves "16 6 X" in s; with no word left it returns an empty string.
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t end = i;
    while (end < s.size() && s[end] != ' ') ++end;
    std::string w = s.substr(i, end - i);
    while (end < s.size() && s[end] == ' ') ++end;
    s.erase(0, end);
    return w;
}

bool take_number(std::string& s, int& value) {
    const std::string w = take_word(s);
    return !w.empty() && number_word(w, value);
}

} // namespace

bool tre_describe(const std::string& description, std::string& out, std::string& error) {
    writer w;
    std::istringstream in(description);
    std::string raw;
    int line_no = 0;
    // Always returns false, so a directive can set the error and leave in one statement.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(line_no) + ": " + why;
        return false;
    };
    while (std::getline(in, raw)) {
        ++line_no;
        std::string rest = raw;
        const std::string d = take_word(rest);
        if (d.empty() || d[0] == '#') continue;
        int a = 0, b = 0;
        std::string why;
        if (d == "crlf") w.eol = "\r\n";
        else if (d == "head") w.line(rest);
        else if (d == "number") w.line("1 " + rest);
        else if (d == "item") {
            if (!take_number(rest, a)) return fail("item token");
            w.record(1, a, rest);
        } else if (d == "items") {
            for (int t = 85; t <= 90; ++t) w.record(1, t);
        } else if (d == "endhdr") w.record(-2, -2);
        else if (d == "chip") {
            // The numbers are taken left to right and what remains is the name, which is written
            // first: "chip 16 6 X" gives 1 60, 2 1 X, 2 16 6.
            if (!take_number(rest, a) || !take_number(rest, b)) return fail("chip DEVICE PINS");
            w.record(1, 60);
            w.record(2, 1, rest);
            w.record(2, a, std::to_string(b));
        } else if (d == "pin") {
            if (!w.trees(rest, 2, why)) return fail(why);
        } else if (d == "endlist") w.record(-3, -3);
        else if (d == "group") {
            std::vector<tree> ts;
            if (!parse_trees(rest, ts, why)) return fail(why);
            w.record(2, 512);
            // The group's name is simply the first tree, written at the same level as the members
            // after it.
            for (const tree& t : ts) w.put(t, 3);
            w.record(-200, -200);
        } else if (d == "s703") {
            const std::string t1 = take_word(rest);
            const std::string t2 = take_word(rest);
            w.record(2, 703);
            // T1 and T2 are written as texts without passing through word_tree, so a number or an
            // operator word stays text here.
            w.record(3, 1, t1);
            w.record(3, 1, t2);
            if (!w.trees(rest, 3, why)) return fail(why);
            w.record(-102, -102);
        } else if (d == "s801" || d == "s802") {
            const bool first = d == "s801";
            w.record(2, first ? 801 : 802);
            w.record(3, 1, rest);
            w.record(first ? -103 : -104, first ? -103 : -104);
        } else if (d == "eqns") {
            // Reset first, so that a bare eqns after sec71 does not inherit its level 4. A text
            // can only follow an explicit level: "eqns 4 T" gives 4 65 T.
            w.section_level = 3;
            if (!rest.empty() && !take_number(rest, w.section_level)) return fail("eqns LEVEL");
            w.record(w.section_level, 65, rest);
        } else if (d == "on" || d == "off") w.record(w.section_level, d == "on" ? 300 : 301);
        else if (d == "s") {
            if (!w.trees(rest, w.section_level, why)) return fail(why);
        } else if (d == "endeqns") w.record(-5, -5);
        else if (d == "sec81" || d == "sec71") {
            const bool s81 = d == "sec81";
            // The level set here stays in force for on, off, s and part2 until the next eqns,
            // sec81 or sec71; the end directives do not reset it.
            w.section_level = s81 ? 3 : 4;
            if (!rest.empty() && !take_number(rest, w.section_level)) return fail("LEVEL");
            w.record(w.section_level, s81 ? 81 : 71);
        } else if (d == "part2") w.record(w.section_level, 82);
        else if (d == "end81") w.record(-4, -4);
        else if (d == "end71") w.record(-6, -6);
        else if (d == "single") {
            if (!take_number(rest, a)) return fail("single TOKEN");
            w.record(3, a);
        } else if (d == "end") w.record(-9, -9);
        else if (d == "at") {
            if (!take_number(rest, a)) return fail("at LEVEL");
            if (!w.trees(rest, a, why)) return fail(why);
        } else if (d == "raw") {
            if (!take_number(rest, a) || !take_number(rest, b)) return fail("raw LEVEL TOKEN");
            w.record(a, b, rest);
        } else if (d == "line") w.line(rest);
        else if (d == "ctrlz") w.out += '\x1A';
        else return fail("unknown directive " + d);
    }
    // The caller's out is assigned only here, so it keeps its old content on failure.
    out = w.out;
    return true;
}
