/*
 * Converts equations between parse trees and sum-of-products term lists, and manages the memory of
 * the records that carry them. sig_collect_eqns loads the trees of a signal, and eqn_attach fills
 * the head, expands the right sides and settles the result. slot_take then moves head, vector and
 * lists into a result record. eqn_expand goes the other way and rebuilds right sides from the
 * lists. A term has a field per vector position, so a list has meaning only beside its vector. The
 * equation mode is shared state, set from the head before expansion and read during it.
 */
#include "condense/equation.h"

#include <cstdio>
#include <cstring>

#include "common/msg.h"
#include "common/zalloc.h"
#include "condense/args.h"
#include "condense/kit/complement.h"
#include "condense/kit/cover.h"
#include "condense/kit/cube.h"
#include "condense/kit_glue.h"
#include "condense/rules.h"

namespace {

struct attr_name_entry {
    int attribute;
    const char* name;
};

// The attribute names an output label carries: the forms the PLA reader
// turns back into the same attribute code.
constexpr attr_name_entry attr_names[] = {
    {50, "C"},     {51, "RE"},   {48, "PR"},   {53, "OE"}, {49, "CMBF"}, {96, "PRLD"}, {800, "TURBO"},
    {52, "SETUP"}, {611, "D"},   {612, "T"},   {610, "T1"}, {6105, "T2"}, {608, "R"},   {609, "S"},
    {606, "J"},    {607, "K"},
};

// An index past the child count and a missing child array both give null, so callers have one
// thing to test.
const ptre_node* child(const ptre_node& n, int i) {
    return i < n.child_count && n.children ? &n.children[i] : nullptr;
}

// The target of an assignment node: through an inversion, a name or an
// attribute over a name.
struct lhs_info {
    // Borrowed from the assignment tree, so it is valid only while that tree lives.
    const ptre_node* name = nullptr;
    bool inverted = false;
    // Token of the node above the name; stays 0 when the name stands directly as the target.
    int attribute = 0;
};

// Example: token 18 over 50 over a name gives inverted = true, attribute = 50 and that name.
// Without a first child the result keeps its defaults, with a null name.
lhs_info lhs_of(const ptre_node& assign) {
    lhs_info info;
    const ptre_node* n = child(assign, 0);
    if (n && n->token == 18) {
        info.inverted = true;
        n = child(*n, 0);
    }
    if (!n) return info;
    if (n->token == 1) {
        info.name = n;
    } else {
        info.attribute = n->token;
        const ptre_node* c = child(*n, 0);
        info.name = c && c->token == 1 ? c : nullptr;
        // An attribute node that has no name below it but carries text of its own serves as the
        // name.
        if (!info.name && n->text) info.name = n;
    }
    return info;
}

// Node numbers in list 0 count from zero and signals from one, hence the + 1: number 4 is signal
// 5. Other names are looked up by text with the same shift, so callers take a result of 0 or less
// as no signal.
int signal_of(const ptre_node& name) {
    if (name.list == 0 && name.number >= 0) return name.number + 1;
    if (!name.text) return 0;
    return ptre_signal_lookup(name.text, 0) + 1;
}

// Folds each mode other than 1 into 0, the two values the expansion passes on to the term
// operations.
int mode_now() { return eqn_mode() == 1 ? 1 : 0; }

// The record's vector starts empty and fills up here: termpos_find gives the signal its position,
// so expanding an operand can lengthen the vector.
term_cell* literal(term_vector& vector, int signal, int field) {
    const int pos = termpos_find(vector, signal);
    term_cell* c = term_new();
    term_set_field(c, pos, field);
    return c;
}

// The text is a copy marked as owned by the node, so the tree can outlive the signal table's
// string. A signal number outside 1..count yields an empty name.
ptre_node name_node(int signal) {
    ptre_node n = ptre_fresh_node();
    n.token = 1;
    const char* name = signal > 0 && signal <= ptre_signal_count() ? ptre_signal_name(signal) : "";
    n.text = strsave(name ? name : "");
    n.own_text = true;
    return n;
}

bool all_map(const term_cell* c, std::uint16_t w) {
    for (std::uint16_t m : c->map)
        if (m != w) return false;
    return true;
}

int signal_named(const char* name) { return ptre_signal_lookup(name, 0) + 1; }

// The vector holds exactly the one constant signal of the given name.
bool vector_is(const term_vector& v, const char* name) {
    if (v.count != 1) return false;
    const char* n = v.signal[0] > 0 && v.signal[0] <= ptre_signal_count() ? ptre_signal_name(v.signal[0]) : nullptr;
    return n && std::strcmp(n, name) == 0;
}

// With both forms present, the one with the lower equation number leads and gives the phase, state
// and target: true_eqn 7 and inv_eqn 4 give phase 0 and the target of the inverted form.
void fill_head(eqn_record* r, int true_eqn, int inv_eqn) {
    const ptre_node* used = nullptr;
    eqn_head* h = r->heads[0];
    if (r->true_expr && r->inv_expr) {
        const bool inverted_first = inv_eqn < true_eqn;
        used = inverted_first ? r->inv_expr : r->true_expr;
        h->phase = inverted_first ? 0 : 1;
    } else if (r->true_expr) {
        used = r->true_expr;
        h->phase = 1;
    } else {
        used = r->inv_expr;
        h->phase = 0;
    }
    if (!used) return;
    // The root node's text is not a name here: sig_collect_eqns has put "on" or "off" there. Text
    // other than "off", or none, counts as on.
    h->state = used->text && std::strcmp(used->text, "off") == 0 ? state_off : state_on;
    const lhs_info lhs = lhs_of(*used);
    head_set_name(h, lhs.name && lhs.name->text ? lhs.name->text : "");
    h->name.polarity = lhs.inverted ? 0 : 1;
    h->name.assign = used->token;
    h->name.attr = static_cast<std::int16_t>(lhs.attribute == 1 ? 0 : lhs.attribute);
    // The halves of a split exclusive or carry their side as a prefix.
    const int base_attr = h->name.attr % 10000;
    // Worked values: 10053 leaves base 53, so "OE" becomes "XORL_OE"; 20000 leaves base 0, so the
    // assignment names it, and token 10 gives "XORR_REG".
    std::string attr_name = base_attr ? attr_name_of(base_attr) : assign_attr_name(h->name.assign);
    if (h->name.attr >= 20000) attr_name = "XORR_" + attr_name;
    else if (h->name.attr >= 10000) attr_name = "XORL_" + attr_name;
    head_set_attr_name(h, attr_name.c_str());
    h->name.signal = static_cast<std::int16_t>(lhs.name ? signal_of(*lhs.name) : 0);
}

// Null means that the form does not exist, which differs from a form that is GND and has a cell of
// its own. eqn_settle depends on that difference.
term_cell* expand_form(ptre_node* expr, term_vector& vector) {
    if (!expr) return nullptr;
    const ptre_node* rhs = child(*expr, 1);
    if (!rhs) return nullptr;
    return sop_expand(*rhs, vector);
}

// The order matters. The head comes first because its state selects the mode, and sop_expand reads
// that mode. The split comes before expansion so that each half expands its own expression. Both
// forms expand over one vector, which keeps their positions in step, and settling needs both
// finished lists.
void attach_one(eqn_record* r, int true_eqn, int inv_eqn) {
    fill_head(r, true_eqn, inv_eqn);
    xor_split(r);
    set_eqn_mode(r->heads[0]->state == state_on ? 1 : 0);
    r->true_terms = expand_form(r->true_expr, *r->vector);
    r->inv_terms = expand_form(r->inv_expr, *r->vector);
    eqn_settle(r);
}

void free_expr(ptre_node*& n) {
    if (n) ptre_free_node(n);
    n = nullptr;
}

// Writes a form as "X.OE = A * /B", with further products on lines that start with "+". A position
// whose field is free is left out, and an absent form prints nothing.
void dump_form(const eqn_head* h, const term_cell* list, const term_vector& v) {
    if (!list) return;
    std::string line = h->name.name ? h->name.name : "";
    if (h->name.attr_name && *h->name.attr_name) line += std::string(".") + h->name.attr_name;
    line += " = ";
    bool first = true;
    for (const term_cell* c = list; c; c = c->next) {
        if (!first) line += "\n\t+ ";
        first = false;
        bool first_lit = true;
        for (int k = 0; k < v.count; ++k) {
            const int f = term_field(c, k);
            if (f == field_free) continue;
            const char* name = v.signal[k] > 0 && v.signal[k] <= ptre_signal_count() ? ptre_signal_name(v.signal[k]) : "?";
            if (!first_lit) line += " * ";
            first_lit = false;
            if (f == field_low || f == field_none) line += "/";
            line += name ? name : "?";
        }
        if (first_lit) line += all_map(c, 0) ? "GND" : "VCC";
    }
    std::printf("%s\n", line.c_str());
}

} // namespace

// ---- heads, records and lists ----

eqn_head* head_new() {
    // The phase stays unset until fill_head chooses a leading form; the other defaults describe an
    // active, non-inverted output.
    eqn_head* h = znew<eqn_head>();
    h->phase = unset8;
    h->state2 = unset8;
    h->state = state_on;
    h->name.polarity = 1;
    return h;
}

eqn_head* head_copy(const eqn_head* src) {
    eqn_head* h = znew<eqn_head>();
    *h = *src;
    // The structure assignment has copied the string pointers too. Both are replaced by
    // duplicates, otherwise two heads would free the same strings.
    h->name.name = src->name.name ? strsave(src->name.name) : nullptr;
    h->name.attr_name = src->name.attr_name ? strsave(src->name.attr_name) : nullptr;
    return h;
}

void head_free(eqn_head* h) {
    if (!h) return;
    zfree(h->name.name);
    zfree(h->name.attr_name);
    zfree(h);
}

// The old name is released before the new one is copied, so the argument must not point at the
// head's current name. Null is stored as an empty string.
void head_set_name(eqn_head* h, const char* name) {
    zfree(h->name.name);
    h->name.name = strsave(name ? name : "");
}

// Unlike the name, an empty attribute name is stored as null.
void head_set_attr_name(eqn_head* h, const char* attr_name) {
    zfree(h->name.attr_name);
    h->name.attr_name = attr_name && *attr_name ? strsave(attr_name) : nullptr;
}

const char* assign_attr_name(int assign) {
    switch (assign) {
    case 10: return "REG";
    case 700: return "LAT";
    case 24: return "X";
    default: return "";
    }
}

// Takes plain codes: a XOR half such as 10053 must be reduced to 53 first, as fill_head does. An
// unlisted code gives an empty string.
const char* attr_name_of(int attribute) {
    for (const attr_name_entry& e : attr_names)
        if (e.attribute == attribute) return e.name;
    return "";
}

// With 0 outputs the head array stays null, but the vector is allocated in either case. The caller
// owns the record and ends it with eqn_record_free.
eqn_record* eqn_record_new(int outputs) {
    eqn_record* r = znew<eqn_record>();
    r->outputs = static_cast<std::int16_t>(outputs);
    if (outputs > 0) {
        r->heads = static_cast<eqn_head**>(zcalloc(static_cast<std::size_t>(outputs), sizeof(eqn_head*)));
        for (int i = 0; i < outputs; ++i) r->heads[i] = head_new();
    }
    r->vector = znew<term_vector>();
    return r;
}

void eqn_record_clear_terms(eqn_record* r) {
    terms_free(r->true_terms);
    terms_free(r->inv_terms);
    r->true_terms = r->inv_terms = nullptr;
}

// Also handles a record that slot_take has emptied: what was moved out is null here, so the slot
// keeps it. The right XOR half hangs on `second` and goes with its owner.
void eqn_record_free(eqn_record* r) {
    if (!r) return;
    eqn_record_free(r->second);
    free_expr(r->true_expr);
    free_expr(r->inv_expr);
    eqn_record_clear_terms(r);
    zfree(r->vector);
    for (int i = 0; i < r->outputs; ++i) head_free(r->heads[i]);
    zfree(r->heads);
    zfree(r);
}

term_holder* holder_new() {
    term_holder* h = znew<term_holder>();
    h->vector = znew<term_vector>();
    return h;
}

// A deep copy, independent of its source. If the source has no vector, the copy still gets an
// empty one.
term_holder* holder_copy(const term_holder* src) {
    term_holder* h = znew<term_holder>();
    h->vector = znew<term_vector>();
    if (src->vector) *h->vector = *src->vector;
    h->true_terms = terms_copy(src->true_terms);
    h->inv_terms = terms_copy(src->inv_terms);
    return h;
}

void holder_free(term_holder* h) {
    if (!h) return;
    terms_free(h->true_terms);
    terms_free(h->inv_terms);
    zfree(h->vector);
    zfree(h);
}

result_list* result_list_new() { return znew<result_list>(); }

// The returned record stays owned by the list. Growth may move the array of pointers but not the
// records, so pointers returned earlier remain valid.
result_record* result_list_grow(result_list* list) {
    fatal_if(list->count >= 32767, 402);
    if (list->count == list->capacity) {
        // Capacity goes 4, 8, 16 and so on up to 16384. The next doubling would be 32768, which
        // does not fit the 16-bit field, so it is held at 32767.
        const int cap = list->capacity == 0 ? 4 : list->capacity * 2;
        const int bounded = cap > 32767 ? 32767 : cap;
        list->entries =
            static_cast<result_record**>(zrealloc(list->entries, static_cast<std::size_t>(bounded) * sizeof(result_record*)));
        for (int i = list->capacity; i < bounded; ++i) list->entries[i] = nullptr;
        list->capacity = static_cast<std::int16_t>(bounded);
    }
    result_record* r = znew<result_record>();
    list->entries[list->count++] = r;
    return r;
}

// Frees the list but cannot clear the caller's pointer; the drivers set current_results() to null
// themselves.
void result_list_free(result_list* list) {
    if (!list) return;
    for (int i = 0; i < list->count; ++i) {
        result_record* r = list->entries[i];
        if (!r) continue;
        for (result_slot& s : r->slot) {
            head_free(s.head);
            holder_free(s.terms);
        }
        zfree(r);
    }
    zfree(list->entries);
    zfree(list);
}

// Copies everything, so the slot keeps its own data and the record can be changed or freed
// separately. The slot must have a head and a term holder with a vector; the -mo driver checks for
// the terms before it calls.
eqn_record* eqn_record_from_slot(const result_slot& slot) {
    eqn_record* r = eqn_record_new(1);
    head_free(r->heads[0]);
    r->heads[0] = head_copy(slot.head);
    *r->vector = *slot.terms->vector;
    r->true_terms = terms_copy(slot.terms->true_terms);
    r->inv_terms = terms_copy(slot.terms->inv_terms);
    return r;
}

// Ownership moves rather than being copied: each pointer taken is set to null in the part, so that
// freeing the part later does not free it again. An earlier occupant of the slot is released, so
// the last equation wins. If the attribute has no slot, the part keeps everything and its owner
// frees it.
void slot_take(result_record* result, eqn_record* part) {
    eqn_head* h = part->heads[0];
    const int target = h ? attr_slot(h->name.attr) : -1;
    if (target < 0) return;
    result_slot& rs = result->slot[target];
    head_free(rs.head);
    holder_free(rs.terms);
    rs.head = h;
    part->heads[0] = nullptr;
    rs.terms = znew<term_holder>();
    rs.terms->vector = part->vector;
    part->vector = nullptr;
    rs.terms->true_terms = part->true_terms;
    rs.terms->inv_terms = part->inv_terms;
    part->true_terms = part->inv_terms = nullptr;
}

ptre_node expr_leaf(int token, const char* text) {
    ptre_node n = ptre_fresh_node();
    n.token = static_cast<std::int16_t>(token);
    if (text) {
        n.text = strsave(text);
        n.own_text = true;
    }
    return n;
}

// The child is stored by plain structure copy, so its text and children now belong to the new
// node. The caller must not free them or place the same node in a second parent.
ptre_node expr_unary(int token, ptre_node child) {
    ptre_node n = expr_leaf(token);
    n.child_count = 1;
    n.children = ptre_alloc_nodes(1);
    n.children[0] = child;
    return n;
}

ptre_node expr_binary(int token, ptre_node a, ptre_node b) {
    ptre_node n = expr_leaf(token);
    n.child_count = 2;
    n.children = ptre_alloc_nodes(2);
    n.children[0] = a;
    n.children[1] = b;
    return n;
}

// Returns the pointer by reference so that a driver can install a list, let other code work on it,
// and clear it after freeing.
result_list*& current_results() {
    static result_list* list = nullptr;
    return list;
}

// ---- expansion ----

term_cell* sop_expand(const ptre_node& node, term_vector& vector) {
    // Works bottom-up: each operand becomes a term list of its own, and the operator combines
    // them. The caller owns the result, and the vector gains the signals met on the way.
    const int mode = mode_now();
    // A function rather than a stored value, because expanding an operand can add signals. The
    // word count has to be taken after both operands are expanded.
    auto words = [&] { return terms_words_for(vector.count); };
    auto operand = [&](int i) -> term_cell* {
        const ptre_node* c = child(node, i);
        fatal_if(c == nullptr, 401);
        return sop_expand(*c, vector);
    };
    // Mode 1 complements through a cube cover, other modes by De Morgan's rule on the list itself.
    // The argument is consumed, so a list still needed has to be copied first.
    auto complement = [&](term_cell* l) {
        return mode == 1 ? sop_complement(l, vector) : terms_complement_demorgan(l, 0, words());
    };
    switch (node.token) {
    case 1: {
        const int s = signal_of(node);
        fatal_if(s <= 0, 401);
        return literal(vector, s, field_high);
    }
    case 18: {
        const ptre_node* c = child(node, 0);
        fatal_if(c == nullptr, 401);
        // An inverted name becomes a low literal at once, without building a list and
        // complementing it.
        if (c->token == 1) {
            const int s = signal_of(*c);
            fatal_if(s <= 0, 401);
            return literal(vector, s, field_low);
        }
        return complement(sop_expand(*c, vector));
    }
    case 17: {
        // Separate statements fix the order of expansion, which C++ does not do for function
        // arguments. Signals of the left operand thus get their vector positions first.
        term_cell* a = operand(0);
        term_cell* b = operand(1);
        return terms_product(a, b, mode, words());
    }
    case 16: {
        term_cell* a = operand(0);
        term_cell* b = operand(1);
        return terms_sum(a, b, mode, words());
    }
    case 14:
    case 15: {
        term_cell* a = operand(0);
        term_cell* b = operand(1);
        term_cell* na = complement(terms_copy(a));
        term_cell* nb = complement(terms_copy(b));
        term_cell* left = node.token == 14 ? terms_product(na, b, mode, words()) : terms_product(a, b, mode, words());
        term_cell* right = node.token == 14 ? terms_product(a, nb, mode, words()) : terms_product(na, nb, mode, words());
        return terms_sum(left, right, mode, words());
    }
    case 74: return terms_vcc();
    case 75: return terms_gnd();
    default: fatal_if(true, 401); return nullptr;
    }
}

// Consumes the list and returns a new one over the same vector. The constants are answered
// directly, and an empty list counts as GND, so its complement is VCC.
term_cell* sop_complement(term_cell* list, const term_vector& vector) {
    terms_trace('/');
    if (!list || terms_is_gnd(list)) {
        terms_free(list);
        return terms_vcc();
    }
    if (terms_is_vcc(list)) {
        terms_free(list);
        return terms_gnd();
    }
    // One input variable per vector position and a single output, which is set in each cube. The
    // field values pass between terms and cubes unchanged in both directions.
    const cube_desc d = cube_desc_make(vector.count, 1);
    cover_ptr f = cover_new(d, terms_count(list));
    for (const term_cell* c = list; c; c = c->next) {
        set_word* cube = cover_add_empty(*f);
        for (int k = 0; k < vector.count; ++k) cube_set_var(cube, k, term_field(c, k));
        cube_set_output(d, cube, 0, true);
    }
    // The cover holds its own copy of the terms by now, so the list can go before the complement
    // is computed.
    terms_free(list);
    cover_ptr r = cover_complement(d, *f);
    // An empty complement (the list was a tautology) is GND. The GND cell
    // stands for it, so that the equation keeps a form to write.
    if (r->count == 0) return terms_gnd();
    term_cell* out = nullptr;
    for (int i = 0; i < r->count; ++i) {
        term_cell* c = term_new();
        const set_word* cube = cover_cube(*r, i);
        for (int k = 0; k < vector.count; ++k) term_set_field(c, k, cube_var(cube, k));
        // Each cell goes in front of the previous ones, so the list runs in the reverse order of
        // the cover.
        c->next = out;
        out = c;
    }
    return out;
}

// Builds new nodes and leaves the list untouched. A missing list becomes GND (75), a row with all
// positions free VCC (74), and a row of zero words GND.
ptre_node sop_to_node(const term_cell* list, const term_vector& vector) {
    if (!list) return expr_leaf(75);
    std::vector<ptre_node> products;
    for (const term_cell* c = list; c; c = c->next) {
        if (all_map(c, 0xFFFF)) {
            products.push_back(expr_leaf(74));
            continue;
        }
        if (all_map(c, 0)) {
            products.push_back(expr_leaf(75));
            continue;
        }
        bool have = false;
        ptre_node built = ptre_fresh_node();
        // Walking down from the last position nests the product to the right in vector order:
        // signals A, B, C give A * (B * C).
        for (int k = vector.count - 1; k >= 0; --k) {
            const int f = term_field(c, k);
            if (f == field_free) continue;
            std::vector<ptre_node> lits;
            if (f == field_high || f == field_none) lits.push_back(name_node(vector.signal[k]));
            // A field that allows neither value yields both literals, /A * A, so the product stays
            // false instead of losing the position.
            if (f == field_low || f == field_none) lits.push_back(expr_unary(18, name_node(vector.signal[k])));
            for (ptre_node& l : lits) {
                built = have ? expr_binary(17, l, built) : l;
                have = true;
            }
        }
        products.push_back(have ? built : expr_leaf(74));
    }
    // Sums in list order: the first product, then the sum of the rest.
    ptre_node tail = products.back();
    // The test lowers the index before use, so the last product, already in `tail`, is skipped.
    // Three products visit 1 and then 0, giving P0 + (P1 + P2); a single product does not enter
    // the loop.
    for (std::size_t i = products.size() - 1; i-- > 0;) tail = expr_binary(16, products[i], tail);
    return tail;
}

// Runs after both forms are expanded. Constant equations get the constant's own signal as their
// vector in place of the signals met during expansion, and then the product terms are counted.
void eqn_settle(eqn_record* r) {
    eqn_head* h = r->heads[0];
    term_vector& v = *r->vector;
    auto hold_constant = [&](const char* name) {
        const int s = signal_named(name);
        if (s <= 0) return; // no such signal declared: the constant stands over the vector as it is
        v.count = 0;
        termpos_find(v, s);
    };
    const bool t = r->true_terms != nullptr, i = r->inv_terms != nullptr;
    if (t != i) {
        const term_cell* only = t ? r->true_terms : r->inv_terms;
        if (terms_is_vcc(only)) hold_constant("VCC");
        else if (terms_is_gnd(only)) hold_constant("GND");
    } else if (t && i) {
        const bool tv = terms_is_vcc(r->true_terms), tg = terms_is_gnd(r->true_terms);
        const bool iv = terms_is_vcc(r->inv_terms), ig = terms_is_gnd(r->inv_terms);
        // Applies when the two forms are opposite constants. The true form's signal comes first:
        // VCC over GND gives the vector VCC, GND, and the reverse gives GND, VCC. Other pairs keep
        // their vector.
        if ((tv && ig) || (tg && iv)) {
            const int first = signal_named(tv ? "VCC" : "GND"), second = signal_named(tv ? "GND" : "VCC");
            // Both signals must exist before the vector is emptied; otherwise it would end up with
            // half the pair.
            if (first > 0 && second > 0) {
                v.count = 0;
                termpos_find(v, first);
                termpos_find(v, second);
            }
        }
    }
    // With 3 true and 2 inverted terms, mode 1 counts 5. Other modes count one form: 3 for
    // polarity 1, 2 for polarity 0. Polarity 1 without a true form falls back to the inverted
    // list.
    if (eqn_mode() == 1) {
        h->pterms = static_cast<std::int16_t>(terms_count(r->true_terms) + terms_count(r->inv_terms));
    } else {
        const bool use_true = h->name.polarity == 1 && r->true_terms;
        h->pterms = static_cast<std::int16_t>(terms_count(use_true ? r->true_terms : r->inv_terms));
    }
}

void eqn_attach(eqn_record* r, int true_eqn, int inv_eqn) {
    attach_one(r, true_eqn, inv_eqn);
    // The second half can appear during the call above, through xor_split, so it is tested
    // afterwards. Both halves get the same equation numbers and so rank their forms alike.
    if (r->second) attach_one(r->second, true_eqn, inv_eqn);
}

// Replaces the right side of each assignment with a tree built from its term list and leaves the
// target as it was. Expressions without a right side are skipped.
void eqn_expand(eqn_record* r) {
    for (eqn_record* e = r; e; e = e->second) {
        struct form {
            ptre_node* expr;
            term_cell* terms;
        } forms[] = {{e->true_expr, e->true_terms}, {e->inv_expr, e->inv_terms}};
        for (form& f : forms) {
            if (!f.expr || f.expr->child_count < 2) continue;
            // The old right side is released first, because the new node overwrites its place in
            // the child array.
            ptre_free_value(f.expr->children[1]);
            f.expr->children[1] = sop_to_node(f.terms, *e->vector);
        }
    }
}

// Gives the target of the assignment, not its right side. A node that is not one of the four
// assignment tokens yields a message text instead of an error.
std::string eqn_text(const ptre_node& node) {
    if (node.token != 10 && node.token != 24 && node.token != 700 && node.token != 701)
        return "Invalid Token: " + std::to_string(node.token);
    const lhs_info lhs = lhs_of(node);
    return target_text(lhs.name && lhs.name->text ? lhs.name->text : "", lhs.inverted,
                       lhs.attribute == 1 ? 0 : lhs.attribute);
}

void eqn_debug_dump(const eqn_record* r) {
    for (const eqn_record* e = r; e; e = e->second) {
        dump_form(e->heads[0], e->true_terms, *e->vector);
        dump_form(e->heads[0], e->inv_terms, *e->vector);
    }
}

// Fills only the slots for which the signal has equations and leaves the others as they were. A
// caller that reuses a result record therefore has to empty it between signals, as the -mo pass
// does.
void sig_collect_eqns(int signal, bool report, result_record* result) {
    const sig_row* row = sig_row_of(signal);
    if (!row || !row->rec) return;
    const run_options& o = run_opts();
    for (int slot = 0; slot < attr_slot_count; ++slot) {
        const eqn_slot& e = row->rec->slot[slot];
        // Equation number 0 means that the form does not exist.
        if (e.true_eqn == 0 && e.inv_eqn == 0) continue;
        eqn_record* r = eqn_record_new(1);
        const char* state = row->mode == 1 ? "on" : "off";
        auto load = [&](int n) -> ptre_node* {
            if (n == 0) return nullptr;
            ptre_node* node = ptre_alloc_nodes(1);
            // A failed load gives null, so the form is treated like one that was never written.
            if (!eqn_load(n, *node)) {
                zfree(node);
                return nullptr;
            }
            // The signal's mode replaces the root text as "on" or "off". fill_head reads it back
            // as the head's state, which in turn selects the equation mode for the expansion.
            zfree(node->text);
            node->text = strsave(state);
            node->own_text = true;
            return node;
        };
        r->true_expr = load(e.true_eqn);
        r->inv_expr = load(e.inv_eqn);
        if (report) {
            for (const ptre_node* x : {r->true_expr, r->inv_expr}) {
                if (!x) continue;
                if (o.min) msg_dot();
                else msg_print(1201, eqn_text(*x));
            }
        }
        eqn_attach(r, e.true_eqn, e.inv_eqn);
        // Has to come before slot_take, which moves away the head, vector and lists that the dump
        // reads.
        if (report && o.debug) eqn_debug_dump(r);
        // The head and the term lists (and the right XOR half's) go to
        // their slots.
        for (eqn_record* part = r; part; part = part->second) slot_take(result, part);
        // Releases the expression trees and record shells, along with the contents of a part whose
        // attribute had no slot.
        eqn_record_free(r);
    }
}

// Belongs after the options are read, since the term trace follows the debug option, and before
// the first expansion, which uses the term pool. Mode 1 holds until attach_one sets it from an
// equation.
void sop_init() {
    kit_glue_init();
    term_pool_init();
    set_eqn_mode(1);
    terms_set_trace(run_opts().debug);
}
