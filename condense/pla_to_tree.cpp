/*
 * Turns the F and R covers of a PLA group into true and inverted term lists, gathers these in
 * result slots and later writes them as parse-tree records. pla_group_to_eqns fills the two lists
 * of an equation record and may change its head's polarity; eqn_store then hands the records that
 * have terms to their slots. tre_put_signal rebuilds a record from each filled slot it visits,
 * gives it assignment nodes and passes it to put_equation. The nodes have to be there by then,
 * because the report at its start reads them.
 */
#include "condense/pla_to_tree.h"

#include <cstring>
#include <string>

#include "common/msg.h"
#include "common/zalloc.h"
#include "condense/args.h"
#include "condense/rules.h"
#include "condense/tree_writer.h"
#include "condense/kit/cover.h"

namespace {

const char* signal_name_of(int s) {
    if (s < 1 || s > ptre_signal_count()) return nullptr;
    return ptre_signal_name(s);
}

bool vector_is(const term_vector& v, const char* name) {
    if (v.count != 1) return false;
    const char* n = signal_name_of(v.signal[0]);
    return n && std::strcmp(n, name) == 0;
}

bool has_cubes(const cover* c) { return c && c->count > 0; }

// The slots in the order a signal's equations are written.
constexpr int write_order[] = {slot_own, slot_clkf, slot_setf, slot_rstf, slot_cmbf, slot_trst, slot_r, slot_s,
                               slot_j,   slot_k,    slot_t,    slot_xor_left, slot_t1, slot_t2, slot_turbo,
                               slot_prld, slot_setup};

std::string padded(std::string text, std::size_t width) {
    if (text.size() > width) text.resize(width);
    text.append(width - text.size(), ' ');
    return text;
}

void report(const eqn_record* r) {
    const run_options& o = run_opts();
    for (const ptre_node* x : {r->true_expr, r->inv_expr}) {
        if (!x) continue;
        if (!o.min) {
            msg_report(sev_note, 1201, eqn_text(*x));
            continue;
        }
        const eqn_head* h = r->heads[0];
        const std::string target = padded(eqn_text(*x), 18);
        // Only an "on" equation shows its product-term count; both notes take the split count from
        // the first head.
        if (x->text && std::strcmp(x->text, "on") == 0) msg_report(sev_note, 1210, target, h->split, h->pterms);
        else msg_report(sev_note, 1220, target, h->split);
    }
}

} // namespace

// A null result means no terms, which differs from the GND list. A lone cube without this column's
// output bit gives GND, while several cubes that all lack it give null.
term_cell* cover_to_terms(const cover* c, const cube_desc& d, const term_vector& v, int column) {
    if (!c || c->count == 0) return nullptr;
    if (c->count == 1) {
        const set_word* cube = cover_cube(*c, 0);
        if (!cube_output(d, cube, column)) return terms_gnd();
        if (d.inputs >= 1 && vector_is(v, "GND") && cube_var(cube, 0) == 0) return terms_gnd();
        if (d.inputs >= 1 && vector_is(v, "VCC") && cube_var(cube, 0) == 3) return terms_vcc();
    }
    term_cell* list = nullptr;
    for (int i = 0; i < c->count; ++i) {
        const set_word* cube = cover_cube(*c, i);
        if (!cube_output(d, cube, column)) continue;
        term_cell* cell = term_new();
        for (int k = 0; k < d.inputs && k < term_positions; ++k) term_set_field(cell, k, cube_var(cube, k));
        // Each cell goes in front of the list, so cubes 0, 1, 2 come out as cells 2, 1, 0.
        cell->next = list;
        list = cell;
    }
    return list;
}

void pla_group_to_eqns(pla_record& pla, const cube_desc& d, eqn_record* r, int column, int& count_out) {
    count_out = 0;
    eqn_head* h = r->heads[column < r->outputs ? column : 0];
    cover* F = pla.F.get();
    cover* R = pla.R.get();
    bool exchanged = false;
    auto exchange = [&] {
        // Only the local pointers change places; the PLA record keeps its covers as they were.
        std::swap(F, R);
        exchanged = !exchanged;
    };
    if (h->state2 == unset8 && h->phase == 0) {
        if ((h->name.polarity == 1 && !has_cubes(F) && has_cubes(R)) || (h->name.polarity == 0 && has_cubes(F)))
            exchange();
    }
    if (h->phase == unset8) {
        // With no phase given, a head whose state2 is not 0 ends at polarity 1, and flip records
        // that it was 0. For state2 0 with cubes in F it is the reverse: the covers change places,
        // the head ends at polarity 0, and flip records that it was 1.
        if (h->state2 != 0) {
            if (h->name.polarity == 0) h->flip = 1;
            h->name.polarity = 1;
        } else if (has_cubes(F)) {
            exchange();
            if (h->name.polarity == 1) h->flip = 1;
            h->name.polarity = 0;
        }
    }
    r->true_terms = has_cubes(F) ? cover_to_terms(F, d, *r->vector, column) : nullptr;
    r->inv_terms = has_cubes(R) ? cover_to_terms(R, d, *r->vector, column) : nullptr;
    // Under -mo the lists go back to the side of their own cover, but the head keeps the polarity
    // and flip set above.
    if (run_opts().mo && exchanged) std::swap(r->true_terms, r->inv_terms);
    if (r->true_terms && r->inv_terms) {
        const bool tg = terms_is_gnd(r->true_terms), ig = terms_is_gnd(r->inv_terms);
        term_cell*& polarity_side = h->name.polarity == 1 ? r->true_terms : r->inv_terms;
        term_cell*& other_side = h->name.polarity == 1 ? r->inv_terms : r->true_terms;
        if (tg && ig) {
            terms_free(other_side);
            other_side = nullptr;
        } else if (tg != ig) {
            term_cell*& gnd = tg ? r->true_terms : r->inv_terms;
            terms_free(gnd);
            gnd = nullptr;
            term_cell* kept = r->true_terms ? r->true_terms : r->inv_terms;
            // Both fields are cleared before the kept list is stored, since it may move to the
            // other side and must not be owned by two fields.
            r->true_terms = r->inv_terms = nullptr;
            polarity_side = kept;
        }
    }
}

void eqn_store(eqn_record* r, result_record* result) {
    for (eqn_record* e = r; e; e = e->second) {
        // A record without terms never reaches a slot, so its vector is released here. The walk
        // reads e->second after slot_take, which must therefore leave that link intact.
        if (!e->true_terms && !e->inv_terms) {
            zfree(e->vector);
            e->vector = nullptr;
            continue;
        }
        if (e->true_expr) ptre_free_node(e->true_expr);
        if (e->inv_expr) ptre_free_node(e->inv_expr);
        e->true_expr = e->inv_expr = nullptr;
        slot_take(result, e);
    }
}

void put_equation(eqn_record* r) {
    report(r);
    // The mode has to be set before the expansion: 1 for an "on" equation, 0 for the other states.
    set_eqn_mode(r->heads[0]->state == state_on ? 1 : 0);
    eqn_expand(r);
    xor_split(r);
    tre_put_eqnrec(r);
}

ptre_node* assign_node_for(const eqn_head* h, bool inverted) {
    ptre_node target = expr_leaf(1, h->name.name ? h->name.name : "");
    const int attr = h->name.attr;
    // The attribute code counts modulo 10000, so 10700 wraps the target in token 700, while 0,
    // 10000 and 20000 leave it bare. An inversion goes around the attribute, not inside it.
    if (attr != 0 && attr != 10000 && attr != 20000) target = expr_unary(attr % 10000, target);
    if (inverted) target = expr_unary(18, target);
    ptre_node* a = ptre_alloc_nodes(1);
    a->token = static_cast<std::int16_t>(h->name.assign != 0 ? h->name.assign : 24);
    a->text = strsave(h->state == state_off ? "off" : "on");
    a->own_text = true;
    a->child_count = 2;
    a->children = ptre_alloc_nodes(2);
    a->children[0] = target;
    a->children[1] = expr_leaf(75, nullptr);
    return a;
}

void attach_assignments(eqn_record* r) {
    if (r->true_terms) r->true_expr = assign_node_for(r->heads[0], false);
    if (r->inv_terms) r->inv_expr = assign_node_for(r->heads[0], true);
}

void tre_put_signal() {
    result_list* list = current_results();
    if (!list) return;
    for (int i = 0; i < list->count; ++i) {
        result_record* rec = list->entries[i];
        // The order comes from write_order, not from the slot numbers. slot_xor_right is not in
        // that list, because it is written as the second record of the left half.
        for (int slot : write_order) {
            result_slot& rs = rec->slot[slot];
            if (!rs.head || !rs.terms) continue;
            eqn_record* r = eqn_record_from_slot(rs);
            attach_assignments(r);
            // The right half of a split XOR travels with the left.
            if (slot == slot_xor_left) {
                result_slot& right = rec->slot[slot_xor_right];
                if (right.head && right.terms) {
                    eqn_record* s = eqn_record_from_slot(right);
                    attach_assignments(s);
                    r->second = s;
                }
            }
            put_equation(r);
            eqn_record_free(r);
        }
    }
}
