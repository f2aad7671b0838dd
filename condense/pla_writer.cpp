/*
 * Writes equations as PLA text: a header of "#DVQ" directives, then groups of cube rows that end
 * in ".e". pla_put_eqn gives each equation a group of its own, going through pla_put_eqn_cover for
 * labels and covers and pla_put_group for the text. With -mo, pla_put_eqn_cover instead merges the
 * cubes of an equation into the F cover of the record it is given, and pla_put_mo_group writes
 * such a record as one group. The header must come before the first group, so both group writers
 * check a shared flag that pla_put_header sets and pla_writer_reset clears.
 */
#include "condense/pla_writer.h"

#include <cctype>
#include <cstring>

#include "common/msg.h"
#include "common/zalloc.h"
#include "condense/args.h"
#include "condense/devices.h"
#include "condense/workfiles.h"
#include "condense/kit/cover.h"

namespace {

constexpr std::size_t names_width = 65; // label text of one PIN or NODE line
constexpr std::size_t label_columns = 75;

struct writer_state_t {
    bool header_written = false;
};

writer_state_t& st() {
    static writer_state_t s;
    return s;
}

// True for exactly the two letters NC in either case. The tests stop at the terminator of a
// shorter name, so nothing is read past its end.
bool is_nc(const char* name) {
    return name && std::toupper(static_cast<unsigned char>(name[0])) == 'N' &&
           std::toupper(static_cast<unsigned char>(name[1])) == 'C' && name[2] == 0;
}

// Gives empty text instead of null, because callers build a std::string from the result.
const char* signal_name(int s) {
    if (s < 1 || s > ptre_signal_count()) return "";
    const char* n = ptre_signal_name(s);
    return n ? n : "";
}

// Writes a keyword and its pieces, breaking the line before a piece that
// would take it past 75 columns; continuations are indented by the
// keyword's width.
void put_wrapped(std::FILE* out, const std::string& keyword, const std::vector<std::string>& pieces) {
    std::string line = keyword;
    for (const std::string& p : pieces) {
        // With a 4-character keyword, a line of 70 and a piece of 6 would make 76, so the line is
        // written and the next starts with 4 blanks. The second test keeps an overlong piece from
        // leaving a line with the keyword alone.
        if (line.size() + p.size() > label_columns && line.size() > keyword.size()) {
            std::fprintf(out, "%s\n", line.c_str());
            line.assign(keyword.size(), ' ');
        }
        line += p;
    }
    std::fprintf(out, "%s\n", line.c_str());
}

// The cube of one product-term cell for an output column.
void cell_to_cube(const term_cell* c, const term_vector& v, const cube_desc& d, set_word* cube, int column) {
    const run_options& o = run_opts();
    const design_state& des = design();
    if (o.mo) {
        // Under -mo the columns belong to the whole design, so each input starts as don't care (3)
        // and only the equation's own signals are filled in. With 4 inputs, a single signal in
        // column 2 and field 1, the inputs become 3, 3, 1, 3, printed as "--0-". A signal without
        // a column is passed over.
        for (int k = 0; k < d.inputs; ++k) cube_set_var(cube, k, 3);
        for (int k = 0; k < v.count; ++k) {
            const int s = v.signal[k];
            const int col = s >= 0 && static_cast<std::size_t>(s) < des.signal_column.size()
                                ? des.signal_column[static_cast<std::size_t>(s)]
                                : -1;
            if (col >= 0 && col < d.inputs) cube_set_var(cube, col, term_field(c, k));
        }
    } else {
        for (int k = 0; k < d.inputs; ++k) cube_set_var(cube, k, term_field(c, k));
    }
    cube_set_output(d, cube, column, true);
}

cover_ptr terms_to_cover(const term_cell* list, const term_vector& v, const cube_desc& d, int column) {
    // An empty list still asks for room for one cube.
    cover_ptr f = cover_new(d, terms_count(list) > 0 ? terms_count(list) : 1);
    for (const term_cell* c = list; c; c = c->next) cell_to_cube(c, v, d, cover_add_empty(*f), column);
    return f;
}

// Adds the cubes of a list to F: a cube whose input part is already in F
// only adds its output bit there.
void cover_merge(cover& f, const term_cell* list, const term_vector& v, const cube_desc& d, int column) {
    set_ptr cube = set_new(d);
    for (const term_cell* c = list; c; c = c->next) {
        set_clear(cube.get(), d.words);
        cell_to_cube(c, v, d, cube.get(), column);
        bool merged = false;
        for (int i = 0; i < f.count && !merged; ++i) {
            set_word* have = cover_cube(f, i);
            bool same = true;
            // Only the inputs are compared. If "1-0" is already there for output 0 and comes again
            // for output 1, the row "1-0 1~" becomes "1-0 11" and no cube is added.
            for (int k = 0; k < d.inputs && same; ++k) same = cube_var(have, k) == cube_var(cube.get(), k);
            if (same) {
                cube_set_output(d, have, column, true);
                merged = true;
            }
        }
        if (!merged) cover_add(f, cube.get());
    }
}

std::string output_label(const eqn_head* h) {
    std::string l = h->name.name ? h->name.name : "";
    if (h->name.attr_name && *h->name.attr_name) l += std::string(".") + h->name.attr_name;
    if (h->name.polarity == 0) l += "-";
    return l;
}

std::string input_label(int signal) {
    std::string l = signal_name(signal);
    // The minus sign marks a signal whose flag is 0. Input labels drop it under -mo, whereas
    // pla_label writes it in both modes.
    if (!run_opts().mo && signal >= 1 && signal <= ptre_signal_count() && ptre_signal_flag(signal) == 0) l += "-";
    return l;
}

// The label of one part, or the empty text for a part that has none.
const std::string& part_label(const pla_record& pla, int part) {
    // Static because the function returns a reference, which has to outlive the call.
    static const std::string none;
    return part >= 0 && static_cast<std::size_t>(part) < pla.label.size() ? pla.label[static_cast<std::size_t>(part)]
                                                                           : none;
}

} // namespace

void pla_writer_reset() { st() = writer_state_t{}; }

void pla_put_filename(std::FILE* out) {
    if (!design().design_name.empty()) std::fprintf(out, "#DVQ FILENAME %s\n", design().design_name.c_str());
}

// Builds the form that pla_label_parse splits: name, attribute, minus sign, number, text. A pin A
// with signal number 3, storage 10, flag 0 and text "x" gives "A.R-:3/x" without -mo.
std::string pla_label(int s) {
    const run_options& o = run_opts();
    const design_state& d = design();
    std::string l = signal_name(s);
    if (!o.mo && s >= 1 && s <= ptre_signal_count()) {
        const auto* e = ptre_entry(s - 1, 0);
        if (e && e->storage == 10) l += ".R";
        else if (e && e->storage == 24) l += ".X";
        else if (e && e->storage == 700) l += ".L";
    }
    if (s >= 1 && s <= ptre_signal_count() && ptre_signal_flag(s) == 0) l += "-";
    l += ":";
    const int cls = sig_class(s);
    int number = 0;
    // Under -mo nodes are numbered from 1 after the pins: with 20 pins, signal 25 becomes node 5.
    // A signal that is neither pin nor node gets 0, which the reader takes as no number.
    if (cls == class_pin) number = s;
    else if (cls == class_node) number = o.mo ? s - d.P : s;
    l += std::to_string(number);
    if (const char* text = s >= 1 && s <= ptre_signal_count() ? ptre_signal_text(s, 0) : nullptr; text && *text) {
        l += "/";
        l += text;
    }
    return l;
}

// Both first and end are included, and an empty range writes nothing. Labels are held back until
// flush because their count stands before them on the line.
void pla_put_names(std::FILE* out, int first, int end, const char* keyword) {
    std::string text;
    int count = 0;
    auto flush = [&] {
        if (count > 0) std::fprintf(out, "#DVQ %s %d %s\n", keyword, count, text.c_str());
        text.clear();
        count = 0;
    };
    for (int s = first; s <= end; ++s) {
        if (is_nc(signal_name(s))) continue;
        const std::string piece = pla_label(s) + " ";
        // Text of 60 characters and a piece of 6 would pass the 65 allowed, so the line goes out
        // first. A single longer piece still gets a line to itself.
        if (count > 0 && text.size() + piece.size() > names_width) flush();
        text += piece;
        ++count;
    }
    flush();
}

void pla_put_header(std::FILE* out) {
    const design_state& d = design();
    const run_options& o = run_opts();
    if (!d.title.empty()) std::fprintf(out, "#DVQ TITLE %s\n", d.title.c_str());
    std::fprintf(out, "#DVQ DEVICE %s\n", device_info().name.c_str());
    std::string jed = o.output;
    if (const std::size_t dot = jed.rfind('.'); dot != std::string::npos) jed.resize(dot);
    std::fprintf(out, "#DVQ JED_FILE %s\n", jed.c_str());
    const int pins = d.P, nodes = d.N, added_pins = d.AP, added_nodes = d.AN;
    // Signal numbers run through pins, nodes, added pins and added nodes in that order. With P 20,
    // N 10, AP 2 and AN 3, the pins are 1 to 20 and 31 to 32, the nodes 21 to 30 and 33 to 35.
    pla_put_names(out, 1, pins, "PIN");
    pla_put_names(out, pins + nodes + 1, pins + nodes + added_pins, "PIN");
    pla_put_names(out, pins + 1, pins + nodes, "NODE");
    pla_put_names(out, pins + nodes + added_pins + 1, pins + nodes + added_pins + added_nodes, "NODE");
    for (const design_group& g : d.groups) {
        if (g.name.empty() || g.members.empty()) continue;
        std::string name = g.name;
        if (o.mo && name.rfind("VEXA_SEG_", 0) == 0) name = name.substr(9);
        // The count covers the group name as well as the members, so a group of two members is
        // written with 3.
        std::string line = "#DVQ GROUP " + std::to_string(g.members.size() + 1) + " " + name + " ";
        for (const std::string& m : g.members) line += m + " ";
        std::fprintf(out, "%s\n", line.c_str());
    }
    st().header_written = true;
}

// The first character of outputs stands for a clear output bit, the second for a set one. Input
// values 2, 1, 3 with only the first of two outputs set give "10- 1~" for "~1".
std::string pla_put_row(const cube_desc& d, const set_word* cube, const char* outputs) {
    static constexpr char input_chars[] = "?01-";
    const bool debug = run_opts().debug;
    std::string row;
    for (int k = 0; k < d.inputs; ++k) {
        char c = input_chars[cube_var(cube, k)];
        // Debug rows turn every fifth position into ':' as a ruler, but only where it holds '-',
        // so a 0 or 1 is never hidden.
        if (debug && c == '-' && (k + 1) % 5 == 0) c = ':';
        row += c;
    }
    row += debug ? '|' : ' ';
    for (int j = 0; j < d.outputs; ++j) {
        char c = cube_output(d, cube, j) ? outputs[1] : outputs[0];
        if (debug && c == '~' && (j + 1) % 5 == 0) c = ':';
        row += c;
    }
    return row;
}

void pla_put_eqn_cover(eqn_record* r, pla_record& pla, const cube_desc& d, int column) {
    const run_options& o = run_opts();
    eqn_head* h = r->heads[0];
    // Input labels are made once, while the record has none; later calls for other columns add
    // only their output label.
    if (pla.label.empty()) {
        pla_set_labels(pla, d);
        if (!o.mo) {
            for (int k = 0; k < d.inputs && k < r->vector->count; ++k) {
                const std::string l = input_label(r->vector->signal[k]);
                // Each input owns two parts: 2k+1 holds the plain label, which pla_put_group
                // prints, and 2k the ".bar" form.
                pla.label[static_cast<std::size_t>(2 * k + 1)] = l;
                pla.label[static_cast<std::size_t>(2 * k)] = l + ".bar";
            }
        } else {
            const design_state& des = design();
            for (int k = 0; k < d.inputs && k < static_cast<int>(des.column_signal.size()); ++k) {
                const std::string l = input_label(des.column_signal[static_cast<std::size_t>(k)]);
                pla.label[static_cast<std::size_t>(2 * k + 1)] = l;
                pla.label[static_cast<std::size_t>(2 * k)] = l + ".bar";
            }
        }
    }
    pla.label[static_cast<std::size_t>(d.first_output + column)] = output_label(h);
    pla_phase_init(pla, d);
    if (h->phase == 0) {
        pla_set_phase(pla, d, column, false);
        // A type f group writes only F, so for phase 0 the inverted terms have to move to the true
        // side. The swap changes the caller's record.
        if (o.typef) std::swap(r->true_terms, r->inv_terms);
    }
    pla.filename = o.input;
    pla.pla_type = o.typef ? pla_type_f : pla_type_f | pla_type_r;
    if (!pla.F) pla.F = cover_new(d, 10);
    if (!pla.R) pla.R = cover_new(d, 10);
    if (!o.mo) {
        if (r->true_terms) pla.F = terms_to_cover(r->true_terms, *r->vector, d, column);
        if (r->inv_terms) pla.R = terms_to_cover(r->inv_terms, *r->vector, d, column);
    } else {
        // Both forms go into F, and a GND list is left out so that it adds no row.
        for (const term_cell* l : {r->true_terms, r->inv_terms})
            if (l && !terms_is_gnd(l)) cover_merge(*pla.F, l, *r->vector, d, column);
    }
}

void pla_put_group(std::FILE* out, const pla_record& pla, const cube_desc& d, const eqn_head* h) {
    const run_options& o = run_opts();
    if (!o.mo && h) {
        // The head's state picks the ESPRESSO directive. A null head, as pla_put_mo_group passes,
        // writes none.
        if (h->state == state_off) std::fputs("#DVQ ESPRESSO 1 -Dcheck\n", out);
        else if (h->state == state_free_polarity) std::fputs("#DVQ ESPRESSO 1 -Dso_both\n", out);
    }
    const bool has_f = pla.F && pla.F->count > 0, has_r = pla.R && pla.R->count > 0;
    // Without typef the type follows the covers that have cubes, and a group with none at all is
    // still written as "f".
    const char* type = o.typef ? "f" : has_f && has_r ? "fr" : has_r ? "r" : "f";
    std::fprintf(out, ".type %s\n", type);
    std::fprintf(out, ".i %d\n.o %d\n", d.inputs, d.outputs);
    std::vector<std::string> pieces;
    for (int k = 0; k < d.inputs; ++k) pieces.push_back(" " + part_label(pla, 2 * k + 1));
    put_wrapped(out, ".ilb", pieces);
    pieces.clear();
    for (int j = 0; j < d.outputs; ++j) pieces.push_back(" " + part_label(pla, d.first_output + j));
    put_wrapped(out, ".ob ", pieces);
    if (pla.phase) {
        std::string phase = ".phase ";
        for (int j = 0; j < d.outputs; ++j) phase += o.mo || pla_phase(pla, d, j) ? '1' : '0';
        std::fprintf(out, "%s\n", phase.c_str());
    }
    // The row count must match the rows below, so both depend on write_r. With 3 cubes in F and 2
    // in R, type "fr" counts 5 and typef without -mo counts 3.
    const bool write_r = o.mo || std::strchr(type, 'r') != nullptr;
    const int rows = (pla.F ? pla.F->count : 0) + (write_r && pla.R ? pla.R->count : 0);
    std::fprintf(out, o.mo ? ".p %d\n" : "#.p %d\n", rows);
    if (pla.F)
        for (int i = 0; i < pla.F->count; ++i) std::fprintf(out, "%s\n", pla_put_row(d, cover_cube(*pla.F, i), "~1").c_str());
    if (write_r && pla.R)
        for (int i = 0; i < pla.R->count; ++i)
            std::fprintf(out, "%s\n", pla_put_row(d, cover_cube(*pla.R, i), o.mo ? "~1" : "~0").c_str());
    std::fputs(".e\n", out);
}

void pla_put_eqn(eqn_record* r) {
    if (!r->vector) return;
    std::FILE* out = pla_out();
    if (!st().header_written) pla_put_header(out);
    if (r->true_terms && r->inv_terms) {
        const bool tg = terms_is_gnd(r->true_terms), ig = terms_is_gnd(r->inv_terms);
        if (tg != ig) {
            // One form is GND: the other goes and the constant stands alone.
            term_cell*& other = tg ? r->inv_terms : r->true_terms;
            terms_free(other);
            other = nullptr;
            // A constant needs no inputs. The count has to drop before the cube description is
            // made below, which takes its input count from it.
            r->vector->count = 0;
            eqn_settle(r);
        }
        if (r->true_terms && r->inv_terms && r->vector->count == 2 &&
            ((terms_is_vcc(r->true_terms) && terms_is_gnd(r->inv_terms)) ||
             (terms_is_gnd(r->true_terms) && terms_is_vcc(r->inv_terms))))
            --r->vector->count;
    }
    const cube_desc d = cube_desc_make(r->vector->count, r->outputs > 0 ? r->outputs : 1);
    pla_ptr pla = pla_new(pla_type_f | pla_type_r);
    pla_put_eqn_cover(r, *pla, d, 0);
    pla_put_group(out, *pla, d, r->heads[0]);
}

void pla_put_endgrp(std::FILE* out) { std::fputs("#DVQ ENDGRP 0\n", out); }

// Goes through the slots in index order, unlike tre_put_signal. The closing ENDGRP is written even
// when no slot held an equation, but not when there is no result list.
void write_signal_groups() {
    result_list* list = current_results();
    if (!list) return;
    for (int e = 0; e < list->count; ++e) {
        result_record* rec = list->entries[e];
        for (result_slot& s : rec->slot) {
            if (!s.head || !s.terms) continue;
            eqn_record* r = eqn_record_from_slot(s);
            pla_put_eqn(r);
            eqn_record_free(r);
        }
    }
    pla_put_endgrp(pla_out());
}

// Writes nothing unless the min option is set; the warning count appears only when it is above
// zero.
void pla_put_totals(std::FILE* out) {
    if (!run_opts().min) return;
    std::fprintf(out, "#DVQ MEMORY 1 %lu\n", static_cast<unsigned long>(zalloc_peak()));
    if (msg_warning_count() > 0) std::fprintf(out, "#DVQ WARNCNT 1 %d\n", msg_warning_count());
    pla_put_endgrp(out);
}

void pla_put_mo_group(std::FILE* out, pla_record& pla, const cube_desc& d) {
    if (!st().header_written) pla_put_header(out);
    pla_put_group(out, pla, d, nullptr);
}
