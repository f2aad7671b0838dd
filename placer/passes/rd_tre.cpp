/*
 * Reads a design stored as a flat list of records, where the level gives the depth in a tree and
 * the token the kind of node. The records are loaded first, then the end of each subtree is worked
 * out, and a single cursor walks the sections by token. Chip and node sections declare symbols,
 * equation sections go to add_equation, and other known sections are skipped up to their closing
 * marker. A marker is a record whose level and token are the same negative number. Kinds are
 * settled after the walk.
 */
#include "placer/msg.h"
#include "placer/passes.h"
#include "placer/passes/lines.h"
#include "placer/passes/rd_common.h"
#include "placer/symtab.h"

namespace placer {

namespace {

// The text is the words behind the two numbers, joined again with single blanks.
struct record {
    int level = 0, token = 0;
    std::string text;
    long line = 0;
};

// A faulty line is reported and dropped, and reading goes on. Only the -9 -9 record sets ended;
// what follows it is ignored.
std::vector<record> read_records(bool& ended) {
    std::vector<word_line> lines = read_word_lines(true);
    std::vector<record> recs;
    ended = false;
    // The header line and the header-number line are no records.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const word_line& l = lines[i];
        if (l.words.size() < 2 || !is_number(l.words[0]) || !is_number(l.words[1])) {
            rd_err("Record not led by two numbers", l.line);
            continue;
        }
        record r{Str_int(l.words[0]), Str_int(l.words[1]), {}, l.line};
        for (std::size_t k = 2; k < l.words.size(); ++k) r.text += (k > 2 ? " " : "") + l.words[k];
        if (r.level == -9 && r.token == -9) {
            ended = true;
            break;
        }
        recs.push_back(std::move(r));
    }
    return recs;
}

// The end of each record's subtree: the first record after it whose
// level is not deeper. Computed once, in one pass, so that deep or long
// designs cost linear time.
std::vector<std::size_t> subtree_ends(const std::vector<record>& r) {
    // Records still open after the pass keep r.size() as their end. Levels 1 2 3 2 1 give the ends
    // 4 3 3 4 5.
    std::vector<std::size_t> end(r.size(), r.size());
    std::vector<std::size_t> open;
    for (std::size_t j = 0; j < r.size(); ++j) {
        // The open stack holds strictly rising levels, so once its top is shallower than record j
        // nothing below it can end here. Each index is pushed once and popped at most once.
        while (!open.empty() && r[j].level <= r[open.back()].level) {
            end[open.back()] = j;
            open.pop_back();
        }
        open.push_back(j);
    }
    return end;
}

// The first declaration of a name stands, so a pin met in the chip list keeps its number when a
// later list names it again.
void declare(const std::string& name, int value, int polarity) {
    if (name.empty() || Fnd_Sym(name)) return;
    Add_Sym(name, value, 1, polarity);
}

// A pin list up to its -3 -3; answers the index behind it.
std::size_t pin_list(const std::vector<record>& r, std::size_t i, int& position, bool added) {
    // The first record sets the level of the list; deeper records are details of the pin above
    // them.
    int top = i < r.size() ? r[i].level : 0;
    while (i < r.size() && !(r[i].level == -3 && r[i].token == -3)) {
        if (r[i].level == top && top > 0) {
            // Every record at the list's level takes a position, even one that declares nothing,
            // so a nameless pin between A and B leaves them at 1 and 3.
            ++position;
            int value = added ? not_set : position;
            if (r[i].token == 1 && !r[i].text.empty()) {
                declare(r[i].text, value, 1);
            } else if (r[i].token == 18 && i + 1 < r.size() && r[i + 1].level > top && r[i + 1].token == 1) {
                declare(r[i + 1].text, value, 0);
            }
        }
        ++i;
    }
    return i < r.size() ? i + 1 : i;
}

// Answers the index behind the marker, or r.size() when the marker never comes, which ends the
// caller's walk.
std::size_t skip_to(const std::vector<record>& r, std::size_t i, int marker) {
    while (i < r.size() && !(r[i].level == marker && r[i].token == marker)) ++i;
    return i < r.size() ? i + 1 : i;
}

// The operands of the sum at i, nested sums counted through (a record
// that is no sum counts 1).
int count_terms(const std::vector<record>& r, const std::vector<std::size_t>& end, std::size_t i) {
    // A work list replaces recursion, so deep nesting uses no call stack. A sum of A and an inner
    // sum of B and C counts 3.
    int n = 0;
    std::vector<std::size_t> todo{i};
    while (!todo.empty()) {
        std::size_t k = todo.back();
        todo.pop_back();
        if (r[k].token != 16) {
            ++n;
            continue;
        }
        bool any = false;
        // end[j] jumps over the whole subtree of j, so this visits direct operands only.
        for (std::size_t j = k + 1; j < end[k]; j = end[j]) {
            todo.push_back(j);
            any = true;
        }
        // A sum without operands still counts as one term.
        if (!any) ++n;
    }
    return n;
}

// An equation record has the target's subtree first and the expression's subtree as the next
// sibling. Ends are cut to the section, since subtree_ends knows nothing of sections.
void equation_section(const std::vector<record>& r, const std::vector<std::size_t>& ends, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        int t = r[i].token;
        if (t != 10 && t != 24 && t != 700 && t != 701) continue;
        std::size_t stop = std::min(ends[i], end);
        if (i + 1 >= stop) continue;
        std::size_t left = i + 1;
        std::size_t left_end = std::min(ends[left], stop);
        std::string target;
        // The first named record on the left side is the target, however deep it lies.
        for (std::size_t j = left; j < left_end && target.empty(); ++j)
            if (r[j].token == 1) target = r[j].text;
        // Without a right side the equation keeps one term and no inputs.
        int pterms = 1;
        std::vector<input_name> inputs;
        if (left_end < stop) {
            std::size_t right_end = std::min(ends[left_end], stop);
            // Inputs are gathered over the whole right side, not just the sum's direct operands; a
            // name used twice is passed twice.
            pterms = count_terms(r, ends, left_end);
            for (std::size_t j = left_end; j < right_end; ++j)
                if (r[j].token == 1 && !r[j].text.empty()) inputs.push_back({r[j].text, r[j].line});
        }
        add_equation(target, pterms, inputs);
        // The loop's own increment then lands on stop, so records inside this equation are not
        // taken as further equations.
        i = stop - 1;
    }
}

}  // namespace

void Rd_tre() {
    bool ended = false;
    std::vector<record> r = read_records(ended);
    const std::vector<std::size_t> ends = subtree_ends(r);
    std::size_t i = 0;
    bool device = false, chip = false;
    // Every branch moves i forward by at least one, which is what ends the loop on any input.
    while (i < r.size()) {
        const record& x = r[i];
        if (x.level == 1 && x.token >= 85 && x.token <= 90) {
            if (x.token == 85) R.header[0] = x.text;
            ++i;
        } else if (x.level == 1 && x.token == 60) {
            // CHIP: the chip name record, then the device code and pin count.
            chip = true;
            std::size_t d = i + 2;
            if (d < r.size()) {
                if (auto dev = find_device_code(r[d].token)) {
                    use_device(*dev);
                    device = true;
                } else {
                    rd_err("Unknown device", r[d].line);
                }
            }
            int position = 0;
            i = pin_list(r, d + 1, position, false);
            // Two more lists follow when a pin record or another -3 -3 comes next.
            if (i < r.size()) {
                int t = r[i].token;
                bool more = (r[i].level == -3 && t == -3) || (r[i].level > 0 && (t == 1 || t == 18 || t == 73 || t == 74 || t == 75));
                if (more) {
                    int added = 0;
                    i = pin_list(r, i, added, true);
                    i = pin_list(r, i, added, true);
                }
            }
        } else if (x.token == 512) {
            i = skip_to(r, i + 1, -200);
        } else if (x.token == 703) {
            std::size_t end = i + 1;
            while (end < r.size() && !(r[end].level == -102 && r[end].token == -102)) ++end;
            // Names are looked for from the third record behind the section's token on, and they
            // are declared without a number.
            for (std::size_t j = i + 3; j < end; ++j)
                if (r[j].token == 1 && !r[j].text.empty()) declare(r[j].text, not_set, 1);
            i = end < r.size() ? end + 1 : end;
        } else if (x.token == 801) {
            i = skip_to(r, i + 1, -103);
        } else if (x.token == 802) {
            i = skip_to(r, i + 1, -104);
        } else if (x.token == 65) {
            std::size_t end = i + 1;
            while (end < r.size() && !(r[end].level == -5 && r[end].token == -5)) ++end;
            equation_section(r, ends, i + 1, end);
            i = end < r.size() ? end + 1 : end;
        } else if (x.token == 81) {
            i = skip_to(r, i + 1, -4);
        } else if (x.token == 71) {
            i = skip_to(r, i + 1, -6);
        } else {
            ++i;
        }
    }
    // A chip section with an unknown code has already been reported, so it does not raise this
    // message too.
    if (!device && !chip) rd_err("No device", R.line_no);
    if (!ended) rd_err("No end record", R.line_no);
    settle_kinds();
}

}  // namespace placer
