#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "condense/kit/complement.h"
#include "condense/kit/tests/kit_test_support.h"

namespace {

// A point of the input space as a cube: input k takes bit k of the point
// (low for inputs 0 to 63, high for 64 on), the output part set.
void point_cube(const cube_desc& d, set_word* cube, std::uint64_t low, std::uint64_t high = 0) {
    set_clear(cube, d.words);
    for (int k = 0; k < d.inputs; ++k) {
        const bool one = k < 64 ? (low >> k) & 1 : (high >> (k - 64)) & 1;
        cube_set_var(cube, k, one ? 2 : 1);
    }
    cube_set_output(d, cube, 0, true);
}

int cubes_holding(const cover& c, const set_word* point) {
    int n = 0;
    for (int i = 0; i < c.count; ++i) n += set_implies(point, cover_cube(c, i), c.words);
    return n;
}

// What must hold of any complement r of f, whatever the points.
void expect_well_formed(const cube_desc& d, const cover& r, const std::string& what) {
    ASSERT_EQ(r.set_size, d.size) << what;
    std::vector<set_word> full(static_cast<std::size_t>(d.words));
    set_fill(full.data(), d.size);
    for (int i = 0; i < r.count; ++i) {
        const set_word* c = cover_cube(r, i);
        EXPECT_TRUE(cube_output(d, c, 0)) << what << " cube " << i;
        EXPECT_TRUE(set_implies(c, full.data(), d.words)) << what << ": bits past the cube in cube " << i;
        for (int k = 0; k < d.inputs; ++k) ASSERT_NE(cube_var(c, k), 0) << what << ": void cube " << cube_text(d, c);
        for (int j = 0; j < r.count; ++j)
            if (j != i) {
                ASSERT_FALSE(set_implies(c, cover_cube(r, j), d.words))
                    << what << ": " << cube_text(d, c) << " lies inside " << cube_text(d, cover_cube(r, j));
            }
    }
}

bool cubes_meet(const cube_desc& d, const set_word* a, const set_word* b) {
    for (int k = 0; k < d.inputs; ++k)
        if ((cube_var(a, k) & cube_var(b, k)) == 0) return false;
    return cube_output(d, a, 0) && cube_output(d, b, 0);
}

// No literal of a cube of r can go: without it the cube would meet f.
void expect_prime(const cube_desc& d, const cover& f, const cover& r, const std::string& what) {
    std::vector<set_word> grown(static_cast<std::size_t>(d.words));
    for (int i = 0; i < r.count; ++i)
        for (int k = 0; k < d.inputs; ++k) {
            if (cube_var(cover_cube(r, i), k) == 3) continue;
            set_copy(grown.data(), cover_cube(r, i), d.words);
            cube_set_var(grown.data(), k, 3);
            bool meets = false;
            for (int j = 0; j < f.count && !meets; ++j) meets = cubes_meet(d, grown.data(), cover_cube(f, j));
            ASSERT_TRUE(meets) << what << ": " << cube_text(d, cover_cube(r, i)) << " could drop input " << k;
        }
}

// Every point of the space in exactly one of f and r, seen through whole
// evaluation (up to 12 inputs) or through points picked around the cubes.
void expect_exact_everywhere(const cube_desc& d, const cover& f, const cover& r, const std::string& what) {
    std::vector<set_word> p(static_cast<std::size_t>(d.words));
    for (std::uint64_t m = 0; m < (std::uint64_t{1} << d.inputs); ++m) {
        point_cube(d, p.data(), m);
        const bool in_f = cubes_holding(f, p.data()) > 0;
        const bool in_r = cubes_holding(r, p.data()) > 0;
        ASSERT_NE(in_f, in_r) << what << ": point " << cube_text(d, p.data()) << (in_f ? " in both" : " in neither");
    }
}

bool holds_points(const cube_desc& d, const set_word* c) {
    for (int k = 0; k < d.inputs; ++k)
        if (cube_var(c, k) == 0) return false;
    return cube_output(d, c, 0);
}

// A point inside the cube c: each free input drawn at random.
void point_inside(const cube_desc& d, const set_word* c, std::mt19937_64& rng, set_word* p) {
    set_copy(p, c, d.words);
    const std::uint64_t bits = rng();
    for (int k = 0; k < d.inputs; ++k)
        if (cube_var(c, k) == 3) cube_set_var(p, k, (bits >> (k % 64)) & 1 ? 2 : 1);
}

void expect_exact_sampled(const cube_desc& d, const cover& f, const cover& r, std::uint64_t seed, const std::string& what) {
    std::mt19937_64 rng(seed);
    std::vector<set_word> p(static_cast<std::size_t>(d.words));
    const auto check = [&](const char* how) {
        const bool in_f = cubes_holding(f, p.data()) > 0;
        const bool in_r = cubes_holding(r, p.data()) > 0;
        ASSERT_NE(in_f, in_r) << what << " (" << how << "): point " << cube_text(d, p.data())
                              << (in_f ? " in both" : " in neither");
    };
    for (int i = 0; i < 2000; ++i) {
        point_cube(d, p.data(), rng(), rng());
        check("random point");
    }
    // Points inside each cube of either cover, and next to each cube of f
    // (one literal turned over), where a wrong complement shows first.
    for (const cover* c : {&f, &r}) {
        const int stride = std::max(1, c->count / 400); // a spread of the cubes of a large complement
        for (int i = 0; i < c->count; i += stride)
            for (int t = 0; t < 8 && holds_points(d, cover_cube(*c, i)); ++t) {
                point_inside(d, cover_cube(*c, i), rng, p.data());
                check(c == &f ? "inside f" : "inside r");
                if (c == &f) {
                    const int k = static_cast<int>(rng() % static_cast<std::uint64_t>(d.inputs));
                    cube_set_var(p.data(), k, 3 - cube_var(p.data(), k));
                    check("next to f");
                }
            }
    }
}

// A random cover: each input of a cube takes a literal with the given
// percentage; now and then a void cube, a cube with the output clear, or a
// copy of an earlier cube, which the complement must take as they are. A
// unate cover gives each input one polarity throughout.
cover_ptr random_cover(const cube_desc& d, int cubes, int percent, std::mt19937_64& rng, bool odd_cubes,
                       bool unate = false) {
    std::vector<int> polarity(static_cast<std::size_t>(d.inputs));
    for (int& p : polarity) p = rng() % 2 ? 2 : 1;
    cover_ptr c = cover_new(d, cubes);
    for (int i = 0; i < cubes; ++i) {
        set_word* cube = cover_add_empty(*c);
        const std::uint64_t kind = rng() % 16;
        if (odd_cubes && kind == 0 && i > 0) {
            set_copy(cube, cover_cube(*c, static_cast<int>(rng() % static_cast<std::uint64_t>(i))), d.words);
            continue;
        }
        cube_fill(d, cube);
        for (int k = 0; k < d.inputs; ++k)
            if (static_cast<int>(rng() % 100) < percent) {
                const int field = rng() % 2 ? 2 : 1;
                cube_set_var(cube, k, unate ? polarity[static_cast<std::size_t>(k)] : field);
            }
        if (odd_cubes && kind == 1 && d.inputs > 0) cube_set_var(cube, static_cast<int>(rng() % d.inputs), 0);
        if (odd_cubes && kind == 2) cube_set_output(d, cube, 0, false);
    }
    return c;
}

cover_ptr complement_twice(const cube_desc& d, const cover& f, const std::string& what) {
    cover_ptr r = cover_complement(d, f);
    cover_ptr again = cover_complement(d, f);
    EXPECT_TRUE(cover_equal(*r, *again)) << what << ": a second complement differs";
    return r;
}

TEST(Complement, CasesFromTheRules) {
    struct row {
        int inputs;
        std::vector<std::string> cover, complement;
    };
    const row rows[] = {
        // Nothing: the universe. The universe: nothing.
        {3, {}, {"--- 1"}},
        {3, {"--- 1"}, {}},
        {3, {"01- 1", "--- 1"}, {}},
        {0, {}, {" 1"}},
        {0, {" 1"}, {}},
        // One cube: one cube per literal, in input order, the literal turned.
        {3, {"01- 1"}, {"1-- 1", "-0- 1"}},
        {4, {"1--0 1"}, {"0--- 1", "---1 1"}},
        {1, {"0 1"}, {"1 1"}},
        // Void cubes and cubes with the output clear hold nothing.
        {3, {"0?1 1", "1-- 1"}, {"0-- 1"}},
        {3, {"--- 0"}, {"--- 1"}},
        {3, {"1-- 0", "0-- 1"}, {"1-- 1"}},
        // Shared literals first (1 and 0 in every cube); what stays holds a
        // universe cube, so nothing more.
        {3, {"1-0 1", "110 1"}, {"0-- 1", "--1 1"}},
        // x + x': nothing. x0 x1' + x0' x1: each half takes its literal.
        {2, {"1- 1", "0- 1"}, {}},
        {2, {"10 1", "01 1"}, {"11 1", "00 1"}},
        // Split on input 0 (the one binate input): both halves come back as
        // "-00", which goes back once with input 0 free.
        {3, {"11- 1", "01- 1", "--1 1"}, {"-00 1"}},
        // Halves "-0-" and "-00": the second meets no cube where input 0 is
        // 1 and keeps it free; the first meets "0-1" and takes the literal.
        {3, {"11- 1", "01- 1", "0-1 1"}, {"10- 1", "-00 1"}},
        {3, {"11- 1", "0-1 1"}, {"10- 1", "0-0 1"}},
    };
    for (const row& r : rows) {
        const cube_desc d = cube_desc_make(r.inputs, 1);
        cover_ptr f = cover_of(d, r.cover);
        cover_ptr c = cover_complement(d, *f);
        EXPECT_EQ(rows_of(d, *c), r.complement) << r.inputs << " inputs, " << r.cover.size() << " cubes";
    }
}

TEST(Complement, ExactOnEveryPointUpToTwelveInputs) {
    struct row {
        int inputs, cubes, percent, covers;
        bool unate = false;
    };
    const row rows[] = {
        {1, 2, 50, 40},   {2, 3, 60, 100},  {3, 4, 50, 100},  {4, 6, 50, 100}, {5, 8, 40, 100},
        {6, 10, 50, 100}, {7, 12, 50, 80},  {8, 16, 40, 60},  {8, 40, 70, 40}, {9, 20, 50, 40},
        {10, 24, 50, 30}, {10, 60, 80, 20}, {11, 30, 40, 20}, {12, 3, 20, 30}, {12, 30, 50, 15},
        {12, 80, 70, 10}, {12, 12, 25, 15}, {12, 200, 85, 5},
        {4, 5, 50, 60, true}, {8, 12, 40, 40, true}, {12, 20, 30, 15, true}, {12, 60, 20, 5, true},
    };
    std::uint64_t seed = 1;
    for (const row& r : rows) {
        const cube_desc d = cube_desc_make(r.inputs, 1);
        for (int i = 0; i < r.covers; ++i, ++seed) {
            std::mt19937_64 rng(seed);
            cover_ptr f = random_cover(d, r.cubes, r.percent, rng, true, r.unate);
            const std::string what = std::to_string(r.inputs) + " inputs, seed " + std::to_string(seed);
            cover_ptr c = complement_twice(d, *f, what);
            expect_well_formed(d, *c, what);
            expect_exact_everywhere(d, *f, *c, what);
            expect_prime(d, *f, *c, what);
        }
    }
}

TEST(Complement, ExactOnSampledPointsUpToSixtyFourInputs) {
    struct row {
        int inputs, cubes, percent, covers;
    };
    const row rows[] = {
        {20, 40, 30, 3}, {32, 16, 30, 3}, {33, 16, 30, 2}, {40, 10, 20, 3}, {48, 30, 50, 2},
        {63, 8, 10, 2},  {64, 6, 5, 3},   {64, 30, 40, 2}, {64, 40, 60, 2},
    };
    std::uint64_t seed = 1000;
    for (const row& r : rows) {
        const cube_desc d = cube_desc_make(r.inputs, 1);
        for (int i = 0; i < r.covers; ++i, ++seed) {
            std::mt19937_64 rng(seed);
            cover_ptr f = random_cover(d, r.cubes, r.percent, rng, true);
            const std::string what = std::to_string(r.inputs) + " inputs, seed " + std::to_string(seed);
            cover_ptr c = complement_twice(d, *f, what);
            expect_well_formed(d, *c, what);
            expect_exact_sampled(d, *f, *c, seed, what);
        }
    }
}

TEST(Complement, TwiceComplementedGivesTheSamePoints) {
    // The complement of the complement holds exactly the points of the
    // cover (sampled, 64 inputs).
    const cube_desc d = cube_desc_make(64, 1);
    std::mt19937_64 rng(77);
    cover_ptr f = random_cover(d, 6, 5, rng, false);
    cover_ptr r = cover_complement(d, *f);
    cover_ptr back = cover_complement(d, *r);
    expect_well_formed(d, *back, "back");
    expect_exact_sampled(d, *r, *back, 78, "complement of the complement");
}

TEST(Complement, MoreThanOneOutputPartIsTheKitsFailure) {
    fatal_capture fc;
    const cube_desc d = cube_desc_make(3, 2);
    cover_ptr f = cover_of(d, {"01- 11"});
    EXPECT_THROW(cover_complement(d, *f), main_unwind);
    EXPECT_EQ(fatal_capture::number(), 11400);
}

TEST(Complement, ACoverOfAnotherSetSizeIsFatal1601) {
    fatal_capture fc;
    const cube_desc d3 = cube_desc_make(3, 1), d4 = cube_desc_make(4, 1);
    cover_ptr f = cover_of(d4, {"01-1 1"});
    EXPECT_THROW(cover_complement(d3, *f), main_unwind);
    EXPECT_EQ(fatal_capture::number(), 1601);
}

TEST(Complement, AComplementTooLargeToHoldIsFatal11400AndFreesItsMemory) {
    // The complement of the sum of x(2i) x(2i+1) over 16 pairs has 2^16
    // cubes: past either limit it stops with the kit's failure.
    const cube_desc d = cube_desc_make(32, 1);
    std::vector<std::string> rows;
    for (int i = 0; i < 16; ++i) {
        std::string row(32, '-');
        row[2 * i] = row[2 * i + 1] = '1';
        rows.push_back(row + " 1");
    }
    struct row {
        std::size_t block_limit;
        int max_cubes;
    };
    const row limits[] = {{0, 5000}, {65530, 1 << 24}};
    for (const row& l : limits) {
        fatal_capture fc;
        kit_hooks h = kit_get_hooks();
        h.block_limit = l.block_limit;
        h.max_cubes = l.max_cubes;
        kit_set_hooks(h);
        const std::uint64_t before = kit_default_total();
        {
            cover_ptr f = cover_of(d, rows);
            EXPECT_THROW(cover_complement(d, *f), main_unwind);
            EXPECT_EQ(fatal_capture::number(), 11400);
            EXPECT_NE(fatal_capture::text().find("too large"), std::string::npos) << fatal_capture::text();
        }
        EXPECT_EQ(kit_default_total(), before);
    }
    // Within the limits the same cover is complemented whole.
    const cube_desc d2 = cube_desc_make(20, 1);
    std::vector<std::string> rows2;
    for (int i = 0; i < 10; ++i) {
        std::string row(20, '-');
        row[2 * i] = row[2 * i + 1] = '1';
        rows2.push_back(row + " 1");
    }
    cover_ptr f2 = cover_of(d2, rows2);
    cover_ptr c2 = cover_complement(d2, *f2);
    EXPECT_EQ(c2->count, 1024);
    expect_well_formed(d2, *c2, "pairs");
}

TEST(Complement, MemoryIsAllReturned) {
    const std::uint64_t before = kit_default_total();
    {
        const cube_desc d = cube_desc_make(40, 1);
        std::mt19937_64 rng(5);
        cover_ptr f = random_cover(d, 12, 15, rng, true);
        kit_default_reset_peak();
        cover_ptr c = cover_complement(d, *f);
        EXPECT_GT(kit_default_peak(), kit_default_total());
    }
    EXPECT_EQ(kit_default_total(), before);
}

} // namespace
