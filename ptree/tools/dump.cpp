/*
 * Reads a parse tree through the library's queries and prints each answer as text. tredump_run
 * sets the program and the one-equation switch, then dumper::run takes the sections in a fixed
 * order, from the header to the signal list. A step typically opens its section, has a query fill
 * a ptre_node, prints it through node_text and frees its value before the node is used again.
 * Steps that return int give 0 to go on; any other code ends the run and becomes the result. An
 * opening call that answers 1 means the section is absent, which is no failure.
 */
#include "ptree/tools/dump.h"

#include <string>

#include "common/profile.h"
#include "ptree/ptree.h"

namespace {

// Prints the node, then its children by recursion. List 255 marks a node without a place in a
// signal list, so the # part is left out; token 1, text A, list 0, number 0 gives (1 "A" #0:0).
std::string node_text(const ptre_node& n) {
    std::string s = "(" + std::to_string(n.token);
    if (n.text) s += std::string(" \"") + n.text + "\"";
    if (n.list != 255) s += " #" + std::to_string(n.list) + ":" + std::to_string(n.number);
    for (int i = 0; i < n.child_count; ++i) s += " " + node_text(n.children[i]);
    return s + ")";
}

// Takes the node by non-const reference because it frees the value after printing, so a caller can
// hand the same node to its next query.
void print_node(std::FILE* out, const char* label, ptre_node& n) {
    std::fprintf(out, "%s %s\n", label, node_text(n).c_str());
    ptre_free_value(n);
}

// A null text prints as "", since building a std::string from a null pointer is undefined.
std::string quoted(const char* text) { return std::string("\"") + (text ? text : "") + "\""; }

struct dumper {
    std::FILE* out;
    bool zlmjoin;
    // Chooses the loop in equations(); tredump_run sets it only when zlmjoin is false.
    bool one_eqn;

    void header() {
        ptre_node n = ptre_fresh_node();
        if (ptre_title(n) == 0) {
            std::fprintf(out, "header %s\n", n.text);
            ptre_free_value(n);
        } else {
            std::fputs("header none\n", out);
        }
        std::string flags;
        // A flag whose query fails adds nothing, not even empty brackets: with only flags 1 and 3
        // present the line shows two bracket pairs side by side.
        for (int k = 1; k <= 6; ++k) {
            if (ptre_hdr_flag(n, k) == 0) {
                flags += std::string("[") + n.text + "]";
                ptre_free_value(n);
            }
        }
        std::fprintf(out, "flags %s\n", flags.c_str());
        if (ptre_hdr_number(n) == 0) {
            std::fprintf(out, "number %s\n", n.text);
            ptre_free_value(n);
        }
        // Ends the header queries before items() opens the next section.
        ptre_close();
    }

    int items() {
        const int rc = ptre_group0();
        if (rc == 1) {
            std::fputs("items none\n", out);
            return 0;
        }
        if (rc) return rc;
        for (int k = 1; k <= 6; ++k) {
            ptre_node n = ptre_fresh_node();
            const int q = ptre_hdr_item(n, k);
            if (q == 0) {
                // Query numbers 1 to 6 print as item tokens 85 to 90.
                std::fprintf(out, "item %d %s\n", 84 + k, quoted(n.text).c_str());
                ptre_free_value(n);
            } else {
                // A missing item is reported with its code and does not stop the run.
                std::fprintf(out, "item %d absent %d\n", 84 + k, q);
            }
        }
        ptre_end0();
        return 0;
    }

    // Prints one pin list with entries numbered from 1. Code 15 means this list is absent, so the
    // run goes on after the "absent" line; any other code is printed too but ends the run. Only
    // the first list carries the overall pin and node counts.
    int pin_list(const char* label, int (*query)(ptre_node&), bool first) {
        ptre_node n = ptre_fresh_node();
        const int rc = query(n);
        if (rc) {
            std::fprintf(out, "%s absent %d\n", label, rc);
            return rc == 15 ? 0 : rc;
        }
        if (first)
            std::fprintf(out, "%s %d pins %d nodes %d\n", label, n.child_count, ptre_pin_count(), ptre_node_count());
        else
            std::fprintf(out, "%s %d\n", label, n.child_count);
        for (int i = 0; i < n.child_count; ++i)
            std::fprintf(out, "  %d %s\n", i + 1, node_text(n.children[i]).c_str());
        ptre_free_value(n);
        return 0;
    }

    // A chip query that fails is passed over silently, while a failing pin list ends the step. The
    // section is left open here; run() ends it later.
    int declarations() {
        const int rc = ptre_group15();
        if (rc == 1) {
            std::fputs("declarations none\n", out);
            return 0;
        }
        if (rc) return rc;
        ptre_node n = ptre_fresh_node();
        if (ptre_chip(n) == 0) print_node(out, "chip", n);
        if (int q = pin_list("pins1", ptre_pins, true)) return q;
        if (int q = pin_list("pins2", ptre_pins2, false)) return q;
        return pin_list("pins3", ptre_pins3, false);
    }

    // Shared loop for the three sections that differ only in their open, next and end calls. An
    // absent section prints nothing at all.
    int section(int (*open)(), int (*next)(ptre_node&), void (*end)(), const char* label) {
        const int rc = open();
        if (rc == 1) return 0;
        if (rc) return rc;
        ptre_node n = ptre_fresh_node();
        int q;
        while ((q = next(n)) == 0) print_node(out, label, n);
        // The call that ended the loop may have left something in the node, so it is freed here as
        // well.
        ptre_free_value(n);
        end();
        // Code 3 from the next call is a real failure; any other non-zero code just ends the list.
        // end() has run in both cases.
        return q == 3 ? 3 : 0;
    }

    void values() {
        std::string line = "values";
        for (int s : {51, 52, 53, 54, 55, 56, 57, 58, 59, 64, 521})
            line += " " + std::to_string(s) + "=" + std::to_string(ptre_value(s));
        std::fprintf(out, "%s\n", line.c_str());
    }

    static bool holds_statement(const ptre_eqn_item& it) { return it.assign || it.cond || it.select; }
    // Only a state of 301 reads as off; an item without a state, or with any other value, is on.
    static const char* state_text(const ptre_eqn_item& it) { return it.state && *it.state == 301 ? "off" : "on"; }

    int equations() {
        const int rc = ptre_group26();
        if (rc == 1) {
            std::fputs("equations none\n", out);
            return 0;
        }
        if (rc) return rc;
        ptre_eqn_section* sec = ptre_eqn_section_current();
        // The opening call can succeed and still leave no current section; that counts as nothing
        // to print.
        if (!sec) return 0;
        std::fprintf(out, "section %d %s items %d\n", sec->token, quoted(sec->text).c_str(), sec->item_count);
        if (one_eqn) {
            // One equation at a time: load it, print it, let it go.
            for (;;) {
                // Code 1 means there are no further equations; other non-zero codes are failures.
                const int q = ptre_read_eqn_item();
                if (q == 1) break;
                if (q) return q;
                for (std::int32_t i = 0; i < sec->item_count; ++i) {
                    ptre_eqn_item& it = sec->items[i];
                    // An item that has only a state is not skipped, so that it too reaches
                    // ptre_free_item below.
                    if (!holds_statement(it) && !it.state) continue;
                    ptre_node n = ptre_fresh_node();
                    if (ptre_eqn_node(n, it) == 0) {
                        std::fprintf(out, "eqn %s %s\n", state_text(it), node_text(n).c_str());
                    }
                    ptre_free_value(n);
                    // Each round scans all items again, so one left in place could be printed a
                    // second time after the next read.
                    ptre_free_item(it);
                }
            }
        } else {
            // Each statement item in order, as ptre_next26 hands it out.
            for (std::int32_t i = 0; i < sec->item_count; ++i) {
                // The on/off word comes from the item and the node from ptre_next26, so both must
                // step over the same items. If item 0 has only a state and item 1 a statement, the
                // first call has to pair with i = 1.
                const ptre_eqn_item& it = sec->items[i];
                if (!holds_statement(it)) continue;
                const char* state = state_text(it);
                ptre_node n = ptre_fresh_node();
                const int q = ptre_next26(n);
                if (q) {
                    ptre_free_value(n);
                    // Code 17 says that no statement is left, which ends the step normally.
                    return q == 17 ? 0 : q;
                }
                std::fprintf(out, "eqn %s %s\n", state, node_text(n).c_str());
                ptre_free_value(n);
            }
        }
        ptre_end26();
        return 0;
    }

    // Asks for equations 1 to ptre_value(51) one by one. Here code 17 means a number without an
    // equation: it prints as absent and the loop goes on, unlike in equations(), where 17 ends it.
    int by_number() {
        const std::int32_t count = ptre_value(51);
        for (std::int32_t k = 1; k <= count; ++k) {
            ptre_node n = ptre_fresh_node();
            const int rc = ptre_eqn_at(&n, k);
            if (rc == 0) {
                std::fprintf(out, "byno %d %s\n", k, node_text(n).c_str());
            } else if (rc == 17) {
                std::fprintf(out, "byno %d absent\n", k);
            } else {
                ptre_free_value(n);
                return rc;
            }
            ptre_free_value(n);
        }
        return 0;
    }

    void signals() {
        const int count = ptre_signal_count();
        std::fprintf(out, "signals %d\n", count);
        for (int i = 0; i < count; ++i) {
            // Only list 0 is printed; its index runs from 0, the printed number from 1.
            const ptre_signal_entry* e = ptre_entry(i, 0);
            std::fprintf(out, "  %d %s flag %d storage %d text %s\n", i + 1, quoted(e->name).c_str(), e->flag,
                         e->storage, quoted(e->text).c_str());
        }
    }

    // An early return skips ptre_release, but tredump_run calls ptre_finish whatever code comes
    // back.
    int run(const std::string& file) {
        if (int rc = ptre_set_file(file)) return rc;
        if (int rc = ptre_open()) return rc;
        header();
        if (int rc = items()) return rc;
        if (int rc = declarations()) return rc;
        if (int rc = section(ptre_group19, ptre_next19, ptre_end19, "group")) return rc;
        if (int rc = section(ptre_group24, ptre_next24, ptre_end24, "sec703")) return rc;
        if (int rc = section(ptre_group45, ptre_next45, ptre_end45, "sec801")) return rc;
        values();
        // Ends what declarations() opened, only after the three list sections and the values have
        // been read.
        ptre_end15();
        if (int rc = equations()) return rc;
        if (!zlmjoin)
            if (int rc = by_number()) return rc;
        signals();
        ptre_release();
        return 0;
    }
};

} // namespace

int tredump_run(const tredump_options& options, std::FILE* out) {
    common_set_program(options.zlmjoin ? program_id::zlmjoin : program_id::condense);
    ptre_set_one_eqn(options.one_eqn);
    // The library gets the one-equation switch as given, but with zlmjoin the dumper still uses
    // the ptre_next26 loop.
    dumper d{out, options.zlmjoin, options.one_eqn && !options.zlmjoin};
    const int rc = d.run(options.file);
    ptre_finish();
    return rc;
}
