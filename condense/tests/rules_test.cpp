// The device rules on the sample installation: register conversion with
// its family permissions and thresholds (checked against evaluation of the
// term lists), the polarity modes and their messages, XOR halves in both
// directions, and the rules of the pla-to-tre direction (cheaper register
// form, moving between pins and nodes, splitting into new nodes).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/devtab.h"
#include "common/heap.h"
#include "common/msg.h"
#include "common/profile.h"
#include "common/unwind.h"
#include "common/zalloc.h"
#include "condense/args.h"
#include "condense/design.h"
#include "condense/devices.h"
#include "condense/equation.h"
#include "condense/rules.h"
#include "condense/terms.h"
#include "ptree/ptree.h"
#include "devices_support.h"

namespace {

namespace fs = std::filesystem;

using rows = std::vector<std::string>;


// A term list from rows of one character per vector position: '1' true,
// '0' complemented, '-' absent, 'x' contradiction.
term_cell* make_list(const rows& r) {
    // The tail pointer addresses the link to fill next, so the terms keep the order of the rows.
    // An empty row list gives a null head, which eval reads as constant false.
    term_cell* head = nullptr;
    term_cell** tail = &head;
    for (const std::string& row : r) {
        term_cell* c = term_new();
        for (std::size_t k = 0; k < row.size(); ++k) {
            // A character other than '1', '0' or 'x' counts as absent. Positions past the end of a
            // short row are not set here, so the row "1" over a longer vector constrains position
            // 0 alone.
            const int f = row[k] == '1' ? field_high : row[k] == '0' ? field_low : row[k] == 'x' ? field_none : field_free;
            term_set_field(c, static_cast<int>(k), f);
        }
        *tail = c;
        tail = &c->next;
    }
    return head;
}

using values = std::map<int, bool>; // signal number -> value

// Evaluates the list as a sum of products: the result is true as soon as one term has its literals
// matched, and false for an empty list. A term with no literals is true for any input, which is
// how the tests write VCC. A signal that the vector holds but x lacks makes at() throw, so the
// assignment must cover the vector.
bool eval(const term_cell* list, const term_vector& v, const values& x) {
    for (const term_cell* c = list; c; c = c->next) {
        bool on = true;
        for (int k = 0; k < term_positions && on; ++k) {
            const int f = term_field(c, k);
            if (f == field_free) continue;
            // The free test comes first, so unused positions past the end of the vector do no
            // harm. A literal outside the vector, or a contradiction, makes the whole term false.
            if (k >= v.count || f == field_none) {
                on = false;
                break;
            }
            const bool bit = x.at(v.signal[k]);
            on = f == field_high ? bit : !bit;
        }
        if (on) return true;
    }
    return false;
}

// Every assignment of the signals.
void for_all(const std::vector<int>& signals, const std::function<void(const values&)>& f) {
    // Counts m through the 2^n bit patterns, with bit i of m as the value of signals[i]. For {2,
    // 3}, m = 2 gives signal 2 false and signal 3 true. The cost doubles with each signal, and n
    // must stay below 32 for the shift, so it suits the small vectors used here.
    const unsigned n = static_cast<unsigned>(signals.size());
    for (unsigned m = 0; m < (1u << n); ++m) {
        values x;
        for (unsigned i = 0; i < n; ++i) x[signals[i]] = (m >> i) & 1;
        f(x);
    }
}

// The set drops signals that several vectors share, so for_all does not run the same assignment
// twice.
std::vector<int> signals_of(std::initializer_list<const term_vector*> vs) {
    std::set<int> s;
    for (const term_vector* v : vs)
        for (int k = 0; k < v->count; ++k) s.insert(v->signal[k]);
    return {s.begin(), s.end()};
}

// A leaf for a signal. The text is a copy that the node owns, and the number is zero-based while
// signals count from 1, so S4 is stored with number 3.
ptre_node name_node(int s) {
    ptre_node n = ptre_fresh_node();
    n.token = 1;
    n.text = strsave(ptre_signal_name(s));
    n.own_text = true;
    n.list = 0;
    n.number = static_cast<std::int16_t>(s - 1);
    return n;
}

// The operands are stored by value in a newly allocated array, so a tree is built from its leaves
// upward, and the caller goes on with the returned node and not with its arguments.
ptre_node op_node(int token, ptre_node a, ptre_node b) {
    ptre_node n = ptre_fresh_node();
    n.token = static_cast<std::int16_t>(token);
    n.child_count = 2;
    n.children = ptre_alloc_nodes(2);
    n.children[0] = a;
    n.children[1] = b;
    return n;
}

// Wraps a node in a single-child one. The tests use it for attributes and for the inversion, token
// 18, where the order of nesting matters: the attribute goes inside the inversion.
ptre_node one_child(int token, ptre_node a) {
    ptre_node n = ptre_fresh_node();
    n.token = static_cast<std::int16_t>(token);
    n.child_count = 1;
    n.children = ptre_alloc_nodes(1);
    n.children[0] = a;
    return n;
}

// The root of an equation: the target is child 0 and the right side child 1. The token is the
// assignment kind (10 is ":=", 24 is "=", 700 is "*="), and the node's text carries the state word
// "on" or "off".
ptre_node* assignment(int token, const char* state, ptre_node target, ptre_node rhs) {
    ptre_node* e = ptre_alloc_nodes(1);
    *e = op_node(token, target, rhs);
    e->text = strsave(state);
    e->own_text = true;
    return e;
}

// The attribute node of a target (through an inversion) and its name.
const ptre_node& target_of(const ptre_node* e) {
    // One inversion is looked through: for /S20.TRST, child 0 has token 18 and its own child is
    // the attribute node. Without an inversion child 0 is returned directly.
    const ptre_node* t = &e->children[0];
    if (t->token == 18) t = &t->children[0];
    return *t;
}

// Gives each test an empty installation state, a device with signals named S1, S2 and so on, and
// helpers that fill result records by hand, so that a rule can be run without parsing a file.
// Tests that go through several devices must reset the design, the family and the signal tree
// before calling device again.
class rules_test : public devices_testing::install_test {
protected:
    void SetUp() override {
        install_test::SetUp();
        for (const char* f : {"parse.msg", "KVLEXMIN.PDF", "VEXAPDF.PDF", "TVQPDF.PDF"}) install_sample(f);
        open_messages();
        run_opts_reset();
        design_reset();
        family_reset();
        rules_reset();
        ptre_finish();
        sop_init();
        // The default direction is tre to pla. Tests of reading back set kind_pla as the input
        // after this.
        run_opts().input_kind = kind_tre;
        run_opts().output_kind = kind_pla;
        // The baseline is taken after the resets and before the result list is allocated. The list
        // and what the test hangs on it therefore count as the test's own memory, and TearDown has
        // to bring the total back to this value.
        baseline_ = zalloc_total();
        current_results() = result_list_new();
    }
    void TearDown() override {
        // The results, the design, the family and the tree are released before the term pool is
        // drained, and the total is compared last. Comparing earlier would report memory that is
        // still properly held.
        result_list_free(current_results());
        current_results() = nullptr;
        design_reset();
        family_reset();
        ptre_finish();
        term_pool_drain();
        EXPECT_EQ(zalloc_total(), baseline_) << "counted memory left over";
        run_opts_reset();
        // Some tests switch the equation mode to 0 to get predictable term counts, so the mode is
        // put back to 1 for whatever runs next.
        set_eqn_mode(1);
        install_test::TearDown();
    }

    // The device by number, as the design loader sets it up, with signals
    // S1, S2 ... for its pins and nodes and an empty signal table.
    void device(int code) {
        // The device record must be selected before its fields are read, and the pin and node
        // counts must be known before the signals are appended. A failed assertion here leaves
        // this helper alone, and the calling test runs on.
        ASSERT_EQ(devtab_by_number(code), 0);
        device_fields_from_record();
        family_setup(code);
        design_state& d = design();
        d.P = device_info().pin_count;
        d.N = device_info().node_count;
        const int n = d.P + d.N;
        // Pins and nodes share one numbering from 1 to P + N, so a node's name is the letter S and
        // its number until a test renames it.
        for (int i = 1; i <= n; ++i) ptre_signal_append(i, ("S" + std::to_string(i)).c_str());
        // One zeroed row for each signal. The helper put does not update these rows, so a test
        // that needs an equation count has to set it itself.
        d.rows = static_cast<sig_row*>(zcalloc(static_cast<std::size_t>(n), sizeof(sig_row)));
        d.row_count = n;
    }
    static void set_text(int s, const char* text) {
        // The entries are indexed from zero, so signal 45 is entry 44. The old text is freed
        // before the copy replaces it. As put takes the head's name from the signal, a renaming
        // has to come before the put that should see it.
        ptre_signal_entry* e = ptre_entry(s - 1, 0);
        zfree(e->text);
        e->text = strsave(text);
    }

    // A fresh result list in place of the current one.
    static void slot_free_all() {
        // Table tests call this at the end of a row, so that the next device does not meet the
        // equations of the one before.
        result_list_free(current_results());
        current_results() = result_list_new();
    }

    // Grows the list until index i exists, so entry(2) on an empty list makes records 0 and 1 as
    // well. Merely calling it therefore changes the record count, which some tests use on purpose.
    result_record* entry(int i = 0) {
        while (current_results()->count <= i) result_list_grow(current_results());
        return current_results()->entries[i];
    }

    // Puts an equation into a slot of a record; pterms counts both forms.
    eqn_head* put(result_record* rec, int slot, int signal, int attr, int assign, const std::vector<int>& vector,
                  const std::optional<rows>& t, const std::optional<rows>& i = std::nullopt, int polarity = -1) {
        // Whatever the slot held is freed first, so a second put into the same slot replaces the
        // equation. Pointers from the first put are no longer valid then.
        result_slot& s = rec->slot[slot];
        head_free(s.head);
        holder_free(s.terms);
        eqn_head* h = head_new();
        head_set_name(h, ptre_signal_name(signal));
        h->name.signal = static_cast<std::int16_t>(signal);
        h->name.attr = static_cast<std::int16_t>(attr);
        h->name.assign = static_cast<std::int16_t>(assign);
        // With an attribute the name comes from the attribute, as "T" for 612. For attribute 0 it
        // comes from the assignment kind, as "LAT" for 700.
        head_set_attr_name(h, attr ? attr_name_of(attr) : assign_attr_name(assign));
        // The phase is 1 when a true list is given, even beside an inverted one. The name polarity
        // follows the same rule unless the caller passes one of its own, where -1 means none.
        h->phase = t ? 1 : 0;
        h->name.polarity = static_cast<std::uint8_t>(polarity >= 0 ? polarity : (t ? 1 : 0));
        term_holder* holder = holder_new();
        // The call is made for its effect of entering the signal in the vector. Signals enter in
        // the order given, so character k of a row belongs to the k-th signal passed in.
        for (int sig : vector) termpos_find(*holder->vector, sig);
        if (t) holder->true_terms = make_list(*t);
        if (i) holder->inv_terms = make_list(*i);
        h->pterms = static_cast<std::int16_t>(terms_count(holder->true_terms) + terms_count(holder->inv_terms));
        s.head = h;
        // The record owns both the head and the holder from here on. The returned head is for
        // looking at and adjusting, not for freeing.
        s.terms = holder;
        return h;
    }
};

// ---------------------------------------------------------------------
// Register conversion.

TEST_F(rules_test, DToTIsTheDFunctionExclusiveOrQ) {
    // A T register toggles when its input is true, so D = Q ^ T and therefore T = D ^ Q. The test
    // compares both sides of that identity for every input assignment instead of comparing term
    // lists, whose exact form may differ.
    device(210); // KVL610: T registers
    run_opts().t = true;
    const int q = 15, a = 2, b = 3, c = 4;
    // Q := A*B + /A*C, and a second one that uses Q itself.
    put(entry(0), slot_own, q, 0, 10, {a, b, c}, rows{"11-", "0-1"});
    put(entry(1), slot_own, 16, 0, 10, {16, a}, rows{"01", "1-"});
    // The D lists and vectors are copied before the conversion, because -t frees the equation they
    // belong to.
    term_cell* d0_true = terms_copy(entry(0)->slot[slot_own].terms->true_terms);
    const term_vector d0_vector = *entry(0)->slot[slot_own].terms->vector;
    term_cell* d1_true = terms_copy(entry(1)->slot[slot_own].terms->true_terms);
    const term_vector d1_vector = *entry(1)->slot[slot_own].terms->vector;

    dt_convert();

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const result_record* r = entry(i);
        EXPECT_EQ(r->slot[slot_own].head, nullptr); // -t frees the own equation
        const eqn_head* t = r->slot[slot_t].head;
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->name.attr, 612);
        EXPECT_STREQ(t->name.attr_name, "T");
        EXPECT_EQ(t->name.assign, 10);
        EXPECT_EQ(t->phase, 1);
        EXPECT_EQ(t->name.polarity, 1);
        EXPECT_EQ(t->state, state_on);
        EXPECT_EQ(t->pterms, terms_count(r->slot[slot_t].terms->true_terms));
        EXPECT_EQ(r->slot[slot_t].terms->inv_terms, nullptr);
    }
    const term_holder& t0 = *entry(0)->slot[slot_t].terms;
    // The own signal is added to the T form's vector, after the D vector.
    ASSERT_EQ(t0.vector->count, 4);
    // A, B and C fill positions 0 to 2, so the signal's own literal lands in position 3.
    EXPECT_EQ(t0.vector->signal[3], q);
    // Four signals give 16 assignments. With A = B = 1 and Q = 1 the D function is true and T must
    // be false, as the register already holds the value.
    for_all(signals_of({t0.vector}), [&](const values& x) {
        EXPECT_EQ(eval(t0.true_terms, *t0.vector, x), eval(d0_true, d0_vector, x) != x.at(q));
    });
    const term_holder& t1 = *entry(1)->slot[slot_t].terms;
    EXPECT_EQ(t1.vector->count, 2); // Q was in the vector already
    for_all(signals_of({t1.vector}), [&](const values& x) {
        EXPECT_EQ(eval(t1.true_terms, *t1.vector, x), eval(d1_true, d1_vector, x) != x.at(16));
    });
    // The copies belong to the test and must be gone before TearDown compares the memory total.
    terms_free(d0_true);
    terms_free(d1_true);
}

TEST_F(rules_test, DToTFromTheInvertedFormUsesQComplemented) {
    device(271); // MAXIDIE: T always allowed
    run_opts().t = true;
    const int q = 5;
    // Only the inverted list is given, so put sets phase and polarity to 0, and the conversion has
    // to carry both over to the T form.
    put(entry(), slot_own, q, 0, 701, {1, 2}, std::nullopt, rows{"1-", "01"});
    term_cell* d = terms_copy(entry()->slot[slot_own].terms->inv_terms);
    const term_vector dv = *entry()->slot[slot_own].terms->vector;
    dt_convert();
    const result_slot& t = entry()->slot[slot_t];
    ASSERT_NE(t.head, nullptr);
    EXPECT_EQ(t.head->phase, 0);
    EXPECT_EQ(t.head->name.polarity, 0);
    EXPECT_EQ(t.head->name.assign, 700); // any kind but ":=" gives "*="
    EXPECT_EQ(t.terms->true_terms, nullptr);
    ASSERT_NE(t.terms->inv_terms, nullptr);
    // The expected list is the inverted D list exclusive-or the complement of S5: it equals the D
    // list where S5 is 1 and its complement where S5 is 0.
    for_all(signals_of({t.terms->vector}), [&](const values& x) {
        EXPECT_EQ(eval(t.terms->inv_terms, *t.terms->vector, x), eval(d, dv, x) != !x.at(q));
    });
    terms_free(d);
}

TEST_F(rules_test, TToDFollowsTheAssignmentKind) {
    device(203); // KVL without the KVL610 flag still converts to D
    run_opts().d = true;
    const int q = 14;
    // The T form is a single product of S1 and S2, so the D form must give /Q where both are 1 and
    // hold Q elsewhere.
    put(entry(), slot_t, q, 612, 700, {1, 2}, rows{"11"});
    term_cell* t = terms_copy(entry()->slot[slot_t].terms->true_terms);
    const term_vector tv = *entry()->slot[slot_t].terms->vector;
    dt_convert();
    EXPECT_EQ(entry()->slot[slot_t].head, nullptr);
    const result_slot& d = entry()->slot[slot_own];
    ASSERT_NE(d.head, nullptr);
    EXPECT_EQ(d.head->name.attr, 0);
    // The "*=" of the T form is kept, and with attribute 0 the name comes from that kind.
    EXPECT_EQ(d.head->name.assign, 700);
    EXPECT_STREQ(d.head->name.attr_name, "LAT");
    for_all(signals_of({d.terms->vector}), [&](const values& x) {
        EXPECT_EQ(eval(d.terms->true_terms, *d.terms->vector, x), eval(t, tv, x) != x.at(q));
    });
    terms_free(t);
}

TEST_F(rules_test, RegisterConversionPermissions) {
    // The refusals of the two directions are not mirror images: "*=" and VCC stop -t but not -d,
    // while "=" and the off state stop both.
    struct row {
        const char* what;
        int device, signal, assign, state;
        bool t_option; // else -d
        bool vcc;      // the source is VCC
        bool converts;
    } table[] = {
        {"-t on \"=\"", 210, 15, 24, 1, true, false, false},
        {"-t on \"*=\"", 210, 15, 700, 1, true, false, false},
        {"-t on KVL without KVL610", 203, 14, 10, 1, true, false, false},
        {"-t on KVL610", 210, 15, 10, 1, true, false, true},
        {"-t on KVL630", 211, 17, 10, 1, true, false, true},
        {"-t in state off", 210, 15, 10, 0, true, false, false},
        {"-t on VCC", 210, 15, 10, 1, true, true, false},
        {"-t on TVQ", 241, 14, 10, 1, true, false, false},
        {"-t on VEXA", 232, 4, 10, 1, true, false, true},
        {"-t on MAXIDIE", 271, 4, 10, 1, true, false, true},
        {"-d on \"=\"", 210, 15, 24, 1, false, false, false},
        {"-d on \"*=\"", 210, 15, 700, 1, false, false, true},
        {"-d on VCC", 203, 14, 10, 1, false, true, true},
        {"-d in state off", 203, 14, 10, 0, false, false, false},
        {"-d on TVQ", 241, 14, 10, 1, false, false, false},
        {"-d on VEXA", 251, 4, 10, 1, false, false, true},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        // A row starts from nothing: device appends the signals and allocates the signal table
        // anew, so those of the previous row must be released first.
        design_reset();
        family_reset();
        ptre_finish();
        run_opts_reset();
        run_opts().input_kind = kind_tre;
        run_opts().t = r.t_option;
        run_opts().d = !r.t_option;
        device(r.device);
        // The option gives the direction: -t reads the own slot and fills the T slot, -d does the
        // reverse.
        const int from = r.t_option ? slot_own : slot_t, to = r.t_option ? slot_t : slot_own;
        eqn_head* h = put(entry(), from, r.signal, r.t_option ? 0 : 612, r.assign, {1, 2},
                          r.vcc ? rows{"--"} : rows{"10"});
        // The state is set after put, which takes no state argument.
        h->state = static_cast<std::uint8_t>(r.state);
        dt_convert();
        // A conversion fills the target slot and empties the source. A refusal must leave the
        // source in place and the target empty, so both slots are checked against the same flag.
        EXPECT_EQ(entry()->slot[to].head != nullptr, r.converts);
        EXPECT_EQ(entry()->slot[from].head == nullptr, r.converts);
        slot_free_all();
    }
}

TEST_F(rules_test, DToTNeedsAnEmptyTSlot) {
    device(210);
    run_opts().t = true;
    // Both forms are given with different inputs, S1 for D and S2 for T, so the signal in the T
    // vector tells whether the T form was overwritten.
    put(entry(), slot_own, 15, 0, 10, {1}, rows{"1"});
    put(entry(), slot_t, 15, 612, 10, {2}, rows{"1"});
    dt_convert();
    ASSERT_NE(entry()->slot[slot_own].head, nullptr);
    EXPECT_EQ(entry()->slot[slot_t].terms->vector->signal[0], 2); // the given T form stays
}

TEST_F(rules_test, VexaCode231RefusesTOnANodeSharingItsName) {
    device(231);
    run_opts().t = true;
    ptre_set_signal_name(45, "S4"); // node 45 shares the name of pin 4
    put(entry(0), slot_own, 45, 0, 10, {1}, rows{"1"});
    put(entry(1), slot_own, 46, 0, 10, {1}, rows{"1"}); // a node with a name of its own
    put(entry(2), slot_own, 4, 0, 10, {1}, rows{"1"});  // the pin that shares it
    dt_convert();
    // A refusal leaves the own equation in place. The other two records show that the shared name
    // matters for the node alone and that a node by itself is no obstacle.
    EXPECT_NE(entry(0)->slot[slot_own].head, nullptr);
    EXPECT_EQ(entry(0)->slot[slot_t].head, nullptr);
    EXPECT_NE(entry(1)->slot[slot_t].head, nullptr);
    EXPECT_NE(entry(2)->slot[slot_t].head, nullptr);

    // Another VEXA device has no such refusal.
    result_list_free(current_results());
    current_results() = result_list_new();
    design_reset();
    family_reset();
    ptre_finish();
    device(232);
    // The same name sharing as before, on a node number of this device, so the device code is what
    // makes the difference.
    ptre_set_signal_name(85, "S4");
    put(entry(0), slot_own, 85, 0, 10, {1}, rows{"1"});
    dt_convert();
    EXPECT_NE(entry(0)->slot[slot_t].head, nullptr);
}

// A D form of 12 product terms over signals of their own, whose term i
// has lits[i] literals. In mode 0 its complement by De Morgan has the
// product of the literal counts as terms, so T = /D*Q + D*/Q has that
// product plus 12.
rows dform(const std::vector<int>& lits, int width) {
    // The column position runs on from row to row, so no two terms share a signal and none of them
    // can be merged. Lits {2, 1} with width 3 give "11-" and "--1". The width must be at least the
    // sum of the counts, because the position is not checked.
    rows r;
    int pos = 0;
    for (int n : lits) {
        std::string row(static_cast<std::size_t>(width), '-');
        for (int i = 0; i < n; ++i) row[static_cast<std::size_t>(pos++)] = '1';
        r.push_back(row);
    }
    return r;
}

TEST_F(rules_test, BothFormsThresholds) {
    const std::vector<int> t150 = {2, 3, 23, 1, 1, 1, 1, 1, 1, 1, 1, 1}; // 138 + 12
    const std::vector<int> t30 = {2, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1};   // 18 + 12
    struct row {
        const char* what;
        std::vector<int> lits;
        int t_count;
        bool t_kept;
    } table[] = {
        {"T 150, D 12", t150, 150, false},
        {"T 30, D 12", t30, 30, true},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        // The first pass uses -t alone to prove that the T form really has the stated size. The
        // second uses -dt, where the size decides whether the T form stays beside D.
        for (bool both : {false, true}) {
            design_reset();
            family_reset();
            ptre_finish();
            run_opts_reset();
            run_opts().input_kind = kind_tre;
            (both ? run_opts().dt : run_opts().t) = true;
            device(271); // MAXIDIE, unit 1
            int width = 0;
            for (int n : r.lits) width += n;
            std::vector<int> vector;
            for (int i = 1; i <= width; ++i) vector.push_back(i);
            // Signal 100 lies outside the vector, which runs to 37 for the large case and to 17
            // for the small one. The own literal thus gets a position of its own and cannot cancel
            // terms.
            const int q = 100;
            put(entry(), slot_own, q, 0, 10, vector, dform(r.lits, width));
            ASSERT_EQ(entry()->slot[slot_own].head->pterms, 12);
            // The counts in the table hold for mode 0. The mode is put back directly after the
            // conversion so that the following rows start from the usual one.
            set_eqn_mode(0);
            dt_convert();
            set_eqn_mode(1);
            if (!both) {
                // With -t alone the size is no ground for refusal: even the form with 150 terms is
                // stored.
                ASSERT_NE(entry()->slot[slot_t].head, nullptr);
                EXPECT_EQ(entry()->slot[slot_t].head->pterms, r.t_count);
            } else {
                // With -dt the given D form stays in both rows, and only the derived T form is
                // subject to the limit.
                EXPECT_NE(entry()->slot[slot_own].head, nullptr);
                EXPECT_EQ(entry()->slot[slot_t].head != nullptr, r.t_kept);
            }
            slot_free_all();
        }
    }
}

// With both forms wanted, T is dropped when D already fits into one unit. Eight terms fill one
// unit of 8, nine need a second, and with a unit of 1 the change comes between one term and two.
TEST_F(rules_test, BothFormsUnitAgainstCounts) {
    struct row {
        const char* what;
        int device, signal;
        int d_terms;
        bool t_kept;
    } table[] = {
        {"KVL610 unit 8, D 8", 210, 15, 8, false},
        {"KVL610 unit 8, D 9", 210, 15, 9, true},
        {"MAXIDIE unit 1, D 1", 271, 4, 1, false},
        {"MAXIDIE unit 1, D 2", 271, 4, 2, true},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        design_reset();
        family_reset();
        ptre_finish();
        run_opts_reset();
        run_opts().input_kind = kind_tre;
        run_opts().dt = true;
        device(r.device);
        // A sum of single literals.
        rows d;
        std::vector<int> vector;
        // Row i holds the single literal S(i+1). By De Morgan the complement of n such terms is
        // one product, so T has n + 1 terms: 10 for a D of 9. The T form is kept there although it
        // is the longer one.
        for (int i = 0; i < r.d_terms; ++i) {
            std::string row(static_cast<std::size_t>(r.d_terms), '-');
            row[static_cast<std::size_t>(i)] = '1';
            d.push_back(row);
            vector.push_back(i + 1);
        }
        put(entry(), slot_own, r.signal, 0, 10, vector, d);
        dt_convert();
        EXPECT_NE(entry()->slot[slot_own].head, nullptr);
        EXPECT_EQ(entry()->slot[slot_t].head != nullptr, r.t_kept);
        slot_free_all();
    }
}

TEST_F(rules_test, BothFormsFromAGivenTForm) {
    // The terms given are those of T, and the derived D has their product plus their number: 11 *
    // 10 + 2 = 112 is dropped, 3 * 3 + 2 = 11 is kept.
    struct row {
        const char* what;
        std::vector<int> lits; // T's terms; D = T xor Q has their product plus their count
        bool d_kept;
    } table[] = {
        {"T 2, D 112", {11, 10}, false},
        {"T 2, D 11", {3, 3}, true},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        design_reset();
        family_reset();
        ptre_finish();
        run_opts_reset();
        run_opts().input_kind = kind_tre;
        run_opts().dt = true;
        device(271);
        int width = 0;
        for (int n : r.lits) width += n;
        std::vector<int> vector;
        for (int i = 1; i <= width; ++i) vector.push_back(i);
        // The register's own signal 100 is again outside the vector, so the counts worked out from
        // the literals hold.
        put(entry(), slot_t, 100, 612, 10, vector, dform(r.lits, width));
        set_eqn_mode(0);
        dt_convert();
        set_eqn_mode(1);
        // The form that was given survives in both rows. Only the derived D form can be dropped.
        EXPECT_NE(entry()->slot[slot_t].head, nullptr);
        EXPECT_EQ(entry()->slot[slot_own].head != nullptr, r.d_kept);
        slot_free_all();
    }
}

TEST_F(rules_test, RecordsAreConvertedFromTheLastToTheFirst) {
    device(271);
    run_opts().t = true;
    put(entry(0), slot_own, 100, 0, 10, {1}, rows{"1"});
    // The last record's vector is full: adding its own signal is fatal 402,
    // before the first record is reached.
    std::vector<int> full;
    // Signals 1 to 64 take all the positions there are, and signal 101 is not among them, so T = D
    // ^ Q would need a 65th.
    for (int i = 1; i <= 64; ++i) full.push_back(i);
    put(entry(1), slot_own, 101, 0, 10, full, rows{"1"});
    EXPECT_EQ(fatal_number([] { dt_convert(); }), 402);
    // Record 0 could be converted without trouble. That it is untouched after the fatal message
    // shows that the later record came first.
    EXPECT_EQ(entry(0)->slot[slot_t].head, nullptr);
    EXPECT_NE(entry(0)->slot[slot_own].head, nullptr);
}

// ---------------------------------------------------------------------
// Polarity.

struct polarity_row {
    const char* what;
    int device;
    int mode_option; // 1 -al, 2 -ah, 3 -ao, 4 -a
    int signal, attr;
    int declared;  // the flag of the declaration
    int polarity;  // the name polarity
    int state;
    // The equation starts in phase 1, because put gets a true list, so a 0 here means that the
    // phase was changed. The state is 0 for off, 1 for on and 2 where the polarity is left to the
    // minimizer.
    int phase_after, state_after;
    int errors, warnings;
    const char* text; // in the last message, or none
};

TEST_F(rules_test, PolarityOneTable) {
    const polarity_row table[] = {
        // KVL64R32: fixed polarity high on 41-44, low on 45-48.
        {"-a fixed low, equation high", 204, 4, 45, 0, 1, 1, 1, 0, 1, 0, 1, "S45: polarity flipped"},
        {"-a fixed high, equation high", 204, 4, 41, 0, 1, 1, 1, 1, 1, 0, 0, nullptr},
        {"-a .CMBF mismatch", 204, 4, 45, 49, 1, 0, 1, 1, 1, 1, 0, "S45.CMBF: the device fixes"},
        {"-a .J mismatch", 204, 4, 45, 606, 1, 1, 1, 1, 1, 1, 0, "S45.J:"},
        {"-a .T mismatch", 204, 4, 45, 612, 1, 1, 1, 1, 1, 1, 0, "S45.T:"},
        {"-a .TRST mismatch", 204, 4, 45, 53, 1, 1, 1, 1, 1, 0, 0, nullptr},
        {"-a declared inverted", 204, 4, 45, 0, 0, 0, 1, 0, 1, 0, 1, "S45: polarity flipped"},
        {"-a in state off", 204, 4, 45, 0, 1, 1, 0, 1, 0, 0, 0, nullptr},
        {"-al fixed", 204, 1, 45, 0, 1, 1, 1, 0, 1, 0, 1, nullptr},
        // KVL18V8: programmable polarity on 12-19.
        {"-ao programmable", 201, 3, 12, 0, 1, 1, 1, 1, 2, 0, 0, nullptr},
        {"-al same", 201, 1, 12, 0, 1, 1, 1, 0, 1, 0, 0, nullptr},
        {"-al differ", 201, 1, 12, 0, 0, 1, 1, 1, 1, 0, 0, nullptr},
        {"-ah same", 201, 2, 12, 0, 1, 1, 1, 1, 1, 0, 0, nullptr},
        {"-ah differ", 201, 2, 12, 0, 1, 0, 1, 0, 1, 0, 0, nullptr},
        {"-a programmable", 201, 4, 12, 0, 1, 0, 1, 1, 1, 0, 0, nullptr},
        {"-ao programmable .J", 201, 3, 12, 606, 1, 1, 1, 1, 1, 0, 0, nullptr},
        {"-ao .CLKF, clock not programmable", 201, 3, 12, 50, 0, 1, 1, 1, 1, 0, 0, nullptr},
        // KVL22P10 (214): programmable clock polarity.
        {"-a .CLKF on 214", 214, 4, 14, 50, 1, 1, 1, 1, 2, 0, 0, nullptr},
        // VEXA236 (231): programmable outputs and clock.
        {"-a .CLKF on 231", 231, 4, 4, 50, 1, 1, 1, 1, 2, 0, 0, nullptr},
        {"-al on VEXA", 231, 1, 4, 0, 1, 1, 1, 0, 1, 0, 0, nullptr},
        {"-a .D on VEXA", 231, 4, 4, 611, 0, 1, 1, 1, 1, 0, 0, nullptr},
        // TVQ105: list L 14, 15 (fixed polarity 0), list R 16.
        {"TVQ list L", 241, 4, 14, 0, 1, 1, 1, 0, 1, 0, 1, "S14:"},
        {"TVQ list R", 241, 4, 16, 0, 1, 0, 1, 1, 1, 0, 0, nullptr},
        {"TVQ other", 241, 4, 17, 0, 1, 0, 1, 0, 1, 0, 1, "S17:"},
        // MAXIDIE: every polarity programmable.
        {"-ah on MAXIDIE", 271, 2, 4, 0, 0, 1, 1, 0, 1, 0, 0, nullptr},
    };
    for (const polarity_row& r : table) {
        SCOPED_TRACE(r.what);
        design_reset();
        family_reset();
        ptre_finish();
        run_opts_reset();
        // The counters and the message buffer are cleared for each row, so the counts checked
        // below belong to that row alone. The message file has to be opened again after the reset.
        msg_reset();
        msg_open_file("CONDENSE.MSG");
        run_opts().input_kind = kind_tre;
        // On programmable outputs -al gives phase 0 when the declared flag equals the name
        // polarity and phase 1 when they differ, and -ah gives the opposite. With declared 1 and
        // polarity 0, -al ends at 1 and -ah at 0. A fixed polarity wins over the option and is
        // reported.
        run_opts().al = r.mode_option == 1;
        run_opts().ah = r.mode_option == 2;
        run_opts().ao = r.mode_option == 3;
        run_opts().a = r.mode_option == 4;
        device(r.device);
        // The declaration's flag belongs to the signal and the polarity to the equation's name, so
        // they are set in different places. The flag needs the signals that device has just
        // appended.
        ptre_signal_set_flag(r.signal, r.declared);
        const int slot = attr_slot(r.attr);
        eqn_head* h = put(entry(), slot, r.signal, r.attr, 10, {1}, rows{"1"}, std::nullopt, r.polarity);
        h->state = static_cast<std::uint8_t>(r.state);
        polarity_one(entry(), slot);
        EXPECT_EQ(h->phase, r.phase_after);
        EXPECT_EQ(h->state, r.state_after);
        EXPECT_EQ(msg_error_count(), r.errors);
        EXPECT_EQ(msg_warning_count(), r.warnings);
        if (r.text) {
            EXPECT_NE(msg_buffer().find(r.text), std::string::npos) << msg_buffer();
        }
        slot_free_all();
    }
}

TEST_F(rules_test, PolarityWithoutAnOptionDoesNothing) {
    device(204);
    // On this output, fixed low, -a would flip the phase and warn. Without a polarity option
    // neither the single rule nor the pass over the records may touch it.
    eqn_head* h = put(entry(), slot_own, 45, 0, 10, {1}, rows{"1"});
    polarity_one(entry(), slot_own);
    polarity_all();
    EXPECT_EQ(h->phase, 1);
    EXPECT_EQ(msg_warning_count(), 0);
}

TEST_F(rules_test, PolarityLeftToTheSignalTheNodeNames) {
    device(203); // KVL26V12: nodes 29-40, programmable polarity
    run_opts().ao = true;
    // Node 29 now carries the name of pin 14, and node 30 that of pin 15. This comes before the
    // put calls because they copy the name into the heads.
    set_text(29, "S14");
    set_text(30, "S15");
    // Set by hand, since put leaves the signal table alone. When the named pin has equations the
    // node stays in state on; when it has none, the node's polarity is free for the minimizer.
    sig_row_of(14)->eqn_count = 1; // S14 has equations, S15 none
    eqn_head* a = put(entry(0), slot_own, 29, 0, 10, {1}, rows{"1"});
    eqn_head* b = put(entry(1), slot_own, 30, 0, 10, {1}, rows{"1"});
    polarity_all();
    EXPECT_EQ(a->state, state_on);
    EXPECT_EQ(b->state, state_free_polarity);
}

TEST_F(rules_test, PolarityAllVisitsTheSlotsOfEveryRecord) {
    device(204);
    run_opts().a = true;
    const int fixed_low = 45;
    put(entry(0), slot_own, fixed_low, 0, 10, {1}, rows{"1"});   // 1902
    put(entry(0), slot_j, fixed_low, 606, 10, {1}, rows{"1"});   // 1901
    put(entry(0), slot_t1, fixed_low, 610, 10, {1}, rows{"1"});  // 1901
    put(entry(0), slot_prld, fixed_low, 96, 10, {1}, rows{"1"}); // 96 is no output: polarity 1, matches
    put(entry(1), slot_own, 46, 0, 10, {1}, rows{"1"});          // 1902
    polarity_all();
    // The errors come from .J and .T1 of S45, the warnings from the own equations of S45 and S46.
    // The loop thus has to reach several slots in one record and go on to the next record.
    EXPECT_EQ(msg_error_count(), 2);
    EXPECT_EQ(msg_warning_count(), 2);
    EXPECT_EQ(entry(0)->slot[slot_own].head->phase, 0);
    // An error does not change the equation: .J keeps phase 1, while the own equation with its
    // warning was flipped to 0.
    EXPECT_EQ(entry(0)->slot[slot_j].head->phase, 1);
    EXPECT_EQ(entry(1)->slot[slot_own].head->phase, 0);
}

TEST_F(rules_test, PolarityPairTable) {
    // The halves of an exclusive or are handled as a pair: both get the same phase, and a fixed
    // polarity is reported once for the two. A pair with both halves off is left alone, but one
    // active half is enough to set the phases.
    struct row {
        const char* what;
        int device, mode_option, signal, attr;
        int declared, polarity;
        int left_state, right_state;
        bool right;
        // The starting phase of both halves. For a fixed mismatch the result is the opposite of
        // this value, so 1 becomes 0 and 0 becomes 1, whereas -al and -ah set a value regardless
        // of the start.
        int start_phase;
        int left_phase, right_phase, left_state_after;
        int warnings;
    } table[] = {
        // KVL26V12 pins 14-19: programmable polarity, XOR split of the own equation.
        {"-al same", 203, 1, 14, 10000, 1, 1, 1, 1, true, 1, 0, 0, 1, 0},
        {"-al differ", 203, 1, 14, 10000, 1, 0, 1, 1, true, 1, 1, 1, 1, 0},
        {"-ah differ", 203, 2, 14, 10000, 0, 1, 1, 1, true, 0, 1, 1, 1, 0},
        {"-ah same", 203, 2, 14, 10000, 1, 1, 1, 0, true, 0, 0, 0, 1, 0},
        {"-ao", 203, 3, 14, 10000, 1, 1, 1, 1, true, 1, 1, 1, 2, 0},
        {"-ao .TRST halves", 203, 3, 20, 10053, 1, 1, 1, 1, true, 1, 1, 1, 1, 0},
        {"-al left alone", 203, 1, 14, 10000, 1, 1, 1, 1, false, 1, 0, -1, 1, 0},
        {"both off", 203, 1, 14, 10000, 1, 1, 0, 0, true, 1, 1, 1, 0, 0},
        {"left off, right on", 203, 1, 14, 10000, 1, 1, 0, 1, true, 1, 0, 0, 0, 0},
        // KVL64R32 45: fixed low, no programmable polarity.
        {"-a fixed mismatch", 204, 4, 45, 10000, 1, 1, 1, 1, true, 1, 0, 0, 1, 1},
        {"-a fixed mismatch from phase 0", 204, 4, 45, 10000, 1, 1, 1, 1, true, 0, 1, 1, 1, 1},
        {"-a fixed match", 204, 4, 41, 10000, 1, 1, 1, 1, true, 1, 1, 1, 1, 0},
        {"-a fixed .TRST halves", 204, 4, 45, 10053, 1, 1, 1, 1, true, 1, 1, 1, 1, 0},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        design_reset();
        family_reset();
        ptre_finish();
        run_opts_reset();
        msg_reset();
        msg_open_file("CONDENSE.MSG");
        run_opts().input_kind = kind_tre;
        run_opts().al = r.mode_option == 1;
        run_opts().ah = r.mode_option == 2;
        run_opts().ao = r.mode_option == 3;
        run_opts().a = r.mode_option == 4;
        device(r.device);
        ptre_signal_set_flag(r.signal, r.declared);
        eqn_head* l = put(entry(), slot_xor_left, r.signal, r.attr, 10, {1}, rows{"1"}, std::nullopt, r.polarity);
        // Put has derived phase 1 from the true list, so phase and state are overwritten
        // afterwards with the values of the row.
        l->phase = static_cast<std::uint8_t>(r.start_phase);
        l->state = static_cast<std::uint8_t>(r.left_state);
        eqn_head* rh = nullptr;
        if (r.right) {
            // The right half's attribute is the left one's plus 10000: 10000 goes with 20000, and
            // 10053 with 20053.
            rh = put(entry(), slot_xor_right, r.signal, r.attr + 10000, 10, {1}, rows{"1"});
            rh->phase = static_cast<std::uint8_t>(r.start_phase);
            rh->state = static_cast<std::uint8_t>(r.right_state);
        }
        polarity_pair(entry(), slot_xor_left, slot_xor_right);
        EXPECT_EQ(l->phase, r.left_phase);
        if (rh) {
            EXPECT_EQ(rh->phase, r.right_phase);
            // The right half's state must stay as given. With -ao the left head alone changes to
            // state 2.
            EXPECT_EQ(rh->state, r.right_state);
        }
        EXPECT_EQ(l->state, r.left_state_after);
        EXPECT_EQ(msg_warning_count(), r.warnings);
        EXPECT_EQ(msg_error_count(), 0);
        slot_free_all();
    }
}

TEST_F(rules_test, AttributeMessages) {
    device(204);
    struct row {
        int attr;
        // The result is 1 where the phase may be flipped, which is reported as a warning. It is 0
        // where it may not: with an error for .CMBF and the register inputs, and silently for 50
        // to 53 and the .TRST halves.
        int result, errors, warnings;
        const char* text;
    } table[] = {
        {49, 0, 1, 0, "S45.CMBF:"},  {606, 0, 1, 0, "S45.J:"},  {607, 0, 1, 0, "S45.K:"},
        {608, 0, 1, 0, "S45.R:"},    {609, 0, 1, 0, "S45.S:"},  {610, 0, 1, 0, "S45.T1:"},
        {612, 0, 1, 0, "S45.T:"},    {6105, 0, 1, 0, "S45.T2:"}, {50, 0, 0, 0, nullptr},
        {51, 0, 0, 0, nullptr},      {52, 0, 0, 0, nullptr},     {53, 0, 0, 0, nullptr},
        {10053, 0, 0, 0, nullptr},   {20053, 0, 0, 0, nullptr},  {0, 1, 0, 1, "S45: polarity"},
        {10000, 1, 0, 1, "S45: pol"}, {800, 1, 0, 1, "S45: pol"},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.attr);
        // Cleared for each attribute, so that the expected text cannot be found in the message of
        // an earlier row.
        msg_reset();
        msg_open_file("CONDENSE.MSG");
        EXPECT_EQ(attr_polarity_msg(45, r.attr), r.result);
        EXPECT_EQ(msg_error_count(), r.errors);
        EXPECT_EQ(msg_warning_count(), r.warnings);
        if (r.text) {
            EXPECT_NE(msg_buffer().find(r.text), std::string::npos) << msg_buffer();
        }
    }
    // The whole name, also for a signal declared inverted.
    ptre_signal_set_flag(45, 0);
    msg_reset();
    msg_open_file("CONDENSE.MSG");
    attr_polarity_msg(45, 0);
    // The two blanks in the search text belong to the check: with an inversion sign before the
    // name the text would not be found.
    EXPECT_NE(msg_buffer().find("  S45: polarity"), std::string::npos) << msg_buffer();
}

TEST_F(rules_test, PhaseFlip) {
    eqn_head* h = head_new();
    // Just 0 and 1 are exchanged. Other values, such as 255 and 7, must pass through unchanged, so
    // a plain negation would fail here.
    for (auto [before, after] : {std::pair{1, 0}, {0, 1}, {255, 255}, {7, 7}}) {
        h->phase = static_cast<std::uint8_t>(before);
        phase_flip(h);
        EXPECT_EQ(h->phase, after);
    }
    head_free(h);
}

// ---------------------------------------------------------------------
// post_process.

TEST_F(rules_test, PostProcessConvertsBeforePolarity) {
    device(210);
    run_opts().d = true;
    run_opts().ao = true;
    run_opts().processing = true;
    // The own slot is empty at first and is filled by the -d conversion. If the polarity rules ran
    // before it, they would find no own equation whose state they could set.
    put(entry(), slot_t, 15, 612, 10, {1}, rows{"1"});
    post_process(15, 1);
    ASSERT_NE(entry()->slot[slot_own].head, nullptr);
    // The new own equation of a programmable output is left to the minimizer.
    EXPECT_EQ(entry()->slot[slot_own].head->state, state_free_polarity);
}

TEST_F(rules_test, PostProcessReadingBackChoosesTheCheaperForm) {
    device(210);
    run_opts().input_kind = kind_pla;
    run_opts().output_kind = kind_tre;
    put(entry(), slot_own, 15, 0, 10, {1}, rows{"1"});
    put(entry(), slot_t, 15, 612, 10, {1}, rows{"1"});
    post_process(15, 1);
    // Both forms have one product term and so cost the same. On a tie the D form stays and the T
    // form is freed.
    EXPECT_NE(entry()->slot[slot_own].head, nullptr);
    EXPECT_EQ(entry()->slot[slot_t].head, nullptr);
}

// ---------------------------------------------------------------------
// XOR halves.

class xor_test : public rules_test {
protected:
    // Q := A ^ B for signal q, in the true or the inverted form, with a
    // plain target or one with an attribute.
    eqn_record* record(int q, int a, int b, int attr, bool inverted, int token = 10) {
        // Builds the record as xor_split expects it: the expression tree on one side, and a head
        // whose fields agree with the tree. The head is filled by hand because no parser has run.
        eqn_record* r = eqn_record_new(1);
        ptre_node target = name_node(q);
        // The attribute is put on first and the inversion around it, so /S20.TRST becomes
        // inversion, attribute, name from the outside in.
        if (attr) target = one_child(attr, target);
        if (inverted) target = one_child(18, target);
        ptre_node* e = assignment(token, "on", target, op_node(14, name_node(a), name_node(b)));
        (inverted ? r->inv_expr : r->true_expr) = e;
        eqn_head* h = r->heads[0];
        head_set_name(h, ptre_signal_name(q));
        h->name.signal = static_cast<std::int16_t>(q);
        h->name.attr = static_cast<std::int16_t>(attr);
        h->name.assign = static_cast<std::int16_t>(token);
        h->name.polarity = inverted ? 0 : 1;
        h->phase = inverted ? 0 : 1;
        head_set_attr_name(h, attr ? attr_name_of(attr) : assign_attr_name(token));
        return r;
    }
};

TEST_F(xor_test, SplitsTheOwnEquationIntoHalves) {
    device(203); // KVL26V12 pins 14-19 split their own equation
    run_opts().xor_split = run_opts().processing = true;
    eqn_record* r = record(14, 2, 3, 0, false);
    // The left operand stays in the record, whose target becomes attribute 10000. The right
    // operand moves to a new record linked through second, with attribute 20000. Both halves keep
    // the name S14, the assignment kind and the state.
    xor_split(r);
    ASSERT_NE(r->true_expr, nullptr);
    const ptre_node& lt = target_of(r->true_expr);
    EXPECT_EQ(lt.token, 10000);
    ASSERT_EQ(lt.child_count, 1);
    EXPECT_STREQ(lt.children[0].text, "S14");
    EXPECT_EQ(r->true_expr->children[1].token, 1);
    EXPECT_STREQ(r->true_expr->children[1].text, "S2");
    EXPECT_EQ(r->heads[0]->name.attr, 10000);
    // The head has to follow the tree: its attribute number and name change along with the
    // target's token.
    EXPECT_STREQ(r->heads[0]->name.attr_name, "XORL_REG");

    ASSERT_NE(r->second, nullptr);
    ASSERT_NE(r->second->true_expr, nullptr);
    EXPECT_EQ(r->second->inv_expr, nullptr);
    EXPECT_EQ(r->second->true_expr->token, 10);
    EXPECT_STREQ(r->second->true_expr->text, "on");
    const ptre_node& rt = target_of(r->second->true_expr);
    EXPECT_EQ(rt.token, 20000);
    EXPECT_STREQ(rt.children[0].text, "S14");
    EXPECT_STREQ(r->second->true_expr->children[1].text, "S3");
    EXPECT_EQ(r->second->heads[0]->name.attr, 20000);
    EXPECT_EQ(r->second->heads[0]->name.signal, 14);
    EXPECT_STREQ(r->second->heads[0]->name.name, "S14");
    // Freeing the first record releases the linked second one too, which the memory check in
    // TearDown confirms.
    eqn_record_free(r);
}

TEST_F(xor_test, SplitsBothFormsAndAttributes) {
    device(203);
    run_opts().mo = run_opts().processing = true; // -mo splits as -xor does
    // /S20.TRST = A ^ B on a pin that splits its .TRST, then the true form.
    eqn_record* r = record(20, 2, 3, 53, true, 24);
    // The true form has other operands and the state "off", so the checks can tell whether each
    // half came from its own form.
    ptre_node* t = assignment(24, "off", one_child(53, name_node(20)), op_node(14, name_node(4), name_node(5)));
    r->true_expr = t;
    xor_split(r);
    EXPECT_EQ(r->heads[0]->name.attr, 10053);
    EXPECT_STREQ(r->heads[0]->name.attr_name, "XORL_OE");
    // The inversion stays outermost, and the attribute below it changes from 53 to 10053 and, in
    // the second record, to 20053.
    ASSERT_EQ(r->inv_expr->children[0].token, 18);
    EXPECT_EQ(target_of(r->inv_expr).token, 10053);
    EXPECT_EQ(target_of(r->true_expr).token, 10053);
    ASSERT_NE(r->second, nullptr);
    ASSERT_NE(r->second->inv_expr, nullptr);
    ASSERT_NE(r->second->true_expr, nullptr);
    EXPECT_EQ(r->second->inv_expr->children[0].token, 18);
    EXPECT_EQ(target_of(r->second->inv_expr).token, 20053);
    EXPECT_EQ(target_of(r->second->true_expr).token, 20053);
    EXPECT_STREQ(r->second->true_expr->text, "off");
    EXPECT_STREQ(r->second->true_expr->children[1].text, "S5");
    EXPECT_STREQ(r->true_expr->children[1].text, "S4");
    eqn_record_free(r);
}

TEST_F(xor_test, NoSplitWithoutTheOptionOrTheCapability) {
    device(203);
    // Each row takes away one condition for the split: the option, the processing switch, the
    // capability of the pin for this attribute, or the exclusive or itself.
    struct row {
        const char* what;
        bool xor_option, processing;
        int signal, attr;
        int rhs_token;
    } table[] = {
        {"no -xor", false, true, 14, 0, 14},
        {"no processing option", true, false, 14, 0, 14},
        {"pin without XOR split of its own equation", true, true, 20, 0, 14},
        {"pin without XOR split of .TRST", true, true, 14, 53, 14},
        {"no exclusive or", true, true, 14, 0, 16},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        run_opts().xor_split = r.xor_option;
        run_opts().processing = r.processing;
        eqn_record* rec = record(r.signal, 2, 3, r.attr, false);
        // Most rows write 14 back and change nothing. The last one turns the operator into 16 with
        // the same two operands, which must not be split.
        rec->true_expr->children[1].token = static_cast<std::int16_t>(r.rhs_token);
        xor_split(rec);
        // No second record, the same operator and the same attribute together show that the
        // equation was left whole.
        EXPECT_EQ(rec->second, nullptr);
        EXPECT_EQ(rec->true_expr->children[1].token, r.rhs_token);
        EXPECT_EQ(rec->heads[0]->name.attr, r.attr);
        eqn_record_free(rec);
    }
}

TEST_F(xor_test, AttachedHalvesTogetherGiveTheEquation) {
    device(271); // MAXIDIE splits every output
    run_opts().xor_split = run_opts().processing = true;
    // S5 := S1 ^ (S2 ^ S3): the right half is an exclusive or itself and is
    // not split again.
    eqn_record* r = eqn_record_new(1);
    r->true_expr = assignment(10, "on", name_node(5), op_node(14, name_node(1), op_node(14, name_node(2), name_node(3))));
    // Attaching makes the term lists from the expressions and applies the split on the way, so the
    // results are read from the term lists of the two records and not from the trees.
    eqn_attach(r, 1, 0);
    ASSERT_NE(r->second, nullptr);
    EXPECT_EQ(r->second->second, nullptr);
    EXPECT_EQ(r->heads[0]->name.attr, 10000);
    EXPECT_EQ(r->second->heads[0]->name.attr, 20000);
    const term_vector& lv = *r->vector;
    const term_vector& rv = *r->second->vector;
    // The halves have vectors of their own, so each list is evaluated with its own vector. For S1
    // = S2 = 1 and S3 = 0 both halves are true and the equation is false.
    for_all({1, 2, 3}, [&](const values& x) {
        const bool left = eval(r->true_terms, lv, x), right = eval(r->second->true_terms, rv, x);
        EXPECT_EQ(left, x.at(1));
        EXPECT_EQ(right, x.at(2) != x.at(3));
        EXPECT_EQ(left != right, x.at(1) != (x.at(2) != x.at(3)));
    });
    eqn_record_free(r);
}

// The halves as they come back from a PLA file: S14.XORL_REG := A and
// S14.XORR := B.
eqn_record* halves(int q, int a, int b, const char* state) {
    // The state is kept twice, as the text of the assignment and in the head. The head is set to
    // off whatever the text says, so a test can see both being changed.
    eqn_record* r = eqn_record_new(1);
    r->true_expr = assignment(10, state, one_child(10000, name_node(q)), name_node(a));
    r->heads[0]->name.signal = static_cast<std::int16_t>(q);
    r->heads[0]->name.attr = 10000;
    r->heads[0]->state = state_off;
    r->second = eqn_record_new(1);
    r->second->true_expr = assignment(10, state, one_child(20000, name_node(q)), name_node(b));
    r->second->heads[0]->name.signal = static_cast<std::int16_t>(q);
    r->second->heads[0]->name.attr = 20000;
    return r;
}

TEST_F(xor_test, JoinsTheHalvesReadBack) {
    device(203);
    run_opts().input_kind = kind_pla;
    run_opts().xor_split = run_opts().processing = true;
    eqn_record* r = halves(14, 2, 3, "off");
    // With a PLA file as input the same function works in the other direction. The left operand
    // comes first in the new exclusive or, and the second record is used up.
    xor_split(r);
    EXPECT_EQ(r->second, nullptr);
    const ptre_node& rhs = r->true_expr->children[1];
    ASSERT_EQ(rhs.token, 14);
    ASSERT_EQ(rhs.child_count, 2);
    EXPECT_STREQ(rhs.children[0].text, "S2");
    EXPECT_STREQ(rhs.children[1].text, "S3");
    // The halves were read as off. The joined equation must be on in the head as well as in the
    // text.
    EXPECT_EQ(r->heads[0]->state, state_on);
    EXPECT_STREQ(r->true_expr->text, "on");
    eqn_record_free(r);
}

TEST_F(xor_test, ReadBackWithoutTheCapabilityOnlySetsTheState) {
    device(203);
    run_opts().input_kind = kind_pla;
    run_opts().xor_split = run_opts().processing = true;
    eqn_record* r = halves(20, 2, 3, "off"); // pin 20: no XOR split of its own equation
    xor_split(r);
    // The halves stay apart and the right side is still a plain name, yet the left record is
    // switched on in both places.
    ASSERT_NE(r->second, nullptr);
    EXPECT_EQ(r->true_expr->children[1].token, 1);
    EXPECT_EQ(r->heads[0]->state, state_on);
    EXPECT_STREQ(r->true_expr->text, "on");
    eqn_record_free(r);

    // Without -xor nothing happens.
    run_opts().xor_split = false;
    // Pin 14 could be joined, so the option alone is what prevents it, and the off state is left
    // as read.
    r = halves(14, 2, 3, "off");
    xor_split(r);
    EXPECT_NE(r->second, nullptr);
    EXPECT_EQ(r->heads[0]->state, state_off);
    EXPECT_STREQ(r->true_expr->text, "off");
    eqn_record_free(r);
}

// ---------------------------------------------------------------------
// Reading back: the cheaper register form.

TEST_F(rules_test, CheaperRegisterForm) {
    // Compares the units that the product terms fill, each count divided by the unit and rounded
    // up. T is kept only when it needs fewer units than D: 9 and 16 terms both take two units of
    // 8, so D stays, while 8 against 9 is one unit against two and T wins.
    struct row {
        const char* what;
        int device, signal;
        int t, d;
        bool t_kept;
    } table[] = {
        {"KVL610 unit 8: 2 units each keeps D", 210, 15, 9, 16, false},
        {"KVL610 unit 8: T 1 unit, D 2", 210, 15, 8, 9, true},
        {"VEXA unit 4: tie keeps D", 251, 4, 5, 5, false},
        {"VEXA unit 4: T 1 unit, D 2", 251, 4, 4, 5, true},
        {"MAXIDIE unit 1: T dearer", 271, 4, 3, 2, false},
        {"MAXIDIE unit 1: T cheaper", 271, 4, 2, 3, true},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        design_reset();
        family_reset();
        ptre_finish();
        run_opts_reset();
        run_opts().input_kind = kind_pla;
        device(r.device);
        // The lists hold one term each. The stored count is overwritten to give the sizes of the
        // row without building lists of that length.
        put(entry(), slot_own, r.signal, 0, 10, {1}, rows{"1"})->pterms = static_cast<std::int16_t>(r.d);
        put(entry(), slot_t, r.signal, 612, 10, {1}, rows{"1"})->pterms = static_cast<std::int16_t>(r.t);
        pair_choose_cheaper();
        // Exactly one form may remain, so the two slots are checked against opposite values.
        EXPECT_EQ(entry()->slot[slot_t].head != nullptr, r.t_kept);
        EXPECT_EQ(entry()->slot[slot_own].head != nullptr, !r.t_kept);
        slot_free_all();
    }
    EXPECT_EQ(ceil_div(30, 12), 3);
    EXPECT_EQ(ceil_div(24, 12), 2);
    EXPECT_EQ(ceil_div(0, 4), 0);
}

// ---------------------------------------------------------------------
// Reading back: moving equations between a pin and its node.

TEST_F(rules_test, MoveRefusals) {
    device(231);
    run_opts().input_kind = kind_pla;
    // Asking for index 2 leaves three records, more than the pin and node pair that a move works
    // on, which is fatal 1851. Below, two records that hold no equations give fatal 1852.
    entry(2);
    EXPECT_EQ(fatal_number([] { eqn_move_outputs(45); }), 1851);
    result_list_free(current_results());
    current_results() = result_list_new();
    entry(1);
    EXPECT_EQ(fatal_number([] { eqn_move_outputs(4); }), 1852);
}

TEST_F(rules_test, OnePinEquationIsCopiedToTheNodeOfItsName) {
    device(231);
    run_opts().input_kind = kind_pla;
    ptre_set_signal_name(45, "S4");
    // Given in the inverted form with polarity 0, so that the check can tell on which side the
    // node's copy ends up.
    put(entry(), slot_own, 4, 0, 10, {1, 2}, std::nullopt, rows{"10"}, 0);
    put(entry(), slot_j, 4, 606, 10, {1}, rows{"1"});
    put(entry(), slot_clkf, 4, 50, 10, {1}, rows{"1"}); // .CLKF is not moved
    // The list holds only the pin's record, so the move has to add a second one for the node that
    // shares the name.
    eqn_move_outputs(4);
    ASSERT_EQ(current_results()->count, 2);
    const result_record* node = entry(1);
    ASSERT_NE(node->slot[slot_own].head, nullptr);
    EXPECT_EQ(node->slot[slot_own].head->name.signal, 45);
    // The copy holds the inverted form on the true side.
    EXPECT_NE(node->slot[slot_own].terms->true_terms, nullptr);
    EXPECT_EQ(node->slot[slot_own].terms->inv_terms, nullptr);
    ASSERT_NE(node->slot[slot_j].head, nullptr);
    EXPECT_EQ(node->slot[slot_clkf].head, nullptr);
    // The pin keeps its own.
    EXPECT_EQ(entry(0)->slot[slot_own].head->name.signal, 4);
    EXPECT_NE(entry(0)->slot[slot_own].terms->inv_terms, nullptr);
    EXPECT_NE(msg_buffer().find("S4.J copied"), std::string::npos) << msg_buffer();
    // The notes about copying are information and count neither as warnings nor as errors.
    EXPECT_EQ(msg_warning_count() + msg_error_count(), 0);
}

TEST_F(rules_test, OneNodeEquationMovesToThePinItNames) {
    device(231);
    run_opts().input_kind = kind_pla;
    // Done before put, so the head of the node's equation already carries the name S4.
    set_text(45, "S4");
    put(entry(), slot_own, 45, 0, 10, {1}, rows{"1"});
    eqn_move_outputs(45);
    ASSERT_EQ(current_results()->count, 2);
    // The pin's entry takes the equation; the node's keeps a copy under the
    // pin's name.
    EXPECT_EQ(entry(1)->slot[slot_own].head->name.signal, 45);
    EXPECT_EQ(entry(0)->slot[slot_own].head->name.signal, 4);
    EXPECT_STREQ(entry(0)->slot[slot_own].head->name.name, "S4");
    EXPECT_NE(msg_buffer().find("Equation S4 moved"), std::string::npos) << msg_buffer();
}

TEST_F(rules_test, MoveBetweenTwoEntries) {
    device(231);
    run_opts().input_kind = kind_pla;
    set_text(45, "S4");
    // Node 45 and its pin 4: both own equations; only the node's T form,
    // which goes with its D form; only the pin's .J; both .K, the pin's read
    // with a flipped polarity.
    put(entry(0), slot_own, 45, 0, 10, {1}, rows{"1"});
    put(entry(0), slot_t, 45, 612, 10, {1}, rows{"1"});
    // The list has two terms, and 7 is a count that cannot arise by counting it. Finding 7 on the
    // node later shows that the stored count was carried over.
    put(entry(1), slot_own, 4, 0, 10, {2, 3}, rows{"11", "00"})->pterms = 7;
    put(entry(1), slot_j, 4, 606, 10, {1}, rows{"1"});
    put(entry(0), slot_k, 45, 607, 10, {1}, rows{"1"});
    // The flip mark makes the pin's true list arrive on the node's inverted side, with the terms
    // themselves unchanged.
    put(entry(1), slot_k, 4, 607, 10, {2}, rows{"0"})->flip = 1;
    // Both .R, the pin's GND: the node's becomes GND.
    put(entry(0), slot_r, 45, 608, 10, {1}, rows{"1"});
    put(entry(1), slot_r, 4, 608, 10, {2, 3}, rows{"11"});
    // The list made by put is freed before the GND term takes its place, or it would show up as
    // memory left over.
    terms_free(entry(1)->slot[slot_r].terms->true_terms);
    entry(1)->slot[slot_r].terms->true_terms = terms_gnd();
    eqn_move_outputs(45);
    ASSERT_EQ(current_results()->count, 2);
    const result_slot& own = entry(0)->slot[slot_own];
    EXPECT_EQ(own.head->pterms, 7);
    EXPECT_EQ(own.head->name.signal, 45);
    // The rows "11" and "00" are true when S2 and S3 are equal, which differs from the node's
    // earlier function of S1 and so proves the replacement.
    for_all({2, 3}, [&](const values& x) {
        EXPECT_EQ(eval(own.terms->true_terms, *own.terms->vector, x), x.at(2) == x.at(3));
    });
    EXPECT_EQ(entry(0)->slot[slot_t].head, nullptr); // freed: the node has its D form
    // Of the other slots only those both entries hold are replaced.
    EXPECT_EQ(entry(0)->slot[slot_j].head, nullptr);
    EXPECT_NE(entry(1)->slot[slot_j].head, nullptr);
    const result_slot& k = entry(0)->slot[slot_k];
    EXPECT_EQ(k.terms->true_terms, nullptr);
    ASSERT_NE(k.terms->inv_terms, nullptr);
    // The row "0" means /S2, and it is still /S2 on the inverted side.
    for_all({2}, [&](const values& x) { EXPECT_EQ(eval(k.terms->inv_terms, *k.terms->vector, x), !x.at(2)); });
    EXPECT_TRUE(terms_is_gnd(entry(0)->slot[slot_r].terms->true_terms));
}

// ---------------------------------------------------------------------
// Reading back: splitting equations with too many product terms.

// n product terms over 5 signals, each a different minterm.
rows minterms(int n) {
    // Term m spells the number m in binary with the lowest bit first, so m = 6 gives "01100". Five
    // positions allow 32 different terms, and larger n would repeat them.
    rows r;
    for (int m = 0; m < n; ++m) {
        std::string row;
        for (int k = 0; k < 5; ++k) row += (m >> k) & 1 ? '1' : '0';
        r.push_back(row);
    }
    return r;
}

TEST_F(rules_test, SplitIntoNewNodes) {
    device(251); // VEXA116: limit 12
    run_opts().input_kind = kind_pla;
    run_opts().p = 12;
    const int signals_before = ptre_signal_count();
    // Of the 30 terms, two new nodes take 12 each. The 6 that remain and one literal term for each
    // node make the 8 terms checked below.
    put(entry(), slot_own, 4, 0, 24, {1, 2, 3, 6, 7}, rows(minterms(30)));
    // Copied before the split, since the record's list is rewritten by it.
    term_cell* original = terms_copy(entry()->slot[slot_own].terms->true_terms);
    const term_vector ov = *entry()->slot[slot_own].terms->vector;
    split_equations();
    ASSERT_EQ(current_results()->count, 3);
    // The nodes are appended after the existing signals, so their numbers follow the old count
    // directly.
    EXPECT_EQ(ptre_signal_count(), signals_before + 2);
    EXPECT_EQ(design().AN, 2);
    const int n0 = signals_before + 1, n1 = signals_before + 2;
    EXPECT_STREQ(ptre_signal_name(n0), " _NODE0");
    EXPECT_STREQ(ptre_signal_name(n1), " _NODE1");
    for (int i : {1, 2}) {
        const result_slot& s = entry(i)->slot[slot_own];
        ASSERT_NE(s.head, nullptr);
        EXPECT_EQ(s.head->name.signal, i == 1 ? n0 : n1);
        EXPECT_EQ(s.head->name.assign, 24);
        EXPECT_EQ(s.head->pterms, 12);
        EXPECT_EQ(s.head->split, 12);
        EXPECT_EQ(terms_count(s.terms->true_terms), 12);
    }
    const result_slot& split = entry(0)->slot[slot_own];
    EXPECT_EQ(terms_count(split.terms->true_terms), 8);
    EXPECT_EQ(split.head->pterms, 8);
    // The split form with the nodes' functions put in gives the original.
    for_all({1, 2, 3, 6, 7}, [&](const values& x) {
        // The assignment of the pins is extended by the values that the two node equations give,
        // because the split form reads the nodes as inputs like any other signal.
        values y = x;
        y[n0] = eval(entry(1)->slot[slot_own].terms->true_terms, *entry(1)->slot[slot_own].terms->vector, x);
        y[n1] = eval(entry(2)->slot[slot_own].terms->true_terms, *entry(2)->slot[slot_own].terms->vector, x);
        EXPECT_EQ(eval(split.terms->true_terms, *split.terms->vector, y), eval(original, ov, x));
    });
    EXPECT_NE(msg_buffer().find("Splitting PIN S4: product terms moved to the new node _NODE1"), std::string::npos)
        << msg_buffer();
    EXPECT_EQ(msg_warning_count() + msg_error_count(), 0);
    terms_free(original);
}

TEST_F(rules_test, SplitLimitsAndRefusals) {
    device(251);
    run_opts().input_kind = kind_pla;
    // The option asks for 4, but the limit of 12 for this family still has to be passed before
    // anything is split, and 10 terms do not pass it.
    run_opts().p = 4;
    put(entry(), slot_own, 4, 0, 24, {1, 2, 3, 6, 7}, rows(minterms(10)));
    split_equations(); // 10 terms do not pass the family's limit of 12
    EXPECT_EQ(current_results()->count, 1);
    EXPECT_EQ(terms_count(entry()->slot[slot_own].terms->true_terms), 10);
    // Both forms: nothing is split.
    put(entry(), slot_own, 4, 0, 24, {1, 2, 3, 6, 7}, rows(minterms(20)), rows(minterms(20)));
    split_equations();
    EXPECT_EQ(current_results()->count, 1);

    design_reset();
    family_reset();
    ptre_finish();
    device(231); // VEXA236: limit 12
    // A number above this device's limit of 12 is refused with a fatal message instead of being
    // lowered.
    run_opts().p = 20;
    EXPECT_EQ(fatal_number([] { split_equations(); }), 1820);

    // The fatal message of the case above is cleared, so the count below belongs to the last case
    // alone.
    msg_reset();
    msg_open_file("CONDENSE.MSG");
    design_reset();
    family_reset();
    ptre_finish();
    slot_free_all();
    device(203);
    run_opts().p = 4;
    put(entry(), slot_own, 14, 0, 24, {1, 2, 3, 6, 7}, rows(minterms(20)));
    split_equations();
    // On this device splitting ends in one warning that names the device, and the 20 terms stay as
    // they were.
    EXPECT_EQ(msg_warning_count(), 1);
    EXPECT_NE(msg_buffer().find("KVL26V12"), std::string::npos) << msg_buffer();
    EXPECT_EQ(terms_count(entry()->slot[slot_own].terms->true_terms), 20);
}

TEST_F(rules_test, NewNodeNamesPassNamesInUse) {
    device(251);
    run_opts().input_kind = kind_pla;
    run_opts().p = 12;
    // The names differ in case and in the leading blank, and still the number 0 counts as taken.
    ptre_set_signal_name(8, "_node0"); // a blank and its name would give " _NODE0"
    // 13 terms pass the limit by one, so a single new node is made. It is the last signal, whose
    // number is the signal count.
    put(entry(), slot_own, 4, 0, 24, {1, 2, 3, 6, 7}, rows(minterms(13)));
    split_equations();
    ASSERT_EQ(current_results()->count, 2);
    EXPECT_STREQ(ptre_signal_name(ptre_signal_count()), " _NODE1");
}

TEST_F(rules_test, SplitGivesThePartnerTheSameNodes) {
    device(251);
    run_opts().input_kind = kind_pla;
    run_opts().p = 12;
    put(entry(0), slot_own, 4, 0, 24, {1, 2, 3, 6, 7}, rows(minterms(13)));
    // The partner has a different function, in the inverted form, so both the replacement of its
    // terms and the side they are stored on can be seen.
    put(entry(1), slot_own, 45, 0, 24, {1}, std::nullopt, rows{"1"}, 0);
    split_equations();
    ASSERT_EQ(current_results()->count, 3);
    const result_slot& partner = entry(1)->slot[slot_own];
    EXPECT_EQ(partner.terms->true_terms, nullptr);
    ASSERT_NE(partner.terms->inv_terms, nullptr);
    // Of the 13 terms 12 go to the new node, which leaves one term and one literal for the node.
    // The partner takes over these two in place of its single term, and they stay on its inverted
    // side.
    EXPECT_EQ(terms_count(partner.terms->inv_terms), 2);
    EXPECT_EQ(partner.terms->vector->count, entry(0)->slot[slot_own].terms->vector->count);
}

} // namespace
