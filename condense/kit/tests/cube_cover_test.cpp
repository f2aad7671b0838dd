/*
 * Checks cube descriptions, the bit sets laid out by them, and the covers that hold rows of such
 * sets. Most tests turn row texts into cubes, run one operation and compare the result, often as
 * text again. The kit's hooks are shared by the whole process, so a test that swaps them must put
 * the defaults back, either by hand or through fatal_capture. Memory tests read a running total
 * before an inner scope and again after it, once the covers in it are gone.
 */
#include <gtest/gtest.h>

#include <bit>

#include "condense/kit/tests/kit_test_support.h"

namespace {

TEST(CubeDesc, SizesOfTheDescription) {
    struct row {
        int inputs, outputs, size, words, first_output;
    };
    // The size is two parts per input plus one per output, and the outputs start at twice the
    // inputs. Words are 64 bits, rounded up, with at least one even for an empty cube: 64 inputs
    // and 1 output make 129 parts, hence 3 words.
    const row rows[] = {
        {0, 0, 0, 1, 0},    {0, 1, 1, 1, 0},     {3, 1, 7, 1, 6},       {31, 1, 63, 1, 62},   {32, 0, 64, 1, 64},
        {32, 1, 65, 2, 64}, {64, 1, 129, 3, 128}, {10, 5, 25, 1, 20},    {100, 300, 500, 8, 200},
        {0, cube_max_size, cube_max_size, 1024, 0},
    };
    for (const row& r : rows) {
        const cube_desc d = cube_desc_make(r.inputs, r.outputs);
        EXPECT_EQ(d.inputs, r.inputs);
        EXPECT_EQ(d.outputs, r.outputs);
        EXPECT_EQ(d.size, r.size) << r.inputs << " " << r.outputs;
        EXPECT_EQ(d.words, r.words) << r.inputs << " " << r.outputs;
        EXPECT_EQ(d.first_output, r.first_output);
    }
}

TEST(CubeDesc, CountsOutOfRangeAreTheKitsFailure) {
    // The limit is on the sum of parts, not only on each count: 30000 inputs and 5536 outputs give
    // 60000 + 5536 = 65536, the same size as 32768 inputs alone.
    const std::pair<int, int> wrong[] = {{-1, 1}, {1, -1}, {32768, 0}, {0, cube_max_size + 1}, {30000, 5536}};
    for (const auto& [inputs, outputs] : wrong) {
        fatal_capture fc;
        EXPECT_THROW(cube_desc_make(inputs, outputs), main_unwind) << inputs << " " << outputs;
        EXPECT_EQ(fatal_capture::number(), 11400);
        EXPECT_FALSE(fatal_capture::text().empty());
    }
}

TEST(CubeSets, FieldsOfBinaryInputs) {
    const cube_desc d = cube_desc_make(64, 1);
    set_ptr s = set_new(d);
    // These inputs sit at word edges: input 31 takes bits 62 and 63, the last of the first word,
    // and input 32 takes bits 64 and 65, the first of the next.
    const int positions[] = {0, 1, 31, 32, 33, 63};
    for (int k : positions)
        for (int field = 0; field < 4; ++field) {
            // Refilling puts every other field back to 3, so a write that spills into a neighbour
            // shows up below.
            cube_fill(d, s.get());
            cube_set_var(s.get(), k, field);
            EXPECT_EQ(cube_var(s.get(), k), field);
            for (int other = 0; other < 64; ++other)
                if (other != k) {
                    EXPECT_EQ(cube_var(s.get(), other), 3) << k << " " << other;
                }
            EXPECT_TRUE(cube_output(d, s.get(), 0));
            // Field k is the parts 2k (value 0) and 2k+1 (value 1).
            EXPECT_EQ(set_member(s.get(), 2 * k), (field & 1) != 0);
            EXPECT_EQ(set_member(s.get(), 2 * k + 1), (field & 2) != 0);
        }
}

TEST(CubeSets, FillAndCountThroughTheBitCountHook) {
    // Static, so that the lambda can count without a capture.
    static int calls = 0;
    kit_hooks h = kit_default_hooks();
    h.bit_count = [](unsigned char b) {
        ++calls;
        return std::popcount(b);
    };
    kit_set_hooks(h);
    const int sizes[] = {0, 1, 2, 63, 64, 65, 129, 200};
    for (int size : sizes) {
        std::vector<set_word> s(static_cast<std::size_t>(set_words_of(size)), 0);
        set_fill(s.data(), size);
        calls = 0;
        EXPECT_EQ(set_count(s.data(), set_words_of(size)), size);
        // The hook runs once per byte of every word, used or not: size 65 takes 2 words and so 16
        // calls, and size 0 still takes 8.
        EXPECT_EQ(calls, 8 * set_words_of(size));
    }
    kit_set_hooks(kit_default_hooks());
}

TEST(CubeSets, EqualityAndContainment) {
    const cube_desc d = cube_desc_make(3, 1);
    struct row {
        const char* a;
        const char* b;
        bool equal, a_in_b;
    };
    // Containment is by parts, so a '?' field, having none, fits inside any field: "?0- 1" lies in
    // "1-- 1" although it holds no point. A clear output likewise lies inside a set one, but not
    // the reverse.
    const row rows[] = {
        {"01- 1", "01- 1", true, true},  {"011 1", "01- 1", false, true}, {"01- 1", "011 1", false, false},
        {"01- 1", "01- 0", false, false}, {"01- 0", "01- 1", false, true}, {"?0- 1", "1-- 1", false, true},
        {"?0- 1", "-0- 1", false, true},  {"--- 1", "--- 1", true, true},  {"0-- 1", "1-- 1", false, false},
    };
    for (const row& r : rows) {
        set_ptr a = set_new(d), b = set_new(d);
        cube_from_text(d, a.get(), r.a);
        cube_from_text(d, b.get(), r.b);
        EXPECT_EQ(set_equal(a.get(), b.get(), d.words), r.equal) << r.a << " " << r.b;
        EXPECT_EQ(set_implies(a.get(), b.get(), d.words), r.a_in_b) << r.a << " " << r.b;
    }
}

TEST(CubeSets, DefaultCubeText) {
    const cube_desc d = cube_desc_make(4, 3);
    set_ptr s = set_new(d);
    cube_from_text(d, s.get(), "?01- 101");
    EXPECT_EQ(cube_text(d, s.get()), "?01- 101");
    const cube_desc none = cube_desc_make(0, 1);
    set_ptr t = set_new(none);
    cube_fill(none, t.get());
    EXPECT_EQ(cube_text(none, t.get()), " 1");
}

TEST(Covers, AddCopyEqualFree) {
    const std::uint64_t before = kit_default_total();
    {
        const cube_desc d = cube_desc_make(3, 1);
        cover_ptr a = cover_of(d, {"01- 1", "1-0 1"});
        cover_ptr b = cover_copy(*a);
        EXPECT_TRUE(cover_equal(*a, *b));
        EXPECT_EQ(rows_of(d, *b), (std::vector<std::string>{"01- 1", "1-0 1"}));
        cover_ptr swapped = cover_of(d, {"1-0 1", "01- 1"});
        EXPECT_FALSE(cover_equal(*a, *swapped)); // a family keeps its order
        cover_ptr shorter = cover_of(d, {"01- 1"});
        EXPECT_FALSE(cover_equal(*a, *shorter));
        cover_append(*shorter, *swapped);
        EXPECT_EQ(rows_of(d, *shorter), (std::vector<std::string>{"01- 1", "1-0 1", "01- 1"}));
        // Source and target are the same cover here, so the append must stop at the 3 cubes
        // present at the start, even if the storage moves while it grows.
        cover_append(*shorter, *shorter);
        EXPECT_EQ(shorter->count, 6);
        // The later cubes must move up in order. Filling the gap with the last cube would put "01-
        // 1" first instead.
        cover_remove(*shorter, 0);
        EXPECT_EQ(rows_of(d, *shorter)[0], "1-0 1");
        EXPECT_GT(kit_default_total(), before);
    }
    EXPECT_EQ(kit_default_total(), before);
}

TEST(Covers, GrowthKeepsEveryCube) {
    const cube_desc d = cube_desc_make(64, 1);
    // Room for one cube only, so the adds below have to grow the storage many times while keeping
    // earlier cubes intact.
    cover_ptr c = cover_new(d, 1);
    for (int i = 0; i < 1000; ++i) {
        set_word* cube = cover_add_empty(*c);
        cube_fill(d, cube);
        cube_set_var(cube, i % 64, 1 + i % 2);
        // When both writes hit the same input, this later one wins. For i = 65 both name input 1:
        // the first stores 2, then this stores 1, which is why the check below skips the first
        // value in that case.
        cube_set_var(cube, (i / 64) % 64, 2 - i % 2);
    }
    ASSERT_EQ(c->count, 1000);
    for (int i = 0; i < 1000; ++i) {
        const set_word* cube = cover_cube(*c, i);
        EXPECT_EQ(cube_var(cube, (i / 64) % 64), 2 - i % 2);
        if (i % 64 != (i / 64) % 64) {
            EXPECT_EQ(cube_var(cube, i % 64), 1 + i % 2);
        }
    }
}

TEST(Covers, DifferentSetSizesAreFatal1601) {
    // 7 and 9 parts both fit in one word, so the mismatch must be found from the set size, not the
    // word count.
    const cube_desc d3 = cube_desc_make(3, 1), d4 = cube_desc_make(4, 1);
    fatal_capture fc;
    cover_ptr a = cover_of(d3, {"01- 1"});
    cover_ptr b = cover_of(d4, {"01-1 1"});
    EXPECT_THROW(cover_equal(*a, *b), main_unwind);
    EXPECT_EQ(fatal_capture::number(), 1601);
    // Cleared so that the next check cannot pass on the number left by the first failure.
    fatal_capture::number() = 0;
    EXPECT_THROW(cover_append(*a, *b), main_unwind);
    EXPECT_EQ(fatal_capture::number(), 1601);
    EXPECT_EQ(a->count, 1);
}

TEST(Covers, ContainsACube) {
    const cube_desc d = cube_desc_make(3, 1);
    cover_ptr c = cover_of(d, {"01- 1", "1-0 1"});
    struct row {
        const char* cube;
        bool inside;
    };
    // A cube counts as inside when a single cube of the cover contains it.
    const row rows[] = {{"010 1", true}, {"01- 1", true}, {"0-- 1", false}, {"110 1", true},
                        {"111 1", false}, {"?11 1", true}, {"100 0", true}};
    set_ptr s = set_new(d);
    for (const row& r : rows) {
        cube_from_text(d, s.get(), r.cube);
        EXPECT_EQ(cover_contains(*c, s.get()), r.inside) << r.cube;
    }
}

TEST(Covers, RemoveContainedCubes) {
    const cube_desc d = cube_desc_make(3, 1);
    struct row {
        std::vector<std::string> in, kept;
    };
    // Survivors keep their order, and one of several equal cubes stays rather than all of them
    // dropping each other.
    const row rows[] = {
        {{}, {}},
        {{"01- 1"}, {"01- 1"}},
        {{"010 1", "01- 1", "0-- 1"}, {"0-- 1"}},
        {{"0-- 1", "01- 1", "1-1 1"}, {"0-- 1", "1-1 1"}},
        {{"01- 1", "01- 1", "01- 1"}, {"01- 1"}},
        {{"11- 1", "1-0 1", "11- 1", "1-0 1"}, {"11- 1", "1-0 1"}},
        {{"?00 1", "000 1"}, {"000 1"}},
        {{"01- 0", "01- 1"}, {"01- 1"}},
    };
    for (const row& r : rows) {
        cover_ptr c = cover_of(d, r.in);
        const int dropped = cover_remove_contained(*c);
        EXPECT_EQ(rows_of(d, *c), r.kept);
        EXPECT_EQ(dropped, static_cast<int>(r.in.size() - r.kept.size()));
    }
}

TEST(Covers, TooLargeToHoldIsFatal11400) {
    const cube_desc d = cube_desc_make(64, 1); // three words, 24 bytes a cube
    struct row {
        std::size_t block_limit;
        int max_cubes, fits;
    };
    // With a block limit of 0 the cube count alone decides. Otherwise the bytes do: 48 / 24 = 2
    // cubes. The limit of five cubes needs growth that stops exactly at the limit, since plain
    // doubling from 1 would jump from 4 to 8.
    const row rows[] = {{0, 8, 8}, {48, 100, 2}, {24 * 5, 100, 5}, {0, 1, 1}};
    for (const row& r : rows) {
        fatal_capture fc;
        // Starts from the current hooks, not the defaults, to keep the recording fatal call-back
        // that fatal_capture has just installed.
        kit_hooks h = kit_get_hooks();
        h.block_limit = r.block_limit;
        h.max_cubes = r.max_cubes;
        kit_set_hooks(h);
        const std::uint64_t before = kit_default_total();
        {
            cover_ptr c = cover_new(d, 1);
            for (int i = 0; i < r.fits; ++i) cover_add_empty(*c);
            EXPECT_THROW(cover_add_empty(*c), main_unwind) << r.block_limit << " " << r.max_cubes;
            EXPECT_EQ(fatal_capture::number(), 11400);
            EXPECT_NE(fatal_capture::text().find("too large"), std::string::npos) << fatal_capture::text();
            // A refused add leaves the count as it was.
            EXPECT_EQ(c->count, r.fits);
        }
        EXPECT_EQ(kit_default_total(), before);
    }
}

TEST(Covers, EveryBlockGoesThroughTheAllocationHooks) {
    static long held = 0, blocks = 0;
    kit_hooks h = kit_default_hooks();
    h.alloc = [](std::size_t count, std::size_t size) {
        ++blocks;
        held += static_cast<long>(count * size);
        // Each block gets a leading size field, and the caller receives the address just after it.
        // The release hook steps back by one to learn how many bytes to subtract.
        auto* p = static_cast<std::size_t*>(std::calloc(1, count * size + sizeof(std::size_t)));
        *p = count * size;
        return static_cast<void*>(p + 1);
    };
    h.release = [](void* block) {
        auto* p = static_cast<std::size_t*>(block) - 1;
        held -= static_cast<long>(*p);
        std::free(p);
    };
    // These hooks must stay in place until every cover made under them is freed, because another
    // release function would be handed an address that is not the start of the allocation.
    kit_set_hooks(h);
    {
        const cube_desc d = cube_desc_make(5, 1);
        cover_ptr c = cover_of(d, {"01--- 1", "1-0-- 1", "----1 1"});
        cover_ptr e = cover_copy(*c);
        EXPECT_GE(blocks, 4);
        // 11 parts take one 8-byte word, so two covers of three cubes hold at least 48 bytes.
        EXPECT_GE(held, 2 * 3 * 8);
    }
    EXPECT_EQ(held, 0);
    kit_set_hooks(kit_default_hooks());
}

} // namespace
