/*
 * Checks the term-list algebra in two ways: small fixed cases pin the exact cells a result holds,
 * and a seeded random run compares each result with a truth table of 64 rows. The lists passed to
 * sum, product and complement are handed over, so a test frees only the result and passes copies
 * when it still needs the operands. The mode argument decides how far a result is reduced, which
 * is why many cases run in mode 0 and mode 1. The fixture sets up the cell pool before each test
 * and drains it afterwards, so cells must not outlive their test.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/heap.h"
#include "common/msg.h"
#include "common/unwind.h"
#include "common/zalloc.h"
#include "condense/terms.h"

namespace {

// Six signals give 1 << 6 = 64 rows, few enough to evaluate each random list completely.
constexpr int vars = 6;

// Positions not named in `fields` keep the value term_new gives them, which the tests rely on
// being field_free.
term_cell* cell(std::initializer_list<std::pair<int, int>> fields) {
    term_cell* c = term_new();
    for (auto [pos, v] : fields) term_set_field(c, pos, v);
    return c;
}

// Links the cells in the order given through a pointer to the last `next` slot, so the first cell
// needs no special case. An empty braces list gives a null head.
term_cell* list(std::initializer_list<term_cell*> cells) {
    term_cell* head = nullptr;
    term_cell** tail = &head;
    for (term_cell* c : cells) {
        *tail = c;
        tail = &c->next;
    }
    return head;
}

// The function of a term list over `vars` signals, as a truth table.
std::vector<bool> truth(const term_cell* l) {
    // Bit k of the row number is the value of signal k: row 5 (binary 000101) has signals 0 and 2
    // high and the rest low.
    std::vector<bool> t(1u << vars, false);
    for (unsigned m = 0; m < t.size(); ++m) {
        // The cells are ORed, so the scan of a row stops at the first cell that covers it. A null
        // list leaves every row false.
        for (const term_cell* c = l; c && !t[m]; c = c->next) {
            bool on = true;
            for (int k = 0; k < term_positions && on; ++k) {
                const int f = term_field(c, k);
                const bool bit = k < vars && ((m >> k) & 1);
                // field_none matches neither value and makes the cell false. A literal at a
                // position from `vars` up also makes it false, so an operation that puts one there
                // shows up as missing rows.
                on = f == field_free || (f == field_high && bit) || (f == field_low && !bit && k < vars);
            }
            t[m] = on;
        }
    }
    return t;
}

// Draws 0 to 3 cells in which each signal is free, high or low. A cell may come out wholly free
// (constant true) and cells may repeat or contain each other, which exercises the reductions.
term_cell* random_list(std::mt19937& rng) {
    const int cells = static_cast<int>(rng() % 4);
    term_cell* head = nullptr;
    for (int i = 0; i < cells; ++i) {
        term_cell* c = term_new();
        for (int k = 0; k < vars; ++k) {
            const unsigned r = rng() % 3;
            if (r == 1) term_set_field(c, k, field_high);
            if (r == 2) term_set_field(c, k, field_low);
        }
        c->next = head;
        head = c;
    }
    // An empty draw becomes one of the two constants. The extra random number is taken only then,
    // so later lists depend on it.
    return head ? head : (rng() % 2 ? terms_gnd() : terms_vcc());
}

// Row by row reference result; `b` must have at least as many rows as `a`.
std::vector<bool> op(const std::vector<bool>& a, const std::vector<bool>& b, bool is_and) {
    std::vector<bool> r(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) r[i] = is_and ? (a[i] && b[i]) : (a[i] || b[i]);
    return r;
}

struct TermsTest : ::testing::Test {
    void SetUp() override {
        msg_reset();
        term_pool_init();
    }
    void TearDown() override { term_pool_drain(); }
};

TEST_F(TermsTest, ProductOfASignalAndItsInversion) {
    term_cell* g = terms_product(list({cell({{0, field_high}})}), list({cell({{0, field_low}})}), 1, 1);
    EXPECT_TRUE(terms_is_gnd(g));
    terms_free(g);
    // In mode 0 the contradictory cell stays in the list with field_none at position 0, and
    // terms_is_gnd does not count such a list as ground.
    term_cell* kept = terms_product(list({cell({{0, field_high}})}), list({cell({{0, field_low}})}), 0, 1);
    ASSERT_EQ(terms_count(kept), 1);
    EXPECT_EQ(term_field(kept, 0), field_none);
    EXPECT_FALSE(terms_is_gnd(kept));
    terms_free(kept);
}

TEST_F(TermsTest, SumOfASignalAndItsInversion) {
    term_cell* v = terms_sum(list({cell({{0, field_high}})}), list({cell({{0, field_low}})}), 1, 1);
    EXPECT_TRUE(terms_is_vcc(v));
    EXPECT_EQ(terms_count(v), 1);
    terms_free(v);
    // Without reduction A + /A stays as two cells, although it is true in every row.
    term_cell* two = terms_sum(list({cell({{0, field_high}})}), list({cell({{0, field_low}})}), 0, 1);
    EXPECT_EQ(terms_count(two), 2);
    terms_free(two);
}

TEST_F(TermsTest, SumInModeOneDropsContainedCells) {
    // A*B + A: the second list's A contains A*B, which goes.
    term_cell* r = terms_sum(list({cell({{0, field_high}, {1, field_high}})}), list({cell({{0, field_high}})}), 1, 1);
    ASSERT_EQ(terms_count(r), 1);
    EXPECT_EQ(term_field(r, 0), field_high);
    EXPECT_EQ(term_field(r, 1), field_free);
    terms_free(r);
    // A*B + /A*B*C: distance one, the contained one loses A.
    r = terms_sum(list({cell({{0, field_high}, {1, field_high}})}),
                  list({cell({{0, field_low}, {1, field_high}, {2, field_high}})}), 1, 1);
    ASSERT_EQ(terms_count(r), 2);
    // Dropping A is sound because B*C with A high is already covered by A*B. The shortened cell is
    // the second of the result.
    EXPECT_EQ(term_field(r->next, 0), field_free);
    terms_free(r);
    // Two opposite signals leave both.
    r = terms_sum(list({cell({{0, field_high}, {1, field_high}})}), list({cell({{0, field_low}, {1, field_low}})}), 1, 1);
    EXPECT_EQ(terms_count(r), 2);
    terms_free(r);
}

// /(A + B) becomes /A * /B, so two one-literal cells turn into one cell with two low fields. The
// complement of the constant true must be recognised as ground.
TEST_F(TermsTest, ComplementOfASumByDeMorgan) {
    term_cell* r = terms_complement_demorgan(list({cell({{0, field_high}}), cell({{1, field_high}})}), 0, 1);
    ASSERT_EQ(terms_count(r), 1);
    EXPECT_EQ(term_field(r, 0), field_low);
    EXPECT_EQ(term_field(r, 1), field_low);
    terms_free(r);
    term_cell* g = terms_complement_demorgan(terms_vcc(), 0, 1);
    EXPECT_TRUE(terms_is_gnd(g));
    terms_free(g);
}

// The literals of a cell over positions 0..3 as text: A, B, C, D true
// (upper case), complemented (lower case), '?' for a contradiction.
std::string cell_text(const term_cell* c) {
    std::string t;
    for (int k = 0; k < 4; ++k) {
        const int f = term_field(c, k);
        if (f == field_high) t += static_cast<char>('A' + k);
        if (f == field_low) t += static_cast<char>('a' + k);
        if (f == field_none) t += '?';
    }
    // A cell with no literal in positions 0..3 prints as the constant 1, so literals further up
    // would not be seen in this text.
    return t.empty() ? "1" : t;
}

std::string list_text(const term_cell* l) {
    std::string t;
    for (; l; l = l->next) t += (t.empty() ? "" : " + ") + cell_text(l);
    return t;
}

TEST_F(TermsTest, ProductRowsRunAgainstTheSecondListAndEachIsSummed) {
    // (A + B) * (C + D): per cell of the first list a row in the reverse
    // order of the second list, each row added to the result by a sum.
    struct {
        int mode;
        const char* terms;
        const char* trace;
    } cases[] = {
        {0, "AD + AC + BD + BC", "*++"},
        {1, "AD + AC + BD + BC", "*++"},
    };
    for (const auto& c : cases) {
        terms_set_trace(true);
        // Tracing and capture enclose just the product, so the text holds its marks alone: one *
        // for the product and one + for each of the two rows.
        testing::internal::CaptureStderr();
        term_cell* r = terms_product(list({cell({{0, field_high}}), cell({{1, field_high}})}),
                                     list({cell({{2, field_high}}), cell({{3, field_high}})}), c.mode, 1);
        const std::string trace = testing::internal::GetCapturedStderr();
        terms_set_trace(false);
        EXPECT_EQ(list_text(r), c.terms) << "mode " << c.mode;
        EXPECT_EQ(trace, c.trace) << "mode " << c.mode;
        terms_free(r);
    }
    // A single row is added to the empty result by a sum too.
    terms_set_trace(true);
    testing::internal::CaptureStderr();
    term_cell* r = terms_product(list({cell({{0, field_high}})}), list({cell({{1, field_low}})}), 1, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "*+");
    terms_set_trace(false);
    EXPECT_EQ(list_text(r), "Ab");
    terms_free(r);
}

TEST_F(TermsTest, AlgebraAgreesWithEvaluationInBothModes) {
    std::mt19937 rng(7);
    for (int round = 0; round < 600; ++round) {
        for (int mode : {0, 1}) {
            // Each mode draws its own pair, giving 1200 pairs in all. The operations get copies
            // because `a` is used three times and both originals are freed at the end of the pass.
            term_cell* a = random_list(rng);
            term_cell* b = random_list(rng);
            const auto ta = truth(a), tb = truth(b);
            term_cell* s = terms_sum(terms_copy(a), terms_copy(b), mode, 1);
            ASSERT_EQ(truth(s), op(ta, tb, false)) << "sum, mode " << mode;
            term_cell* p = terms_product(terms_copy(a), terms_copy(b), mode, 1);
            ASSERT_EQ(truth(p), op(ta, tb, true)) << "product, mode " << mode;
            term_cell* c = terms_complement_demorgan(terms_copy(a), mode, 1);
            std::vector<bool> na(ta.size());
            for (std::size_t i = 0; i < ta.size(); ++i) na[i] = !ta[i];
            ASSERT_EQ(truth(c), na) << "complement, mode " << mode;
            for (term_cell* l : {a, b, s, p, c}) terms_free(l);
        }
    }
}

TEST_F(TermsTest, PoolKeepsUpToItsLimit) {
    std::vector<term_cell*> cells;
    for (int i = 0; i < term_pool_limit + 5; ++i) cells.push_back(term_new());
    // Taken while all the cells are still allocated, so a lower total after the frees proves that
    // some went back to the heap and not into the pool.
    const std::uint32_t before = zalloc_total();
    for (term_cell* c : cells) term_free(c);
    // The pool settles at one more than term_pool_limit; the next term_new takes one from it and
    // brings it down to the limit.
    EXPECT_EQ(term_pool_size(), term_pool_limit + 1);
    EXPECT_LT(zalloc_total(), before);
    term_cell* again = term_new();
    EXPECT_EQ(term_pool_size(), term_pool_limit);
    EXPECT_EQ(term_field(again, 5), field_free);
    term_free(again);
}

TEST_F(TermsTest, VectorHoldsSixtyFourSignals) {
    term_vector v{};
    // Signals count from 1 and positions from 0. The first lookup of a signal gives it the next
    // position and a repeated one finds it again, so signal 10 still answers 9 when the vector is
    // full.
    for (int s = 1; s <= 64; ++s) EXPECT_EQ(termpos_find(v, s), s - 1);
    EXPECT_EQ(termpos_find(v, 10), 9);
    // The captured output is thrown away; it only keeps the fatal message out of the test log.
    testing::internal::CaptureStdout();
    EXPECT_THROW(termpos_find(v, 65), main_unwind);
    testing::internal::GetCapturedStdout();
}

} // namespace
