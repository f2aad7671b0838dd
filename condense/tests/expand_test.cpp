// Sum-of-products expansion of expression trees, checked against direct
// evaluation of the trees in both equation modes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/msg.h"
#include "common/unwind.h"
#include "condense/design.h"
#include "condense/equation.h"
#include "condense/kit_glue.h"

namespace {

constexpr int signals = 5;

ptre_node name(int index) {
    ptre_node n = ptre_fresh_node();
    n.token = 1;
    n.number = static_cast<std::int16_t>(index);
    n.list = 0;
    return n;
}

ptre_node op(int token, std::vector<ptre_node> kids) {
    ptre_node n = ptre_fresh_node();
    n.token = static_cast<std::int16_t>(token);
    n.child_count = static_cast<std::int16_t>(kids.size());
    n.children = ptre_alloc_nodes(static_cast<int>(kids.size()));
    for (std::size_t i = 0; i < kids.size(); ++i) n.children[i] = kids[i];
    return n;
}

ptre_node random_tree(std::mt19937& rng, int depth) {
    const unsigned pick = depth <= 0 ? rng() % 3 : rng() % 9;
    switch (pick) {
    case 0:
    case 1: return name(static_cast<int>(rng() % signals));
    case 2: return op(rng() % 2 ? 74 : 75, {});
    case 3: return op(18, {random_tree(rng, depth - 1)});
    case 4: return op(17, {random_tree(rng, depth - 1), random_tree(rng, depth - 1)});
    case 5: return op(16, {random_tree(rng, depth - 1), random_tree(rng, depth - 1)});
    case 6: return op(14, {random_tree(rng, depth - 1), random_tree(rng, depth - 1)});
    case 7: return op(15, {random_tree(rng, depth - 1), random_tree(rng, depth - 1)});
    default: return op(18, {name(static_cast<int>(rng() % signals))});
    }
}

int xor_count(const ptre_node& n) {
    int c = n.token == 14 || n.token == 15 ? 1 : 0;
    for (int i = 0; i < n.child_count; ++i) c += xor_count(n.children[i]);
    return c;
}

bool eval(const ptre_node& n, unsigned m) {
    switch (n.token) {
    case 1: return (m >> n.number) & 1;
    case 18: return !eval(n.children[0], m);
    case 17: return eval(n.children[0], m) && eval(n.children[1], m);
    case 16: return eval(n.children[0], m) || eval(n.children[1], m);
    case 14: return eval(n.children[0], m) != eval(n.children[1], m);
    case 15: return eval(n.children[0], m) == eval(n.children[1], m);
    case 74: return true;
    default: return false;
    }
}

// The value of a term list at a point, the vector naming signal numbers.
bool eval_terms(const term_cell* l, const term_vector& v, unsigned m) {
    for (; l; l = l->next) {
        bool on = true;
        for (int k = 0; k < term_positions && on; ++k) {
            const int f = term_field(l, k);
            if (f == field_free) continue;
            if (k >= v.count) {
                on = f == field_free;
                continue;
            }
            const bool bit = (m >> (v.signal[k] - 1)) & 1;
            on = (f == field_high && bit) || (f == field_low && !bit);
        }
        if (on) return true;
    }
    return false;
}

struct ExpandTest : ::testing::Test {
    void SetUp() override {
        msg_reset();
        kit_glue_init();
        term_pool_init();
    }
    void TearDown() override {
        set_eqn_mode(1);
        term_pool_drain();
    }
};

TEST_F(ExpandTest, RandomTreesInBothModes) {
    std::mt19937 rng(2024);
    // Mode 0 keeps every generated term, so nested exclusive ors grow fast:
    // the trees stay shallow.
    for (int round = 0; round < 400; ++round) {
        ptre_node tree = random_tree(rng, 3);
        for (int mode : {0, 1}) {
            if (mode == 0 && xor_count(tree) > 1) continue; // mode 0 keeps every term: nested XORs explode
            set_eqn_mode(mode);
            term_vector v{};
            term_cell* l = sop_expand(tree, v);
            for (unsigned m = 0; m < (1u << signals); ++m)
                ASSERT_EQ(eval_terms(l, v, m), eval(tree, m)) << "round " << round << " mode " << mode;
            // Back to an expression tree (freed again).
            ptre_node back = sop_to_node(l, v);
            terms_free(l);
            ptre_free_value(back);
        }
        ptre_free_value(tree);
    }
}

TEST_F(ExpandTest, ComplementOfATautologyThroughTheKitIsGnd) {
    set_eqn_mode(1);
    // B + C + /B*/C: the sum keeps B and a cell that lost every literal
    // (C and /C met at distance one after /B*/C lost B), so the list is no
    // VCC by its first cell; its complement through the kit is empty, GND.
    ptre_node sum = op(16, {op(16, {name(0), name(1)}), op(17, {op(18, {name(0)}), op(18, {name(1)})})});
    term_vector v{};
    term_cell* l = sop_expand(sum, v);
    ASSERT_EQ(terms_count(l), 2);
    EXPECT_EQ(term_field(l, 0), field_high);
    EXPECT_EQ(term_field(l, 1), field_free);
    EXPECT_EQ(term_field(l->next, 0), field_free);
    EXPECT_EQ(term_field(l->next, 1), field_free);
    terms_free(l);
    ptre_node inverted = op(18, {sum});
    term_vector w{};
    term_cell* g = sop_expand(inverted, w);
    EXPECT_TRUE(terms_is_gnd(g));
    terms_free(g);
    ptre_free_value(inverted);
}

TEST_F(ExpandTest, ConstantsAndLimits) {
    set_eqn_mode(1);
    term_vector v{};
    ptre_node vcc = op(74, {});
    term_cell* l = sop_expand(vcc, v);
    EXPECT_TRUE(terms_is_vcc(l));
    EXPECT_EQ(v.count, 0);
    terms_free(l);
    // An operator the expansion does not know is fatal 401.
    ptre_node bad = op(40, {});
    testing::internal::CaptureStdout();
    EXPECT_THROW(sop_expand(bad, v), main_unwind);
    testing::internal::GetCapturedStdout();
    ptre_free_value(vcc);
    ptre_free_value(bad);
}

TEST_F(ExpandTest, SixtyFiveSignalsAreFatal402) {
    set_eqn_mode(0);
    // A sum over 65 different signals.
    ptre_node sum = name(0);
    for (int i = 1; i < 65; ++i) sum = op(16, {name(i), sum});
    term_vector v{};
    testing::internal::CaptureStdout();
    EXPECT_THROW(sop_expand(sum, v), main_unwind);
    testing::internal::GetCapturedStdout();
    ptre_free_value(sum);
    term_pool_drain();
    // 64 are fine.
    msg_reset();
    ptre_node sum64 = name(0);
    for (int i = 1; i < 64; ++i) sum64 = op(16, {name(i), sum64});
    term_vector w{};
    term_cell* l = sop_expand(sum64, w);
    EXPECT_EQ(w.count, 64);
    EXPECT_EQ(terms_count(l), 64);
    terms_free(l);
    ptre_free_value(sum64);
}

} // namespace
