// The device rules of condense.
//
// tre to pla, per signal after its equations are collected: the register
// conversion between D and T form (-d, -t, -dt) and the polarity option
// (-al, -ah, -ao, -a). pla to tre, per signal after its groups are read:
// the cheaper register form, the moving of equations between a pin and
// its node, and the splitting of equations with too many product terms
// into new nodes (-p). The XOR rule (-xor, -mo) runs inside the attachment
// of every equation.
#include "condense/rules.h"

#include "common/text.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/msg.h"
#include "common/zalloc.h"
#include "condense/args.h"
#include "condense/design.h"
#include "condense/devices.h"
#include "condense/equation.h"
#include "condense/terms.h"
#include "condense/tvqdb.h"
#include "ptree/ptree.h"

namespace {

struct rules_state {
    int node_counter = 0; // the number of the next generated node name
};

rules_state& st() {
    static rules_state s;
    return s;
}

constexpr int attr_t = 612;
constexpr int xor_left = 10000;
constexpr int xor_right = 20000;

bool tre_to_pla_run() { return run_opts().input_kind == kind_tre; }
bool pla_to_tre_run() { return run_opts().input_kind == kind_pla; }

result_list* results() { return current_results(); }

void slot_free(result_slot& s) {
    head_free(s.head);
    holder_free(s.terms);
    s = {};
}

bool valid_signal(int s) { return s >= 1 && s <= ptre_signal_count(); }

const char* signal_name(int s) {
    const char* n = valid_signal(s) ? ptre_signal_name(s) : nullptr;
    return n ? n : "";
}

// The signal that the declaration text of signal s names; 0 for none.
int named_by_text(int s) {
    if (!valid_signal(s)) return 0;
    const char* text = ptre_signal_text(s, 0);
    if (!text || !*text) return 0;
    return ptre_signal_lookup(text, 0) + 1;
}

bool node_class(int s) {
    const int c = sig_class(s);
    return c == class_node || c == class_added_node;
}

// Some other signal carries the same name as s (names compared as the
// signal lists compare them).
bool shares_name(int s) {
    const char* name = signal_name(s);
    for (int i = 1; i <= ptre_signal_count(); ++i) {
        if (i == s) continue;
        const char* other = ptre_signal_name(i);
        if (other && std::strcmp(other, name) == 0) return true;
    }
    return false;
}

// The first other signal with the same name as s; 0 for none.
int first_same_name(int s) {
    const char* name = signal_name(s);
    for (int i = 1; i <= ptre_signal_count(); ++i) {
        if (i == s) continue;
        const char* other = ptre_signal_name(i);
        if (other && std::strcmp(other, name) == 0) return i;
    }
    return 0;
}

// ---- register conversion ----

// T = f XOR Q built from the algebra the way an exclusive or of the parse
// tree expands: (not f and Q) or (f and not Q). The operands are consumed.
term_cell* terms_xor(term_cell* f, term_cell* q, const term_vector& vector) {
    const int mode = eqn_mode() == 1 ? 1 : 0;
    const int words = terms_words_for(vector.count);
    auto complement = [&](term_cell* l) {
        return mode == 1 ? sop_complement(l, vector) : terms_complement_demorgan(l, 0, words);
    };
    term_cell* nf = complement(terms_copy(f));
    term_cell* nq = complement(terms_copy(q));
    term_cell* left = terms_product(nf, q, mode, words);
    term_cell* right = terms_product(f, nq, mode, words);
    return terms_sum(left, right, mode, words);
}

// May the family hold the signal's register in T form?
bool family_allows_t(int s) {
    switch (device_family()) {
    case family_kvl: return family_kvl610();
    case family_maxidie: return true;
    case family_vexa: return !(device_info().code == 231 && sig_class(s) == class_node && shares_name(s));
    default: return false;
    }
}

bool family_allows_d() {
    const int f = device_family();
    return f == family_kvl || f == family_maxidie || f == family_vexa;
}

// Computes the register form of slot `to` from the equation of slot
// `from` (slot_own to slot_t is D to T, the reverse T to D). The new form
// is the source's form exclusive-or the output's own signal. Answers true
// when the new form was made.
bool register_convert(result_record* rec, int from, int to) {
    result_slot& src = rec->slot[from];
    result_slot& dst = rec->slot[to];
    eqn_head* h = src.head;
    if (!h || !src.terms || dst.head) return false;
    const int assign = h->name.assign;
    const int signal = h->name.signal;
    if (h->state == state_off || assign == 24) return false;
    if (to == slot_t) {
        if (assign == 700 || !family_allows_t(signal)) return false;
        for (const term_cell* l : {src.terms->true_terms, src.terms->inv_terms})
            if (l && (terms_is_vcc(l) || terms_is_gnd(l))) return false;
    } else if (!family_allows_d()) {
        return false;
    }
    const bool inverted_only = !src.terms->true_terms && src.terms->inv_terms;
    const term_cell* form = inverted_only ? src.terms->inv_terms : src.terms->true_terms;
    if (!form) return false;

    // Q over the new form's vector: the source's own vector stays as it is.
    term_vector vector{};
    if (src.terms->vector) vector = *src.terms->vector;
    const int q_pos = termpos_find(vector, signal);
    term_cell* q = term_new();
    term_set_field(q, q_pos, inverted_only ? field_low : field_high);
    term_cell* made = terms_xor(terms_copy(form), q, vector);
    term_holder* holder = holder_new();
    *holder->vector = vector;
    (inverted_only ? holder->inv_terms : holder->true_terms) = made;

    eqn_head* n = head_new();
    n->phase = inverted_only ? 0 : 1;
    n->state = state_on;
    n->pterms = static_cast<std::int16_t>(terms_count(made));
    n->name.assign = static_cast<std::int16_t>(assign == 10 ? 10 : 700);
    n->name.attr = static_cast<std::int16_t>(to == slot_t ? attr_t : 0);
    n->name.polarity = n->phase;
    n->state2 = h->state2;
    n->split = h->split;
    n->name.signal = h->name.signal;
    head_set_name(n, h->name.name);
    head_set_attr_name(n, to == slot_t ? "T" : assign_attr_name(n->name.assign));
    dst.head = n;
    dst.terms = holder;
    return true;
}

// ---- polarity ----

// The declared polarity of a signal for an attribute: the flag of its
// declaration for the register and output attributes, else 1.
int declared_polarity(int s, int a) {
    const bool own = a == 0 || a == 50 || (a >= 606 && a <= 610) || a == 612 || a == 6105 || a == xor_left;
    return own ? ptre_signal_flag(s) : 1;
}

// A node or added node whose declaration text names another signal with
// equations of its own: that signal carries the polarity decision.
bool polarity_elsewhere(int s) {
    if (!node_class(s)) return false;
    const int t = named_by_text(s);
    if (t <= 0 || t == s) return false;
    const sig_row* row = sig_row_of(t);
    return row && row->eqn_count > 0;
}

// ---- XOR halves ----

bool has_sides(const ptre_node* e) { return e && e->child_count >= 2 && e->children; }

// Raises the attribute of an assignment target: a plain name becomes an
// attribute node over it.
void raise_target(ptre_node& target, int amount) {
    ptre_node* t = &target;
    if (t->token == 18 && t->child_count >= 1 && t->children) t = &t->children[0];
    if (t->token == 1) {
        ptre_node name = *t;
        *t = ptre_fresh_node();
        t->token = static_cast<std::int16_t>(amount);
        t->child_count = 1;
        t->children = ptre_alloc_nodes(1);
        t->children[0] = name;
    } else {
        t->token = static_cast<std::int16_t>(t->token + amount);
    }
}

void set_state_text(ptre_node* e, const char* text) {
    if (!e || (e->text && std::strcmp(e->text, text) == 0)) return;
    if (e->own_text) zfree(e->text);
    e->text = strsave(text);
    e->own_text = true;
}

// The right half's record: its head is the split equation's with the
// attribute of the right half.
eqn_record* right_half_record(const eqn_head* h) {
    eqn_record* r = eqn_record_new(1);
    head_free(r->heads[0]);
    r->heads[0] = head_copy(h);
    eqn_head* rh = r->heads[0];
    rh->name.attr = static_cast<std::int16_t>(h->name.attr + xor_right);
    // The reader knows the right half by this prefix.
    head_set_attr_name(rh, ("XORR_" + std::string(h->name.attr_name ? h->name.attr_name : "")).c_str());
    return r;
}

void xor_split_halves(eqn_record* record) {
    const run_options& o = run_opts();
    if (!o.xor_split && !o.mo) return;
    eqn_head* h = record->heads[0];
    // A half is not split again.
    if (h->name.attr >= xor_left) return;
    if (cap_xor_split(h->name.signal, h->name.attr) != 1) return;
    const int old_attr = h->name.attr;
    const std::string old_name = h->name.attr_name ? h->name.attr_name : "";
    bool split = false;
    for (int f = 0; f < 2; ++f) {
        ptre_node* e = f == 0 ? record->true_expr : record->inv_expr;
        if (!has_sides(e)) continue;
        ptre_node& rhs = e->children[1];
        if (rhs.token != 14 || rhs.child_count < 2 || !rhs.children) continue;
        if (!record->second) record->second = right_half_record(h);
        ptre_node*& half_slot = f == 0 ? record->second->true_expr : record->second->inv_expr;
        if (half_slot) continue;
        // The operands move to the halves; the exclusive-or node goes.
        const ptre_node a = rhs.children[0];
        const ptre_node b = rhs.children[1];
        rhs.children[0] = ptre_fresh_node();
        rhs.children[1] = ptre_fresh_node();
        ptre_free_value(rhs);
        e->children[1] = a;

        ptre_node* half = ptre_alloc_nodes(1);
        half->token = e->token;
        if (e->text) {
            half->text = strsave(e->text);
            half->own_text = true;
        }
        half->child_count = 2;
        half->children = ptre_alloc_nodes(2);
        ptre_copy_node(half->children[0], e->children[0]);
        raise_target(half->children[0], xor_right);
        half->children[1] = b;
        half_slot = half;

        raise_target(e->children[0], xor_left);
        split = true;
    }
    if (split) {
        h->name.attr = static_cast<std::int16_t>(old_attr + xor_left);
        head_set_attr_name(h, ("XORL_" + old_name).c_str());
    }
}

void xor_join_halves(eqn_record* record) {
    if (!run_opts().xor_split) return;
    eqn_head* h = record->heads[0];
    if (record->second && cap_xor_split(h->name.signal, h->name.attr) == 1) {
        for (int f = 0; f < 2; ++f) {
            ptre_node* e = f == 0 ? record->true_expr : record->inv_expr;
            ptre_node* r = f == 0 ? record->second->true_expr : record->second->inv_expr;
            if (!has_sides(e) || !has_sides(r)) continue;
            ptre_node x = ptre_fresh_node();
            x.token = 14;
            x.child_count = 2;
            x.children = ptre_alloc_nodes(2);
            x.children[0] = e->children[1];
            x.children[1] = r->children[1];
            r->children[1] = ptre_fresh_node();
            e->children[1] = x;
        }
        eqn_record_free(record->second);
        record->second = nullptr;
    }
    h->state = state_on;
    if (record->true_expr) set_state_text(record->true_expr, "on");
    if (record->inv_expr) set_state_text(record->inv_expr, "on");
}

// ---- pla to tre: moving and splitting ----

// Term lists of one vector carried over to another: each literal goes to
// its signal's position in the other vector (appended when absent).
term_cell* terms_reexpress(const term_cell* list, const term_vector& from, term_vector& to) {
    term_cell* out = nullptr;
    term_cell** tail = &out;
    for (const term_cell* c = list; c; c = c->next) {
        term_cell* n = term_new();
        bool contradiction = true; // the GND cell stays all 0
        for (std::uint16_t w : c->map) contradiction = contradiction && w == 0;
        if (contradiction) std::memset(n->map, 0, sizeof n->map);
        for (int k = 0; k < from.count && !contradiction; ++k) {
            const int f = term_field(c, k);
            if (f != field_free) term_set_field(n, termpos_find(to, from.signal[k]), f);
        }
        *tail = n;
        tail = &n->next;
    }
    return out;
}

// A copy of a slot's head under the name and number of signal t.
eqn_head* head_for(const eqn_head* h, int t) {
    eqn_head* n = head_copy(h);
    head_set_name(n, signal_name(t));
    n->name.signal = static_cast<std::int16_t>(t);
    return n;
}

term_holder* holder_copy_true_side(const term_holder* src) {
    term_holder* c = holder_copy(src);
    if (!c->true_terms && c->inv_terms) {
        c->true_terms = c->inv_terms;
        c->inv_terms = nullptr;
    }
    return c;
}

// Moves slot `slot` of entry `from` to the same slot of entry `to`, whose
// signal is t. A pin takes the equation itself and the source keeps a
// copy under t's name; a node receives a copy.
void move_slot(result_record* from, result_record* to, int slot, int t) {
    result_slot& s = from->slot[slot];
    result_slot& d = to->slot[slot];
    if (!s.head || !s.terms) return;
    slot_free(d);
    eqn_head* rebuilt = head_for(s.head, t);
    const std::string text = std::string(rebuilt->name.name ? rebuilt->name.name : "") + attr_suffix(rebuilt->name.attr);
    const int c = sig_class(t);
    if (c == class_pin || c == class_added_pin) {
        d.head = s.head;
        d.terms = s.terms;
        s.head = rebuilt;
        s.terms = holder_copy_true_side(d.terms);
        msg_report(sev_note, 1860, text);
    } else {
        d.head = rebuilt;
        d.terms = holder_copy_true_side(s.terms);
        msg_report(sev_note, 1850, text);
    }
}

// The first entry's slot takes the partner's equation: into the other
// form when reading the partner's group changed its polarity, else into
// the same form with the partner's product-term count.
void replace_slot(result_record* first, const result_record* partner, int slot) {
    result_slot& f = first->slot[slot];
    const result_slot& p = partner->slot[slot];
    if (!f.head || !f.terms || !p.head || !p.terms) return;
    const term_vector empty{};
    const term_vector& pv = p.terms->vector ? *p.terms->vector : empty;
    if (!f.terms->vector) f.terms->vector = znew<term_vector>();
    term_vector& fv = *f.terms->vector;
    if (p.head->flip) {
        terms_free(f.terms->true_terms);
        terms_free(f.terms->inv_terms);
        f.terms->true_terms = f.terms->inv_terms = nullptr;
        fv = term_vector{};
        if (p.terms->true_terms) f.terms->inv_terms = terms_reexpress(p.terms->true_terms, pv, fv);
        if (p.terms->inv_terms) f.terms->true_terms = terms_reexpress(p.terms->inv_terms, pv, fv);
        return;
    }
    // The form that stays is carried over onto the partner's vector first.
    term_vector nv = pv;
    auto carry = [&](term_cell*& mine, const term_cell* theirs) {
        term_cell* made = theirs ? terms_reexpress(theirs, pv, nv) : terms_reexpress(mine, fv, nv);
        terms_free(mine);
        mine = made;
    };
    carry(f.terms->true_terms, p.terms->true_terms);
    carry(f.terms->inv_terms, p.terms->inv_terms);
    fv = nv;
    f.head->pterms = p.head->pterms;
}

const char* class_word(int s) {
    switch (sig_class(s)) {
    case class_pin: return "PIN";
    case class_node: return "NODE";
    case class_added_pin: return "? PIN";
    case class_added_node: return "? NODE";
    default: return nullptr;
    }
}

// " _NODE" and the counter in hexadecimal; a name that a blank and the
// first 10 characters of an existing signal's name would give is passed.
// The counter goes on past 999 (0x3E7): a run that splits off more nodes
// gets names with more digits, all distinct; with at most 32767 signals
// a name never takes more than " _NODE" and four digits.
std::string new_node_name(int last_signal) {
    int& counter = st().node_counter;
    std::string name;
    for (;;) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(counter));
        name = std::string(" _NODE") + digits;
        bool taken = false;
        for (int i = 1; i <= last_signal && !taken; ++i) {
            const std::string other = signal_name(i);
            taken = equal_blind(name, " " + other.substr(0, 10));
        }
        ++counter;
        if (!taken) break;
    }
    return name;
}

// Splits n new nodes off the single form of a slot: each takes the first
// p product terms, and the form keeps the rest and the new node.
void split_off_nodes(result_record* rec, int slot, int n) {
    const int p = run_opts().p;
    for (int i = 0; i < n; ++i) {
        result_slot& s = rec->slot[slot];
        term_cell*& form = s.terms->true_terms ? s.terms->true_terms : s.terms->inv_terms;
        design_state& d = design();
        ++d.AN;
        const int node = ptre_signal_count() + 1;
        const std::string name = new_node_name(ptre_signal_count());
        ptre_signal_append(node, name.c_str());
        ptre_signal_set_flag(node, cap_out_polarity(node, 0));
        const int split = s.head->name.signal;
        if (const char* word = class_word(split)) msg_report(sev_note, 1800, word, signal_name(split), name);

        // The new node's own equation: the first p terms of the form.
        term_cell* moved = nullptr;
        term_cell** tail = &moved;
        int count = 0;
        while (form && count < p) {
            term_cell* c = form;
            form = c->next;
            c->next = nullptr;
            *tail = c;
            tail = &c->next;
            ++count;
        }
        result_record* entry = result_list_grow(results());
        eqn_head* h = head_new();
        h->phase = 1;
        h->state = s.head->state;
        h->state2 = s.head->state2;
        h->name.assign = 24;
        h->name.polarity = 1;
        h->name.attr = 0;
        head_set_name(h, name.c_str());
        head_set_attr_name(h, assign_attr_name(24));
        h->name.signal = static_cast<std::int16_t>(node);
        h->pterms = h->split = static_cast<std::int16_t>(count);
        term_holder* holder = holder_new();
        *holder->vector = *s.terms->vector;
        holder->true_terms = moved;
        entry->slot[slot_own].head = h;
        entry->slot[slot_own].terms = holder;

        // The form keeps the rest, and the new node as one more term.
        term_cell* node_term = term_new();
        term_set_field(node_term, termpos_find(*s.terms->vector, node), field_high);
        term_cell** end = &form;
        while (*end) end = &(*end)->next;
        *end = node_term;
        s.head->pterms = static_cast<std::int16_t>(terms_count(form));
    }
}

// Splits a slot whose single form has more product terms than the limit.
void pterm_limit_check(result_record* rec, int slot) {
    const int p = run_opts().p;
    const device_fields& dev = device_info();
    int limit = p;
    if (device_family() == family_vexa) {
        limit = family_pterm_limit();
        fatal_if(p > limit, 1820, dev.name, limit, p);
    }
    result_slot& s = rec->slot[slot];
    if (!s.head || !s.terms || p <= 0) return;
    if ((s.terms->true_terms != nullptr) == (s.terms->inv_terms != nullptr)) return;
    auto count = [&] { return terms_count(s.terms->true_terms ? s.terms->true_terms : s.terms->inv_terms); };
    while (count() > limit) split_off_nodes(rec, slot, ceil_div(count(), p) - 1);
}

constexpr int split_order[] = {slot_clkf, slot_own, slot_xor_left, slot_xor_right, slot_trst, slot_j, slot_k,
                               slot_r,    slot_s,   slot_t,        slot_setf,      slot_rstf, slot_cmbf,
                               slot_t1,   slot_t2,  slot_turbo,    slot_prld};

} // namespace

// ---- post processing ----

void post_process(int signal, int) {
    if (tre_to_pla_run()) {
        dt_convert();
        polarity_all();
    } else if (pla_to_tre_run()) {
        pair_choose_cheaper();
        eqn_move_outputs(signal);
        split_equations();
    }
}

void phase_flip(eqn_head* head) {
    if (head->phase == 1) head->phase = 0;
    else if (head->phase == 0) head->phase = 1;
}

// ---- register conversion ----

void dt_convert() {
    const run_options& o = run_opts();
    result_list* list = results();
    if (!list || !(o.t || o.d || o.dt)) return;
    const int unit = family_pterm_unit();
    for (int i = list->count - 1; i >= 0; --i) {
        result_record* rec = list->entries[i];
        if (!rec) continue;
        if (o.t) {
            if (register_convert(rec, slot_own, slot_t)) slot_free(rec->slot[slot_own]);
        } else if (o.d) {
            if (register_convert(rec, slot_t, slot_own)) slot_free(rec->slot[slot_t]);
        } else {
            if (register_convert(rec, slot_own, slot_t)) {
                const int t = rec->slot[slot_t].head->pterms, d = rec->slot[slot_own].head->pterms;
                if ((t > 10 * d && t > 100) || unit >= d) slot_free(rec->slot[slot_t]);
            }
            if (register_convert(rec, slot_t, slot_own)) {
                const int d = rec->slot[slot_own].head->pterms, t = rec->slot[slot_t].head->pterms;
                if ((d > 10 * t && d > 100) || unit >= t) slot_free(rec->slot[slot_own]);
            }
        }
    }
}

// ---- polarity ----

void polarity_all() {
    result_list* list = results();
    if (!list) return;
    static constexpr int later[] = {slot_trst, slot_r,    slot_s,  slot_j,  slot_k,     slot_t,   slot_setf,
                                    slot_rstf, slot_cmbf, slot_t1, slot_t2, slot_turbo, slot_prld};
    for (int i = 0; i < list->count; ++i) {
        result_record* rec = list->entries[i];
        if (!rec) continue;
        polarity_one(rec, slot_clkf);
        polarity_one(rec, slot_own);
        polarity_pair(rec, slot_xor_left, slot_xor_right);
        for (int s : later) polarity_one(rec, s);
    }
}

void polarity_one(result_record* rec, int slot) {
    const int mode = polarity_mode();
    if (mode < 1 || mode > 4 || !rec || slot < 0 || slot >= attr_slot_count) return;
    eqn_head* h = rec->slot[slot].head;
    if (!h) return;
    const int s = h->name.signal;
    const int a = h->name.attr;
    if (polarity_elsewhere(s)) return;
    if (h->state == state_off) return;
    auto same = [&] { return declared_polarity(s, a) == h->name.polarity; };
    if (cap_prog_polarity(s, a) == 0) {
        switch (device_family()) {
        case family_tvq:
            if (tvq_find_term(s)) return;
            break;
        case family_kvl:
        case family_vexa: break;
        default: return;
        }
        if ((same() ? 1 : 0) == cap_out_polarity(s, a)) return;
        if (attr_polarity_msg(s, a)) phase_flip(h);
        return;
    }
    if (a != 0) {
        const int code = device_info().code;
        if (a == 50 && (code == 214 || code == 231)) h->state = state_free_polarity;
        return;
    }
    switch (mode) {
    case 1:
        if (same()) phase_flip(h);
        break;
    case 2:
        if (!same()) phase_flip(h);
        break;
    case 3: h->state = state_free_polarity; break;
    default: break;
    }
}

void polarity_pair(result_record* rec, int left, int right) {
    const int mode = polarity_mode();
    if (mode < 1 || mode > 4 || !rec) return;
    eqn_head* l = rec->slot[left].head;
    eqn_head* r = rec->slot[right].head;
    if (!l) return;
    if (l->state == state_off && (!r || r->state == state_off)) return;
    const int s = l->name.signal;
    const int a = l->name.attr;
    auto same = [&] { return declared_polarity(s, a) == l->name.polarity; };
    if (cap_prog_polarity(s, a) == 0) {
        if ((same() ? 1 : 0) == cap_out_polarity(s, a)) return;
        if (!attr_polarity_msg(s, a)) return;
        phase_flip(l);
        if (r) phase_flip(r);
        return;
    }
    // The halves of the own equation.
    if (a != xor_left) return;
    switch (mode) {
    case 1:
        if (same()) {
            l->phase = 0;
            if (r) r->phase = 0;
        }
        break;
    case 2:
        if (!same()) {
            l->phase = 1;
            if (r) r->phase = 1;
        }
        break;
    case 3: l->state = state_free_polarity; break;
    default: break;
    }
}

int attr_polarity_msg(int signal, int attribute) {
    const std::string text = signal_name(signal);
    switch (attribute) {
    case 49:
    case 606:
    case 607:
    case 608:
    case 609:
    case 610:
    case 612:
    case 6105: msg_report(sev_error, 1901, text + attr_suffix(attribute)); return 0;
    case 50:
    case 51:
    case 52:
    case 53:
    case 10053:
    case 20053: return 0;
    default: msg_report(sev_warning, 1902, text); return 1;
    }
}

// ---- XOR halves ----

void xor_split(eqn_record* record) {
    if (!run_opts().processing || !record || record->outputs < 1 || !record->heads || !record->heads[0]) return;
    if (tre_to_pla_run()) xor_split_halves(record);
    else if (pla_to_tre_run()) xor_join_halves(record);
}

// ---- pla to tre ----

int ceil_div(int a, int b) { return a / b + (a % b != 0 ? 1 : 0); }

void pair_choose_cheaper() {
    result_list* list = results();
    if (!list) return;
    const int unit = family_pterm_unit();
    for (int i = 0; i < list->count; ++i) {
        result_record* rec = list->entries[i];
        if (!rec || !rec->slot[slot_own].head || !rec->slot[slot_t].head) continue;
        const int d = rec->slot[slot_own].head->pterms, t = rec->slot[slot_t].head->pterms;
        if (ceil_div(t, unit) >= ceil_div(d, unit)) slot_free(rec->slot[slot_t]);
        else slot_free(rec->slot[slot_own]);
    }
}

void eqn_move_outputs(int s) {
    result_list* list = results();
    if (!list || list->count == 0) return;
    fatal_if(list->count > 2, 1851, static_cast<int>(list->count));
    result_record* first = list->entries[0];
    if (list->count == 2) {
        fatal_if(!node_class(s), 1852);
        const int d = named_by_text(s);
        if (d <= 0) return;
        result_record* partner = list->entries[1];
        for (int slot : {slot_own, slot_t}) {
            const int other = slot == slot_own ? slot_t : slot_own;
            const bool mine = first->slot[slot].head != nullptr, theirs = partner->slot[slot].head != nullptr;
            if (mine && theirs) {
                replace_slot(first, partner, slot);
            } else if (mine) {
                if (first->slot[other].head) slot_free(first->slot[slot]);
                else move_slot(first, partner, slot, d);
            } else if (theirs) {
                move_slot(partner, first, slot, s);
            }
        }
        for (int slot : {slot_j, slot_k, slot_r, slot_s, slot_clkf})
            if (first->slot[slot].head && partner->slot[slot].head) replace_slot(first, partner, slot);
        return;
    }
    const int d = node_class(s) ? named_by_text(s) : first_same_name(s);
    if (d <= 0) return;
    result_record* to = result_list_grow(list);
    for (int slot : {slot_own, slot_xor_left, slot_xor_right, slot_j, slot_k, slot_r, slot_s, slot_t})
        move_slot(first, to, slot, d);
}

void split_equations() {
    const int p = run_opts().p;
    if (p <= 0) return;
    if (device_family() != family_vexa) {
        msg_report(sev_warning, 1810, device_info().name);
        return;
    }
    result_list* list = results();
    if (!list) return;
    if (list->count == 2) {
        result_record* one = list->entries[0];
        result_record* two = list->entries[1];
        for (int slot : split_order) {
            const int before = list->count;
            pterm_limit_check(one, slot);
            if (list->count == before) continue;
            result_slot& src = one->slot[slot];
            result_slot& dst = two->slot[slot];
            if (!src.terms || !dst.head || !dst.terms) continue;
            // The partner takes the split result in the form it has.
            const bool dst_true = dst.terms->true_terms != nullptr;
            const term_cell* made = src.terms->true_terms ? src.terms->true_terms : src.terms->inv_terms;
            terms_free(dst.terms->true_terms);
            terms_free(dst.terms->inv_terms);
            dst.terms->true_terms = dst.terms->inv_terms = nullptr;
            (dst_true ? dst.terms->true_terms : dst.terms->inv_terms) = terms_copy(made);
            *dst.terms->vector = *src.terms->vector;
            dst.head->pterms = src.head->pterms;
        }
    }
    for (int i = list->count - 1; i >= 0; --i)
        for (int slot : split_order) pterm_limit_check(list->entries[i], slot);
}

void rules_reset() { st() = rules_state{}; }
