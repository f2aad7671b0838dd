// The checking heap against an independent model of its rules, and every
// error code provoked by a crafted corruption.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "common/heap.h"
#include "platform/dosmem.h"

namespace {

// record_hook is given nothing but the error, so it collects the codes in a global, which SetUp
// empties.
std::vector<int> seen_codes;
void record_hook(const zmalloc_error& e) { seen_codes.push_back(e.code); }

// Starts each test on an empty heap with checks off, and puts back the memory budget, which
// SmallerSegmentWhenTheBudgetRunsShort lowers.
struct HeapTest : ::testing::Test {
    void SetUp() override {
        zmalloc_reset();
        zmalloc_set_checks(false);
        zmalloc_set_hook(record_hook);
        seen_codes.clear();
        saved_budget = os_dos_budget();
    }
    void TearDown() override {
        zmalloc_reset();
        zmalloc_set_checks(false);
        os_dos_set_budget(saved_budget);
    }
    std::uint32_t saved_budget = 0;
};

std::uint16_t rd16(const unsigned char* img, unsigned off) {
    return static_cast<std::uint16_t>(img[off] | (img[off + 1] << 8));
}
void wr16(unsigned char* img, unsigned off, std::uint16_t v) {
    img[off] = static_cast<unsigned char>(v);
    img[off + 1] = static_cast<unsigned char>(v >> 8);
}

zmalloc_where where(void* p) {
    zmalloc_where w;
    EXPECT_TRUE(zmalloc_locate(p, w));
    return w;
}

// ---- The model: per segment an address-ordered list of blocks. ----
struct model_block {
    unsigned offset, size;
    bool used;
};
struct model_segment {
    unsigned last; // last offset
    std::vector<model_block> blocks;
};
// Works out with simple lists where the heap should place a block, so that
// MatchesTheModelOverARandomSequence can compare offsets. It holds no data and calls no heap code.
struct heap_model {
    std::vector<model_segment> segs; // chain order

    // Returns (segment index, offset) of the block handed out.
    std::pair<int, unsigned> alloc(unsigned n) {
        // Four bytes of overhead, then rounded up to even: 1 becomes 5 and then 6, 7 becomes 11
        // and then 12.
        unsigned need = n + 4;
        if (need & 1) ++need;
        int bs = -1;
        std::size_t bi = 0;
        for (std::size_t s = 0; s < segs.size(); ++s) {
            for (std::size_t i = 0; i < segs[s].blocks.size(); ++i) {
                const model_block& b = segs[s].blocks[i];
                if (b.used || b.size < need) continue;
                // An exact fit ends the search at once, while larger blocks go on to be compared.
                if (b.size == need) return take(static_cast<int>(s), i, need);
                // With <= the later of two equally large blocks wins, as
                // BestFitTakesTheLaterOfEqualBlocks expects.
                if (bs < 0 || b.size <= segs[bs].blocks[bi].size) {
                    bs = static_cast<int>(s);
                    bi = i;
                }
            }
        }
        if (bs < 0) {
            // A new segment is one free block of 0xFFF8 (65528) bytes behind an 8-byte header. The
            // second call finds it, provided n is at most 65524, since 65524 + 4 is 65528; a
            // larger n would recurse without end.
            segs.push_back({0xFFFF, {{8, 0xFFF8, false}}});
            return alloc(n);
        }
        return take(bs, bi, need);
    }
    std::pair<int, unsigned> take(int s, std::size_t i, unsigned need) {
        model_block& b = segs[s].blocks[i];
        if (b.size - need >= 10) {
            model_block rest{b.offset + need, b.size - need, false};
            b.size = need;
            segs[s].blocks.insert(segs[s].blocks.begin() + static_cast<long>(i) + 1, rest);
        }
        // The block is indexed anew, because the insert above can move the vector's storage and
        // leave b dangling.
        segs[s].blocks[i].used = true;
        return {s, segs[s].blocks[i].offset};
    }
    void free(int s, unsigned offset) {
        auto& bl = segs[s].blocks;
        auto it = std::find_if(bl.begin(), bl.end(), [&](const model_block& b) { return b.offset == offset; });
        it->used = false;
        // merge with neighbours
        for (std::size_t i = 0; i + 1 < bl.size();) {
            if (!bl[i].used && !bl[i + 1].used) {
                // The index stays where it is after a merge, so three free blocks in a row become
                // one.
                bl[i].size += bl[i + 1].size;
                bl.erase(bl.begin() + static_cast<long>(i) + 1);
            } else {
                ++i;
            }
        }
        // A segment that is one free block goes back, which moves the indexes of later segments
        // down by one. The random test therefore counts the index afresh for each free.
        if (bl.size() == 1 && !bl[0].used) segs.erase(segs.begin() + s);
    }
};

TEST_F(HeapTest, BlockSizesFollowTheSixteenBitRules) {
    void* one = zmalloc(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(zm_size(one), 6u);
    void* odd = zmalloc(7);
    EXPECT_EQ(zm_size(odd), 12u);
    // The blocks lie at offsets 8 and 14 of the segment, 6 apart, yet both pointers are multiples
    // of 8, so a pointer is not simply image address plus offset.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(one) % 8, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(odd) % 8, 0u);
    zmalloc_free(one);
    zmalloc_free(odd);

    // The largest request: 65524 + 4 is 0xFFF8, the whole segment behind its 8-byte header.
    void* whole = zmalloc(65524);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(zm_size(whole), 0xFFF8u);
    EXPECT_EQ(where(whole).offset, 8u);
    EXPECT_TRUE(seen_codes.empty());
}

TEST_F(HeapTest, RequestLimits) {
    EXPECT_EQ(zmalloc(0), nullptr);
    EXPECT_EQ(zmalloc(65525), nullptr);
    // 300 * 300 is 90000, beyond 65535.
    EXPECT_EQ(zmalloc_calloc(300, 300), nullptr);
    EXPECT_EQ(seen_codes, (std::vector<int>{0x92, 0x81, 0x8B}));
}

TEST_F(HeapTest, FreeingTheOnlyBlockGivesTheSegmentBack) {
    void* a = zmalloc(65524); // fills segment 1
    void* b = zmalloc(100);   // segment 2
    void* c = zmalloc(65524); // segment 3
    const std::uint16_t s1 = where(a).segment, s2 = where(b).segment, s3 = where(c).segment;
    const std::uint32_t before = os_dos_available();
    zmalloc_free(b);
    // The budget counts paragraphs of 16 bytes; 4096 of them are the 64K segment.
    EXPECT_EQ(os_dos_available(), before + 4096);
    // The chain skips the returned segment and the predecessor's check word still holds.
    unsigned char* img1 = zmalloc_segment_image(s1);
    EXPECT_EQ(rd16(img1, 0), s3);
    // The check word at offset 4 joins the segment, the next segment and the last offset by
    // exclusive or with 0xFACE, so a changed link needs a new check word.
    EXPECT_EQ(rd16(img1, 4), static_cast<std::uint16_t>(s1 ^ s3 ^ 0xFFFF ^ 0xFACE));
    EXPECT_NE(s2, 0);
    EXPECT_TRUE(zmalloc_check());
    EXPECT_TRUE(seen_codes.empty());
}

TEST_F(HeapTest, AdjacentFreesMergeIntoOneBlock) {
    // Each of the four requests takes 24 bytes, so the blocks lie at 8, 32, 56 and 80. Freeing the
    // middle one last makes it merge on both sides: 3 * 24 is 72.
    void* first = zmalloc(20);
    void* second = zmalloc(20);
    void* third = zmalloc(20);
    void* guard = zmalloc(20);
    const zmalloc_where w = where(first);
    zmalloc_free(first);
    zmalloc_free(third);
    zmalloc_free(second);
    // One free block of three, then the guard, then the rest.
    EXPECT_EQ(rd16(w.image, 6), 8u);
    EXPECT_EQ(rd16(w.image, 8), 72u);
    // A free block keeps the offset of the next free one 4 bytes from its start; here that is 80 +
    // 24 = 104, behind the guard.
    EXPECT_EQ(rd16(w.image, 8 + 4), where(guard).offset + 24u);
    EXPECT_TRUE(zmalloc_check());
}

TEST_F(HeapTest, BestFitTakesTheLaterOfEqualBlocks) {
    std::vector<void*> p;
    for (int i = 0; i < 5; ++i) p.push_back(zmalloc(40));
    // Both freed blocks are 44 bytes and have a used block on either side, so they stay apart and
    // equal in size.
    zmalloc_free(p[1]);
    zmalloc_free(p[3]);
    void* again = zmalloc(20);
    EXPECT_EQ(again, p[3]);
}

TEST_F(HeapTest, SplitNeedsTenBytesOfRest) {
    void* a = zmalloc(20); // 24
    void* b = zmalloc(20);
    zmalloc_free(a);
    void* c = zmalloc(16); // needs 20: 4 left, whole block handed out
    EXPECT_EQ(zm_size(c), 24u);
    zmalloc_free(c);
    void* d = zmalloc(10); // needs 14: rest 10 becomes a free block
    EXPECT_EQ(zm_size(d), 14u);
    const zmalloc_where w = where(d);
    // The block of 14 starts at 8, so the free list now begins at 22, where 24 - 14 leaves 10
    // bytes.
    EXPECT_EQ(rd16(w.image, 6), 8u + 14u);
    EXPECT_EQ(rd16(w.image, 8 + 14), 10u);
    (void)b;
    EXPECT_TRUE(zmalloc_check());
}

TEST_F(HeapTest, ReallocKeepsTheDataWhenPlacedOverItself) {
    void* guard = zmalloc(10); // keeps the segment on the chain
    auto* p = static_cast<unsigned char*>(zmalloc(100));
    for (int i = 0; i < 100; ++i) p[i] = static_cast<unsigned char>(i);
    auto* q = static_cast<unsigned char*>(zmalloc_realloc(p, 200));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q, p); // the old block and the free rest behind it make room in place
    for (int i = 0; i < 100; ++i) ASSERT_EQ(q[i], i);
    auto* r = static_cast<unsigned char*>(zmalloc_realloc(q, 10));
    EXPECT_EQ(r, q); // the block is placed over the old one again
    for (int i = 0; i < 10; ++i) ASSERT_EQ(r[i], i);
    EXPECT_EQ(zmalloc_realloc(r, 0), nullptr);
    zmalloc_free(guard);
    // The chain is empty only if the call with size 0 above freed the block too.
    EXPECT_EQ(zmalloc_chain_head(), 0);
}

TEST_F(HeapTest, SmallerSegmentWhenTheBudgetRunsShort) {
    os_dos_set_budget(os_dos_budget() - os_dos_available() + 4096 + 100); // one full segment and 100 paragraphs
    void* a = zmalloc(65524);
    ASSERT_NE(a, nullptr);
    void* b = zmalloc(1000);
    ASSERT_NE(b, nullptr);
    // The second segment gets the 100 paragraphs left: 1600 bytes, so its last offset is 1599.
    EXPECT_EQ(rd16(zmalloc_segment_image(where(b).segment), 2), 100 * 16 - 1);
    EXPECT_EQ(zmalloc(1600), nullptr); // does not fit what DOS has left: quiet failure
    EXPECT_TRUE(seen_codes.empty());
}

TEST_F(HeapTest, MatchesTheModelOverARandomSequence) {
    // The fixed seed gives the same sequence on each run, so a failing step can be reached again.
    std::mt19937 rng(12345);
    heap_model model;
    struct live {
        void* p;
        unsigned n;
        unsigned char tag;
    };
    std::vector<live> alive;
    std::map<std::uint16_t, int> seg_index; // heap handle -> model index, rebuilt each step
    for (int step = 0; step < 4000; ++step) {
        const int action = static_cast<int>(rng() % 10);
        if (action < 5 || alive.empty()) {
            const unsigned n = rng() % 4 == 0 ? 1 + rng() % 9000 : 1 + rng() % 120;
            void* p = zmalloc(n);
            ASSERT_NE(p, nullptr);
            const auto [ms, off] = model.alloc(n);
            ASSERT_EQ(where(p).offset, off) << "step " << step;
            const unsigned char tag = static_cast<unsigned char>(rng());
            // The block is filled with its tag; if another block overlapped it, the compare before
            // the free would find foreign bytes.
            std::memset(p, tag, n);
            alive.push_back({p, n, tag});
            (void)ms;
        } else {
            const std::size_t k = rng() % alive.size();
            live l = alive[k];
            for (unsigned i = 0; i < l.n; ++i) ASSERT_EQ(static_cast<unsigned char*>(l.p)[i], l.tag);
            // The model's segment of this pointer: segments in chain order.
            const zmalloc_where w = where(l.p);
            int index = 0;
            std::uint16_t g = zmalloc_chain_head();
            // The place on the chain is the model's index. It has to be counted before
            // zmalloc_free, which may take the segment off the chain.
            while (g != w.segment) {
                g = rd16(zmalloc_segment_image(g), 0);
                ++index;
            }
            ASSERT_EQ(zmalloc_free(l.p), 0);
            model.free(index, w.offset);
            alive.erase(alive.begin() + static_cast<long>(k));
        }
        if (step % 97 == 0) {
            ASSERT_TRUE(zmalloc_check());
        }
    }
    ASSERT_TRUE(seen_codes.empty());
}

// ---- Crafted corruptions ----

TEST_F(HeapTest, CorruptionsAreReportedWithTheirCodes) {
    struct corruption {
        const char* what;
        int code;
        void (*run)();
    };
    const corruption cases[] = {
        {"back link overwritten, checked free", 0x87,
         [] {
             zmalloc_set_checks(true);
             zmalloc(10);
             void* p = zmalloc(10);
             const zmalloc_where w = where(p);
             wr16(w.image, w.offset + 2, 0x1234);
             zmalloc_free(p);
         }},
        {"check word", 0x8A,
         [] {
             zmalloc_set_checks(true);
             void* p = zmalloc(10);
             unsigned char* img = where(p).image;
             wr16(img, 4, static_cast<std::uint16_t>(rd16(img, 4) ^ 1));
             zmalloc(10);
         }},
        {"free list out of order", 0x82,
         [] {
             void* a = zmalloc(10);
             void* b = zmalloc(10);
             void* c = zmalloc(10);
             // This block stops c from merging with the free rest, and b keeps a and c apart, so
             // the free list has a and c as separate entries.
             zmalloc(10);
             zmalloc_free(a);
             zmalloc_free(c);
             const zmalloc_where wa = where(a);
             // the first free entry now points back to itself
             wr16(wa.image, wa.offset + 4, wa.offset);
             (void)b;
             zmalloc(500);
         }},
        {"block in use on the free list at allocation", 0x83,
         [] {
             void* a = zmalloc(10);
             zmalloc(10);
             zmalloc_free(a);
             const zmalloc_where w = where(a);
             // Block sizes are even, so the lowest bit of the size word can mark a block in use.
             wr16(w.image, w.offset, static_cast<std::uint16_t>(rd16(w.image, w.offset) | 1));
             zmalloc(500);
         }},
        {"split rest past the segment end", 0x85,
         [] {
             void* a = zmalloc(10);
             const zmalloc_where w = where(a);
             const unsigned rest = w.offset + 14;
             // The rest starts at 22 with 65528 - 14 = 65514 bytes. Twenty more make 65534, which
             // would end at 65556, past the 65536 bytes of the segment.
             wr16(w.image, rest, static_cast<std::uint16_t>(rd16(w.image, rest) + 20));
             zmalloc(100);
         }},
        {"null pointer freed", 0x86, [] { zmalloc_free(nullptr); }},
        {"pointer freed twice", 0x86,
         [] {
             void* p = zmalloc(10);
             // Keeps the segment from being given back, so the second free meets a block marked as
             // free.
             zmalloc(10);
             zmalloc_free(p);
             zmalloc_free(p);
         }},
        {"next block runs past the end", 0x88,
         [] {
             void* a = zmalloc(10);
             void* b = zmalloc(10);
             const zmalloc_where w = where(b);
             // The low bit keeps b marked as used; a size of 0xFFF0 from offset 22 ends at 65542,
             // beyond the segment. Freeing a looks at b as its neighbour.
             wr16(w.image, w.offset, 0xFFF1);
             zmalloc_free(a);
         }},
        {"size of a freed block", 0x89,
         [] {
             void* a = zmalloc(10);
             zmalloc(10);
             zmalloc_free(a);
             zm_size(a);
         }},
        {"free list disagrees with the blocks", 0x8D,
         [] {
             zmalloc_set_checks(true);
             void* a = zmalloc(10);
             zmalloc(10);
             const zmalloc_where w = where(a);
             wr16(w.image, 6, w.offset); // in-use block named as the first free one
             zmalloc(10);
         }},
        {"back link out of range on free", 0x8E,
         [] {
             zmalloc(10);
             void* b = zmalloc(10);
             const zmalloc_where w = where(b);
             // This points 2 bytes behind the block's own start, where no earlier block can be.
             wr16(w.image, w.offset + 2, static_cast<std::uint16_t>(w.offset + 2));
             zmalloc_free(b);
         }},
        {"first block larger than its segment", 0x90,
         [] {
             void* a = zmalloc(10);
             void* b = zmalloc(10);
             zmalloc_free(a);
             wr16(where(b).image, 8, 0xFFF0); // the free first block claims nearly all
             zmalloc_free(b);
         }},
        {"free list continues past the last block", 0x93,
         [] {
             zmalloc_set_checks(true);
             // The block takes 65508 bytes, which leaves a free one of 20 at offset 65516; its
             // link word is 4 bytes further on.
             void* a = zmalloc(65524 - 20);
             const zmalloc_where w = where(a);
             // the segment's tail free block links to a bogus entry
             wr16(w.image, w.offset + (65524 - 20 + 4) + 4, 0xFFF0);
             zmalloc(10);
         }},
        {"request of zero bytes", 0x92, [] { zmalloc(0); }},
        {"calloc product beyond 16 bits", 0x8B, [] { zmalloc_calloc(256, 256); }},
        {"request beyond the limit", 0x81, [] { zmalloc(65530); }},
    };
    for (const corruption& c : cases) {
        zmalloc_reset();
        zmalloc_set_checks(false);
        zmalloc_set_hook(record_hook);
        seen_codes.clear();
        c.run();
        ASSERT_FALSE(seen_codes.empty()) << c.what;
        // The first code is the one compared, as further ones may follow from the same damage. The
        // reset at the top of the loop clears the damaged heap for the next case.
        EXPECT_EQ(seen_codes.front(), c.code) << c.what;
    }
    zmalloc_set_checks(false);
    zmalloc_reset();
}

} // namespace
