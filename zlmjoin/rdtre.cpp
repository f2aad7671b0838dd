/*
 * Turns a parse tree into the input side of the model: header values, pins and a flat list of
 * equation items. rdtre goes through the parse-tree library group by group; the pins are loaded
 * before the equations because each signal is looked up in s.in_pins. An equation is first copied
 * to a tree of its own, then the converter walks it and appends items in reading order. Equations
 * on GLOBAL wait until the others are converted, because those may still decide which pins are
 * registered. One unknown signal empties the whole input side.
 */
#include "zlmjoin/rdtre.h"

#include <vector>

#include "common/text.h"
#include "ptree/ptree.h"
#include "zlmjoin/choice.h"

namespace {

// A suffix token is stored in the pin reference it belongs to, while other one-child tokens are
// written as codes in front of it.
bool is_suffix(int t) {
    switch (t) {
    case 48: case 49: case 50: case 51: case 53: case 606: case 607: case 608: case 609: case 610: case 611:
    case 612: case 6105: return true;
    default: return false;
    }
}

// Binding strength of a two-operand operator: "*" binds tighter than "+",
// which binds tighter than ":+:" and ":*:"; 0 for others.
int strength(int t) {
    switch (t) {
    case 17: return 3;
    case 16: return 2;
    case 14: case 15: return 1;
    default: return 0;
    }
}

// Once ok is false, emit appends nothing more, but the items already appended stay in s.in_items;
// clearing them is left to the caller.
struct converter {
    zj_state& s;
    bool ok = true;

    item* append(std::uint16_t kind) {
        item* it = new_item(kind);
        list_insert(s.in_items, it);
        return it;
    }
    void literal(const char* text) { append(item_lit)->text1 = text; }
    void run(int code) { append(item_run)->code = static_cast<std::int16_t>(code); }

    // A chain of one-child nodes down to a signal is one pin reference.
    bool chain_to_signal(const tree_node& n) const {
        // A node with two operands stops the descent, so /A is one pin reference while /(A * B)
        // goes through the operator path of emit.
        const tree_node* p = &n;
        while (p->children.size() == 1) p = &p->children[0];
        return p->children.empty() && p->token == 1;
    }

    // Needs a chain that ends in a signal, as chain_to_signal tests, since the text of the last
    // node is taken as the name.
    void pin_reference(const tree_node& n) {
        std::vector<int> prefix;
        int flags = 0, suffix = 0;
        const tree_node* p = &n;
        for (;;) {
            // Each negation flips the bit, so a doubled one cancels out: 0x40 ^ 0x40 = 0.
            if (p->token == 18)
                flags ^= 0x40;
            else if (is_suffix(p->token))
                suffix = p->token;
            else if (p->token != 1)
                prefix.push_back(p->token);
            if (p->children.empty()) break;
            p = &p->children[0];
        }
        // The codes must come before the reference, outermost first, because equation expects the
        // reference to be the last item of the left side.
        for (int t : prefix) run(t);
        item* pin = find_pin(s.in_pins, p->text, view_effective);
        if (!pin) {
            ok = false;
            return;
        }
        item* r = append(item_pinref);
        r->a = pin;
        r->flags = static_cast<std::int16_t>(pin->pin->pol_read | flags);
        r->suffix = static_cast<std::int16_t>(suffix);
        // count_pins reports a pin whose refs stays 0 as unreferenced.
        pin->pin->refs = static_cast<std::int16_t>(pin->pin->refs + 1);
    }

    // An operand; outer is the strength of the operator it stands under
    // (0 at the top of a side).
    void emit(const tree_node& n, int outer) {
        if (!ok) return;
        if (chain_to_signal(n)) {
            pin_reference(n);
            return;
        }
        if (n.children.empty()) {
            run(n.token);
            return;
        }
        if (n.children.size() == 1) {
            // The brackets are written in any case, so the operand starts again at strength 0 and
            // doesn't get a second pair.
            if (n.token == 18) {
                literal("/(");
                emit(n.children[0], 0);
                literal(")");
            } else {
                run(n.token);
                // strength(17) + 1 is 4, above each two-operand strength, so a "*", "+", ":+:" or
                // ":*:" below this operator is bracketed.
                emit(n.children[0], strength(17) + 1);
            }
            return;
        }
        const int own = strength(n.token);
        // Brackets are needed when a weaker operator stands under a stronger one. For A * (B + C)
        // own is 2 and outer 3, so they are written; for A + B * C own is 3 and outer 2, so they
        // are not. An operator of strength 0 never gets them.
        const bool group = own && outer && own < outer;
        if (group) literal("(");
        emit(n.children[0], own);
        run(n.token);
        for (std::size_t i = 1; i < n.children.size(); ++i) emit(n.children[i], own);
        if (group) literal(")");
    }

    // Appends the left reference, the operator code, an item with code 12, the right side and an
    // item with code 13. Both marker items point back to the left reference.
    void equation(const tree_node& eq) {
        if (eq.children.size() != 2) {
            ok = false;
            return;
        }
        // The count tells an item appended by this left side from a reference that the previous
        // equation left at the end of the list.
        const std::size_t before = list_count(s.in_items);
        emit(eq.children[0], 0);
        if (!ok) return;
        item* ref = s.in_items.last;
        if (!ref || ref->kind != item_pinref || list_count(s.in_items) == before) {
            ok = false;
            return;
        }
        item* pin = ref->a;
        // The operator decides the storage only for a pin that has none yet, and only through a
        // reference without suffix; a declared storage is kept.
        if (ref->suffix == 0 && pin->pin->storage_read == st_none) {
            if (eq.token == 10) pin_set_storage(pin, st_reg);
            if (eq.token == 24) pin_set_storage(pin, st_comb);
            if (eq.token == 700) pin_set_storage(pin, st_latch);
        }
        pin_settle(pin);
        run(eq.token);
        item* m = append(item_equ);
        m->code = 12;
        m->a = ref;
        emit(eq.children[1], 0);
        if (!ok) return;
        m = append(item_equ);
        m->code = 13;
        m->a = ref;
    }
};

// The result points into the tree passed in, so rdtre can swap the signal name in place; a leaf
// yields itself.
tree_node* leftmost(tree_node& n) {
    tree_node* p = &n;
    while (!p->children.empty()) p = &p->children[0];
    return p;
}

// A node is handled before its children, so when two nodes set the same property the deeper or
// later one wins. Unknown tokens are passed over, but their children are still visited.
void walk_pin(zj_state& s, item* pin, const ptre_node& n) {
    switch (n.token) {
    case 1: pin_rename(pin, n.text ? n.text : ""); break;
    case 18: pin_set_polarity(pin, pol_low); break;
    case 10: pin_set_storage(pin, st_reg); break;
    case 24: pin_set_storage(pin, st_comb); break;
    case 700: pin_set_storage(pin, st_latch); break;
    case 73: pin_rename(pin, "NC"); break;
    case 74: pin_rename(pin, "VCC"); break;
    case 75: pin_rename(pin, "GND"); break;
    case 706: {
        item* p = new_item(item_pair);
        // This is the name the pin has at this point of the walk, so a naming node has to be
        // visited earlier.
        p->text1 = get_name_str(pin, view_effective);
        p->text2 = n.text ? n.text : "";
        list_insert(s.pairs, p);
        break;
    }
    default: break;
    }
    for (int i = 0; i < n.child_count; ++i) walk_pin(s, pin, n.children[i]);
}

// In list 1 the position gives the number: with a pin_count of 24, entry 24 is pin 24 and entry 25
// is a node numbered 25. Lists 2 and 3 give no numbers, and list 3 holds nodes.
void pin_list(zj_state& s, const ptre_node& list, int which) {
    const int pin_count = ptre_pin_count();
    for (int i = 0; i < list.child_count; ++i) {
        item* pin = new_pin_item();
        walk_pin(s, pin, list.children[i]);
        int number = 0;
        bool node = which == 3;
        if (which == 1) {
            number = i + 1;
            node = i + 1 > pin_count;
        }
        if (s.float_pins == 2) number = 0;
        pin_set_number(pin, number);
        pin_set_isnode(pin, node);
        pin_settle(pin);
        const std::string& name = pin->pin->name_read;
        // These entries are dropped only after they have used up their position, so a VCC in third
        // place still leaves number 4 to the next entry.
        if (equal_blind(name, "NC") || equal_blind(name, "VCC") || equal_blind(name, "GND"))
            free_pin_item(pin);
        else
            list_insert(s.in_pins, pin);
    }
}

// Reads up to count trees of a group and releases them unused. A failing open is returned and end
// is then not called; a failing next just ends the loop.
int section(int (*open)(), int (*next)(ptre_node&), void (*end)(), std::int32_t count) {
    if (count <= 0) return 0;
    if (int rc = open()) return rc;
    for (std::int32_t i = 0; i < count; ++i) {
        ptre_node n = ptre_fresh_node();
        const int q = next(n);
        ptre_free_value(n);
        if (q) break;
    }
    end();
    return 0;
}

} // namespace

// The deep copy lets an equation outlive ptre_free_value, which the deferred ones need. A null
// text becomes an empty string.
tree_node copy_tree(const ptre_node& n) {
    tree_node t;
    t.token = n.token;
    if (n.text) t.text = n.text;
    for (int i = 0; i < n.child_count; ++i) t.children.push_back(copy_tree(n.children[i]));
    return t;
}

bool convert_equation(zj_state& s, const tree_node& eq) {
    converter c{s};
    c.equation(eq);
    return c.ok;
}

int rdtre(zj_state& s, const std::string& file) {
    std::vector<tree_node> deferred;
    item* global = nullptr;
    bool bad_signal = false;
    int rc = 0;
    // As a lambda, its early returns all lead to the same clean-up below, where ptre_release
    // follows any failure.
    auto fetch = [&]() -> int {
        if (int r = ptre_set_file(file)) return r;
        if (int r = ptre_open()) return r;
        ptre_node n = ptre_fresh_node();
        if (ptre_title(n) == 0) ptre_free_value(n);
        if (ptre_hdr_number(n) == 0) ptre_free_value(n);
        ptre_close();
        if (int r = ptre_group0()) return r;
        for (int k = 1; k <= 6; ++k) {
            ptre_node h = ptre_fresh_node();
            if (ptre_hdr_item(h, k) == 0) {
                item* v = new_item(item_header);
                // The six items get the codes 85 to 90. One that can't be read is left out and
                // isn't a failure.
                v->code = static_cast<std::int16_t>(84 + k);
                v->text1 = h.text ? h.text : "";
                list_insert(s.in_header, v);
            }
            ptre_free_value(h);
        }
        ptre_end0();
        if (int r = ptre_group15()) return r;
        ptre_node chip = ptre_fresh_node();
        if (ptre_chip(chip) == 0) {
            item* v = new_item(item_header);
            v->code = hdr_chip;
            v->text1 = chip.text ? chip.text : "";
            v->text2 = choice_find(device_table(), chip.token).value_or(std::string());
            list_insert(s.in_header, v);
        }
        ptre_free_value(chip);
        int (*queries[])(ptre_node&) = {ptre_pins, ptre_pins2, ptre_pins3};
        for (int which = 1; which <= 3; ++which) {
            ptre_node l = ptre_fresh_node();
            if (queries[which - 1](l) == 0) pin_list(s, l, which);
            ptre_free_value(l);
        }
        // GLOBAL stands for other pins, so it must leave the list before equations are converted.
        // The pointer is kept as the sign that it was declared.
        for (item* p = s.in_pins.first; p; p = p->next) {
            if (equal_blind(p->pin->name_read, "GLOBAL")) {
                global = p;
                list_remove(s.in_pins, p);
                break;
            }
        }
        const ptre_index& idx = ptre_design_index();
        if (int r = section(ptre_group19, ptre_next19, ptre_end19, idx.groups)) return r;
        if (int r = section(ptre_group24, ptre_next24, ptre_end24, idx.sections_703)) return r;
        if (int r = section(ptre_group45, ptre_next45, ptre_end45, idx.sections_801)) return r;
        ptre_end15();
        if (idx.equation_sections > 0) {
            if (int r = ptre_group26()) return r;
            const std::int32_t count = idx.equations;
            for (std::int32_t i = 0; i < count; ++i) {
                ptre_node e = ptre_fresh_node();
                const int q = ptre_next26(e);
                if (q) {
                    ptre_free_value(e);
                    break;
                }
                tree_node t = copy_tree(e);
                ptre_free_value(e);
                // After a bad signal the remaining trees are still read and freed, but no longer
                // converted.
                if (bad_signal) continue;
                tree_node* left = leftmost(t);
                if (global && left->token == 1 && equal_blind(left->text, "GLOBAL"))
                    deferred.push_back(std::move(t));
                else if (!convert_equation(s, t))
                    bad_signal = true;
            }
            ptre_end26();
        }
        return 0;
    };
    rc = fetch();
    if (rc) ptre_release();
    // Equations on GLOBAL stand for one equation per registered pin.
    for (tree_node& t : deferred) {
        if (bad_signal) break;
        tree_node* left = leftmost(t);
        for (item* p = s.in_pins.first; p && !bad_signal; p = p->next) {
            // With Q0 and Q1 registered and C combinatorial, one GLOBAL equation becomes two, for
            // Q0 and Q1.
            if (pin_storage(p, view_effective) != st_reg) continue;
            left->text = get_name_str(p, view_effective);
            if (!convert_equation(s, t)) bad_signal = true;
        }
        left->text = "GLOBAL";
    }
    if (global) free_pin_item(global);
    settle_pairs(s.pairs, s.in_pins);
    ptre_finish();
    // A bad signal outranks a library failure code. In the latter case, what was loaded so far
    // stays in the state.
    if (bad_signal) {
        empty_input(s);
        return rdtre_bad_signal;
    }
    return rc;
}
