/*
 * Hands out and takes back memory from a singly linked chain of segments, each a header image plus
 * a separate data area. Blocks follow one another from offset 8 of the image, and a segment's free
 * blocks form a list in rising address order, which allocate searches for the best fit and release
 * keeps merged. The allocating and freeing calls count themselves, run the consistency checks when
 * these are on, then go to allocate or release. Errors pass through heap_error to the installed
 * hook; if the hook returns, the operation fails. All of it works on one shared state, without
 * locking.
 */
#include "common/heap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/profile.h"
#include "platform/console.h"
#include "platform/dosmem.h"

namespace {

// Header fields of a segment: the next segment's handle (0 ends the chain), the offset of its last
// byte, the check word, and the offset of its first free block (0 for none).
constexpr std::uint16_t seg_next = 0, seg_last = 2, seg_check = 4, seg_free = 6;
constexpr std::uint16_t first_block = 8;
constexpr std::uint32_t full_segment = 4096; // paragraphs
constexpr std::uint16_t check_salt = 0xFACE;
constexpr std::size_t max_request = zmalloc_max_request;
// A free block is split only when at least this many bytes remain; a smaller rest stays with the
// block. With 24 bytes needed, a block of 34 becomes 24 and 10, while a block of 32 is handed out
// whole.
constexpr unsigned split_threshold = 10;
constexpr std::size_t data_scale = 4; // data of the block at offset o lives at 4 * o

// Must match the aligned operator new[] in new_segment; a plain delete[] on that storage would be
// undefined.
struct aligned_free {
    void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t{16}); }
};

struct heap_state_t {
    // Handle of the first segment; 0 means an empty chain, since os_dos_alloc gives 0 only for a
    // failure.
    std::uint16_t head = 0;
    bool checks = false;
    // Sixteen bits wide, so they wrap to 0 after 65535 calls; they serve the error report only.
    std::uint16_t alloc_calls = 0, free_calls = 0, all_calls = 0;
    zmalloc_hook hook = zmalloc_report_hook;
    zmalloc_error last;
    // Data areas by segment handle.
    std::vector<std::unique_ptr<unsigned char, aligned_free>> data;
};

heap_state_t& st() {
    static heap_state_t s;
    return s;
}

unsigned char* image(std::uint16_t seg) { return os_dos_memory(seg); }
std::uint32_t image_bytes(std::uint16_t seg) { return os_dos_size(seg) * os_paragraph_bytes; }

// 16-bit fields of a segment's header image; reads past the image give 0
// so that a corrupted offset ends in a reported error, never a stray read.
std::uint16_t rd(std::uint16_t seg, std::uint32_t off) {
    unsigned char* img = image(seg);
    // Offsets are 32 bits wide so that a sum such as FFFFh + 4 stays past the image instead of
    // wrapping round into the header.
    if (!img || off + 2 > image_bytes(seg)) return 0;
    return static_cast<std::uint16_t>(img[off] | (img[off + 1] << 8));
}
// Stores the low byte first, as rd expects it; a write past the image is dropped without an error.
void wr(std::uint16_t seg, std::uint32_t off, std::uint16_t v) {
    unsigned char* img = image(seg);
    if (!img || off + 2 > image_bytes(seg)) return;
    img[off] = static_cast<unsigned char>(v & 0xFF);
    img[off + 1] = static_cast<unsigned char>(v >> 8);
}

std::uint16_t last_of(std::uint16_t seg) { return rd(seg, seg_last); }
// Block sizes are even and include the 4-byte header, which leaves bit 0 of the size word for the
// in-use mark: 0019h is a block of 24 bytes in use.
std::uint16_t size_of(std::uint16_t seg, std::uint32_t blk) { return static_cast<std::uint16_t>(rd(seg, blk) & ~1u); }
bool in_use(std::uint16_t seg, std::uint32_t blk) { return rd(seg, blk) & 1u; }
// The check word covers the handle, the next link and the last offset, but not the free list. Call
// this after any change to the first two fields, or the next full_check reports 8Ah.
void set_check(std::uint16_t seg) {
    wr(seg, seg_check, static_cast<std::uint16_t>(seg ^ rd(seg, seg_next) ^ rd(seg, seg_last) ^ check_salt));
}

unsigned char* data_of(std::uint16_t seg, std::uint32_t blk) {
    heap_state_t& s = st();
    if (seg >= s.data.size() || !s.data[seg]) return nullptr;
    return s.data[seg].get() + data_scale * blk;
}

// Records the error and calls the hook; the operation then fails.
void heap_error(int code, std::uint16_t seg = 0, std::uint16_t a = 0, std::uint16_t b = 0, std::uint16_t c = 0,
                std::uint16_t d = 0) {
    heap_state_t& s = st();
    s.last.code = code;
    s.last.context[0] = a; // BX
    s.last.context[1] = b; // CX
    s.last.context[2] = seg; // DX: the segment concerned
    s.last.context[3] = c; // SI
    s.last.context[4] = d; // DI
    // Both built-in hooks end the process. A hook that returns brings control back here, so each
    // caller must still leave with its failure value.
    s.hook(s.last);
}

// The segment whose data area holds a pointer, and the pointer's 16-bit
// data offset (block offset + 4); false when it is on no segment.
bool find_pointer(const void* p, std::uint16_t& seg, std::uint32_t& data_off, bool& aligned) {
    heap_state_t& s = st();
    const auto* cp = static_cast<const unsigned char*>(p);
    for (std::uint16_t g = s.head; g != 0; g = rd(g, seg_next)) {
        if (g >= s.data.size() || !s.data[g]) return false;
        const unsigned char* base = s.data[g].get();
        const std::size_t span = data_scale * image_bytes(g);
        if (cp >= base && cp < base + span) {
            const std::size_t delta = static_cast<std::size_t>(cp - base);
            aligned = delta % data_scale == 0;
            seg = g;
            // The first block, at offset 8, has its data at byte 32, which gives 32 / 4 + 4 = 12.
            // This is why 12 is the lowest offset the callers accept.
            data_off = static_cast<std::uint32_t>(delta / data_scale + 4);
            return true;
        }
    }
    return false;
}

// Basic validity of a pointer to be freed (the 16-bit rule: even, at least
// 12, at most the last offset - 5, its block in use).
bool pointer_ok(const void* p, std::uint16_t& seg, std::uint16_t& blk) {
    std::uint32_t d = 0;
    bool aligned = false;
    // The tests run in this order because seg and d mean something only after find_pointer
    // succeeds, and d - 4 would wrap for a d below 4.
    if (!p || !find_pointer(p, seg, d, aligned) || !aligned || (d & 1) || d < 12 || d + 5 > last_of(seg) ||
        !in_use(seg, d - 4)) {
        heap_error(0x86, seg, static_cast<std::uint16_t>(d));
        return false;
    }
    blk = static_cast<std::uint16_t>(d - 4);
    return true;
}

// Walks every block of every segment by its size and compares the walk with the back links and the
// free list. It stops at the first fault, and only reads the heap.
bool full_check() {
    heap_state_t& s = st();
    for (std::uint16_t g = s.head; g != 0; g = rd(g, seg_next)) {
        const std::uint16_t last = last_of(g);
        if (rd(g, seg_check) != static_cast<std::uint16_t>(g ^ rd(g, seg_next) ^ last ^ check_salt)) {
            heap_error(0x8A, g);
            return false;
        }
        // prev is the back link the next block must hold, 0 for the first one; free_entry is the
        // next free block the list promises.
        std::uint32_t prev = 0;
        std::uint32_t free_entry = rd(g, seg_free);
        std::uint32_t blk = first_block;
        while (blk <= last) {
            const std::uint16_t size = size_of(g, blk);
            if (rd(g, blk + 2) != prev) {
                heap_error(0x87, g, static_cast<std::uint16_t>(blk), static_cast<std::uint16_t>(prev));
                return false;
            }
            // A block smaller than its own header cannot be walked past.
            if (size < 6 || blk + size - 1 > last) {
                heap_error(0x88, g, static_cast<std::uint16_t>(blk), size);
                return false;
            }
            const bool free_block = !in_use(g, blk);
            // Catches both a free block that the list doesn't name next and a block in use that it
            // does. As the walk goes upwards, this also proves that the list is in address order.
            if (free_block != (free_entry == blk)) {
                heap_error(0x8D, g, static_cast<std::uint16_t>(blk), static_cast<std::uint16_t>(free_entry));
                return false;
            }
            if (free_block) free_entry = rd(g, blk + 4);
            prev = blk;
            blk += size;
        }
        // An entry left over here points at no block the walk has met, or lies behind the walk.
        if (free_entry != 0) {
            heap_error(0x93, g, static_cast<std::uint16_t>(free_entry));
            return false;
        }
    }
    return true;
}

// A stricter test than pointer_ok: it proves that a block in use starts exactly at the pointer, by
// walking up to it from the nearest free block below, or from the first block if there is none.
bool pointer_check(const void* p) {
    std::uint16_t seg = 0, blk = 0;
    std::uint32_t d = 0;
    bool aligned = false;
    if (!p || !find_pointer(p, seg, d, aligned) || !aligned || (d & 1) || d < 12) {
        heap_error(0x86, seg, static_cast<std::uint16_t>(d));
        return false;
    }
    blk = static_cast<std::uint16_t>(d - 4);
    const std::uint16_t last = last_of(seg);
    std::uint32_t before = 0; // last free block before the pointer's block
    for (std::uint32_t f = rd(seg, seg_free); f != 0 && f < blk; f = rd(seg, f + 4)) {
        // Entries must rise, which also keeps a list that loops back from running for ever.
        if (f <= before) {
            heap_error(0x82, seg, static_cast<std::uint16_t>(f), static_cast<std::uint16_t>(before));
            return false;
        }
        if (in_use(seg, f)) {
            heap_error(0x8C, seg, static_cast<std::uint16_t>(f));
            return false;
        }
        before = f;
    }
    std::uint32_t walk = before ? before + size_of(seg, before) : first_block;
    // A free block of size 0 puts the walk past the segment's end, so the fault is reported below
    // as 86h and not by the loop as 85h.
    if (before && size_of(seg, before) == 0) walk = last + 1u;
    while (walk < blk) {
        const std::uint16_t size = size_of(seg, walk);
        if (size < 6 || walk + size - 1 > last) {
            heap_error(0x85, seg, static_cast<std::uint16_t>(walk), size);
            return false;
        }
        // No free block may turn up here, because the list named an earlier one as the last before
        // the pointer.
        if (!in_use(seg, walk)) {
            heap_error(0x89, seg, static_cast<std::uint16_t>(walk));
            return false;
        }
        walk += size;
    }
    // If the walk steps over blk, the pointer lies inside another block.
    if (walk != blk || !in_use(seg, blk) || blk + size_of(seg, blk) - 1 > last) {
        heap_error(0x86, seg, static_cast<std::uint16_t>(blk));
        return false;
    }
    return true;
}

// A new segment at the end of the chain, holding one free block; 0 when
// DOS has no room (quietly) or refused (error 84h).
std::uint16_t new_segment(std::uint32_t need) {
    heap_state_t& s = st();
    std::uint32_t largest = 0;
    std::uint16_t seg = os_dos_alloc(full_segment, &largest);
    if (seg == 0) {
        // The segment header counts too: a need of 24 takes 8 + 24 = 32 bytes, so two paragraphs
        // are just enough.
        if (static_cast<std::uint64_t>(largest) * os_paragraph_bytes < first_block + need) return 0;
        seg = os_dos_alloc(largest, nullptr);
        if (seg == 0) {
            heap_error(0x84);
            return 0;
        }
    }
    const std::uint32_t bytes = image_bytes(seg);
    // The table is indexed by handle, so it grows to the highest handle seen and holds empty
    // entries between.
    if (seg >= s.data.size()) s.data.resize(seg + 1u);
    // Four bytes of data area for each image byte: a full segment of 65536 bytes gets 262144.
    s.data[seg].reset(static_cast<unsigned char*>(::operator new[](data_scale * bytes, std::align_val_t{16})));
    std::memset(image(seg), 0, bytes);
    wr(seg, seg_next, 0);
    wr(seg, seg_last, static_cast<std::uint16_t>(bytes - 1));
    wr(seg, seg_free, first_block);
    // Comes after the next link and last offset are written, as both go into the check word.
    set_check(seg);
    // One free block spans the rest: 65536 - 8 = FFF8h in a full segment, exactly the largest
    // request of FFF4h plus its header.
    wr(seg, first_block, static_cast<std::uint16_t>(bytes - first_block));
    wr(seg, first_block + 2, 0);
    wr(seg, first_block + 4, 0);
    if (s.head == 0) {
        s.head = seg;
    } else {
        std::uint16_t g = s.head;
        while (rd(g, seg_next) != 0) g = rd(g, seg_next);
        wr(g, seg_next, seg);
        // The old tail's next link has changed, so its check word must follow.
        set_check(g);
    }
    return seg;
}

void* allocate(std::size_t n, bool zero) {
    heap_state_t& s = st();
    if (n == 0) {
        heap_error(0x92);
        return nullptr;
    }
    if (n > max_request) {
        heap_error(0x81);
        return nullptr;
    }
    // Adds the block header and rounds up to even: 5 bytes need 10. The least need is 6, just
    // enough for the free-list link at offset 4 once the block is freed.
    std::uint32_t need = static_cast<std::uint32_t>(n) + 4;
    if (need & 1) ++need;

    // Runs a second time only after new_segment has added a free block large enough for the need,
    // so the search then succeeds.
    for (;;) {
        std::uint16_t best_seg = 0;
        std::uint32_t best = 0, best_prev = 0, best_size = 0;
        bool exact = false;
        for (std::uint16_t g = s.head; g != 0 && !exact; g = rd(g, seg_next)) {
            std::uint32_t prev = 0;
            for (std::uint32_t f = rd(g, seg_free); f != 0; f = rd(g, f + 4)) {
                // The list must rise and stay inside the segment; a link that points back would
                // otherwise loop for ever.
                if (f <= prev || f < first_block || f > last_of(g)) {
                    heap_error(0x82, g, static_cast<std::uint16_t>(f), static_cast<std::uint16_t>(prev));
                    return nullptr;
                }
                if (in_use(g, f)) {
                    heap_error(0x83, g, static_cast<std::uint16_t>(f));
                    return nullptr;
                }
                const std::uint32_t size = size_of(g, f);
                // The smallest block that fits wins, and of equal ones the last found, whereas an
                // exact fit ends the search at once.
                if (size == need || (size > need && (best_seg == 0 || size <= best_size))) {
                    best_seg = g;
                    best = f;
                    best_prev = prev;
                    best_size = size;
                    if (size == need) {
                        exact = true;
                        break;
                    }
                }
                prev = f;
            }
        }
        if (best_seg == 0) {
            if (new_segment(need) == 0) return nullptr;
            continue;
        }

        const std::uint16_t g = best_seg;
        const std::uint16_t last = last_of(g);
        const std::uint16_t after_list = rd(g, best + 4);
        std::uint16_t replacement = after_list;
        // Splitting a block of 100 at offset 8 for a need of 24 leaves a free block of 76 at 32,
        // which takes over the old list link and has 8 as its back link.
        if (best_size - need >= split_threshold) {
            const std::uint32_t rest = best + need;
            const std::uint32_t rest_size = best_size - need;
            const std::uint32_t rest_end = rest + rest_size - 1;
            // The rest must end at the segment's last byte or leave at least 10 bytes behind it;
            // anything else means a damaged size. Nothing has been written yet at this point.
            if (rest_end > last || (last - rest_end >= 1 && last - rest_end <= 9)) {
                heap_error(0x85, g, static_cast<std::uint16_t>(rest), static_cast<std::uint16_t>(rest_size));
                return nullptr;
            }
            wr(g, rest, static_cast<std::uint16_t>(rest_size));
            wr(g, rest + 2, static_cast<std::uint16_t>(best));
            wr(g, rest + 4, after_list);
            // The block behind the rest must now name the rest as its predecessor, or full_check
            // would report 87h. Without a split its back link is already right.
            if (rest_end < last) wr(g, rest_end + 1 + 2, static_cast<std::uint16_t>(rest));
            wr(g, best, static_cast<std::uint16_t>(need));
            replacement = static_cast<std::uint16_t>(rest);
        }
        // The rest, or the next free block if there was no split, takes the place of the block
        // handed out, so the list stays in address order.
        if (best_prev == 0) wr(g, seg_free, replacement);
        else wr(g, best_prev + 4, replacement);
        wr(g, best, static_cast<std::uint16_t>(rd(g, best) | 1u));
        unsigned char* data = data_of(g, best);
        // Clears the whole data part, including bytes beyond the request that rounding or an
        // unsplit rest has added.
        if (zero) std::memset(data, 0, size_of(g, best) - 4u);
        return data;
    }
}

// Frees a block, joins it with free neighbours on both sides, and gives an empty segment back.
// Returns 0, or 1 after a reported error. The flag listed tells whether cur is already on the free
// list.
int release(void* p) {
    heap_state_t& s = st();
    std::uint16_t g = 0, blk = 0;
    if (!pointer_ok(p, g, blk)) return 1;
    const std::uint16_t last = last_of(g);
    wr(g, blk, size_of(g, blk)); // marked free

    std::uint32_t cur = blk;
    bool listed = false;
    // The first block has no predecessor to join and the lowest address, so it goes straight to
    // the head of the list.
    if (blk == first_block) {
        wr(g, blk + 4, rd(g, seg_free));
        wr(g, seg_free, blk);
        listed = true;
    } else {
        const std::uint16_t back = rd(g, blk + 2);
        if (back < first_block || back >= blk) {
            heap_error(0x8E, g, blk, back);
            return 1;
        }
        // The free block in front absorbs this one and keeps its place in the list, so only its
        // size changes.
        if (!in_use(g, back)) {
            wr(g, back, static_cast<std::uint16_t>(size_of(g, back) + size_of(g, blk)));
            cur = back;
            listed = true;
        }
    }

    // Freeing the 24 bytes at 32 between free blocks at 8 (24 bytes) and 56 (40 bytes) leaves one
    // block of 88 at 8, and the block at 96 then gets 8 as its back link.
    const std::uint32_t next = cur + size_of(g, cur);
    if (next <= last) {
        const std::uint16_t next_size = size_of(g, next);
        if (next_size < 6 || next + next_size - 1 > last) {
            heap_error(0x88, g, static_cast<std::uint16_t>(next), next_size);
            return 1;
        }
        if (!in_use(g, next)) {
            const std::uint16_t next_link = rd(g, next + 4);
            wr(g, cur, static_cast<std::uint16_t>(size_of(g, cur) + next_size));
            if (listed) {
                // cur lies just before next in address order, so it links to it.
                wr(g, cur + 4, next_link);
            } else {
                // cur takes next's place in the list.
                std::uint32_t pred = 0;
                std::uint32_t f = rd(g, seg_free);
                while (f != 0 && f != next) {
                    pred = f;
                    f = rd(g, f + 4);
                }
                if (pred == 0) wr(g, seg_free, static_cast<std::uint16_t>(cur));
                else wr(g, pred + 4, static_cast<std::uint16_t>(cur));
                wr(g, cur + 4, next_link);
                listed = true;
            }
        }
    }
    // Needed after a merge on either side, because the block behind would otherwise name a header
    // that no longer exists.
    const std::uint32_t after = cur + size_of(g, cur);
    if (after <= last) wr(g, after + 2, static_cast<std::uint16_t>(cur));

    if (!listed) {
        // Neither neighbour was free, so the block is inserted before the first free block above
        // it, which keeps the order that allocate and full_check rely on.
        std::uint32_t pred = 0;
        std::uint32_t f = rd(g, seg_free);
        while (f != 0 && f < cur) {
            if (f > last) {
                heap_error(0x88, g, static_cast<std::uint16_t>(f));
                return 1;
            }
            pred = f;
            f = rd(g, f + 4);
        }
        wr(g, cur + 4, static_cast<std::uint16_t>(f));
        if (pred == 0) wr(g, seg_free, static_cast<std::uint16_t>(cur));
        else wr(g, pred + 4, static_cast<std::uint16_t>(cur));
    }

    // A segment that is free from end to end goes back to DOS.
    if (!in_use(g, first_block)) {
        const std::uint32_t span = static_cast<std::uint32_t>(last) + 1 - first_block;
        const std::uint16_t first_size = size_of(g, first_block);
        if (first_size > span) {
            heap_error(0x90, g, first_block, first_size);
            return 1;
        }
        // Merging has joined all free space by now, so a first block as long as the span means
        // that nothing in the segment is in use.
        if (first_size == span) {
            std::uint16_t pred = 0;
            std::uint16_t walk = s.head;
            while (walk != 0 && walk != g) {
                pred = walk;
                walk = rd(walk, seg_next);
            }
            if (walk == 0) {
                heap_error(0x91, g);
                return 1;
            }
            // Read before os_dos_free, since the link lies in the memory given back.
            const std::uint16_t next_seg = rd(g, seg_next);
            if (pred == 0) {
                s.head = next_seg;
            } else {
                wr(pred, seg_next, next_seg);
                // The predecessor's next link is part of its check word.
                set_check(pred);
            }
            s.data[g].reset();
            if (const int code = os_dos_free(g); code != 0) {
                heap_error(code, g);
                return 1;
            }
        }
    }
    return 0;
}

void count_call(bool allocation, bool freeing) {
    heap_state_t& s = st();
    ++s.all_calls;
    if (allocation) ++s.alloc_calls;
    if (freeing) ++s.free_calls;
}

} // namespace

void* zmalloc(std::size_t n) {
    count_call(true, false);
    if (st().checks && !full_check()) return nullptr;
    return allocate(n, false);
}

void* zmalloc_calloc(std::size_t count, std::size_t size) {
    count_call(true, false);
    if (st().checks && !full_check()) return nullptr;
    // Dividing avoids an overflow in the product: for 256 items of 256 bytes, 65535 / 256 is 255,
    // so 8Bh is reported. Products from FFF5h to FFFFh pass here and fail in allocate with 81h.
    if (size != 0 && count > 0xFFFFu / size) {
        heap_error(0x8B);
        return nullptr;
    }
    return allocate(count * size, true);
}

void* zmalloc_realloc(void* pointer, std::size_t n) {
    // Comes before count_call because zmalloc does its own counting.
    if (!pointer) return zmalloc(n);
    count_call(true, true);
    heap_state_t& s = st();
    if (s.checks && (!full_check() || !pointer_check(pointer))) return nullptr;
    std::uint16_t g = 0, blk = 0;
    if (!pointer_ok(pointer, g, blk)) return nullptr;
    // The old data is saved first: the new block may be placed over it.
    const std::size_t old_data = size_of(g, blk) - 4u;
    const std::size_t keep = old_data < n ? old_data : n;
    // The copy is also needed because release may destroy the segment's whole data area.
    std::vector<unsigned char> saved(static_cast<unsigned char*>(pointer), static_cast<unsigned char*>(pointer) + keep);
    if (release(pointer) != 0) return nullptr;
    // A size of 0 just frees the block. The old pointer is dead from here on, even if the new
    // allocation fails.
    if (n == 0) return nullptr;
    void* fresh = allocate(n, false);
    if (fresh && keep) std::memcpy(fresh, saved.data(), keep);
    return fresh;
}

int zmalloc_free(void* pointer) {
    count_call(false, true);
    heap_state_t& s = st();
    if (s.checks && (!full_check() || !pointer_check(pointer))) return 1;
    return release(pointer);
}

// Gives the size of the whole block with its 4-byte header, not the size asked for: at least 10
// after zmalloc(5). Returns 0 after a reported error.
unsigned zm_size(void* pointer) {
    std::uint16_t g = 0;
    std::uint32_t d = 0;
    bool aligned = false;
    if (!pointer || !find_pointer(pointer, g, d, aligned) || !aligned || d < 12 || !in_use(g, d - 4)) {
        heap_error(0x89, g, static_cast<std::uint16_t>(d));
        return 0;
    }
    return size_of(g, d - 4);
}

// Only the first matching word is removed; a later one stays in argv. Without a match the checks
// keep their setting.
void zmalloc_args(int& argc, char** argv) {
    const bool knows_quiet = common_program() != program_id::zlmjoin;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool quiet = knows_quiet && word == "-__";
        if (!quiet && word != "-_") continue;
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        // Keeps argv ended by a null pointer after the shift.
        argv[argc] = nullptr;
        if (quiet) {
            zmalloc_set_hook(zmalloc_quiet_hook);
            zmalloc_set_checks(false);
        } else {
            zmalloc_set_hook(zmalloc_report_hook);
            zmalloc_set_checks(true);
        }
        return;
    }
    zmalloc_set_hook(zmalloc_report_hook);
}

bool zmalloc_check() { return full_check(); }
const zmalloc_error& zmalloc_last_error() { return st().last; }
void zmalloc_set_hook(zmalloc_hook hook) { st().hook = hook ? hook : zmalloc_report_hook; }
void zmalloc_set_checks(bool on) { st().checks = on; }

void zmalloc_quiet_hook(const zmalloc_error&) {
    // _Exit doesn't flush the streams, so this is done by hand; exit handlers and static
    // destructors are skipped.
    std::fflush(nullptr);
    std::_Exit(250);
}

void zmalloc_report_hook(const zmalloc_error& e) {
    const heap_state_t& s = st();
    std::fprintf(stderr, "\nZMALLOC: error: code %02X, Count=%04X (%04X,%04X)\nBX=%04X CX=%04X DX=%04X SI=%04X DI=%04X\n\n",
                 static_cast<unsigned>(e.code & 0xFF), s.all_calls, s.alloc_calls, s.free_calls, e.context[0],
                 e.context[1], e.context[2], e.context[3], e.context[4]);
    std::fputs("\nThis is an memory violation. Please take down all the above information\n"
               "and contact DVQ CAD software support for further assistance.\n\n",
               stderr);
    if (common_program() == program_id::condense) {
        std::fputs("It is recommended that you reboot the computer.\n\nHit any key to continue... ", stderr);
        os_key_read();
        std::fputs("\n\n", stderr);
        std::fflush(nullptr);
        std::_Exit(255);
    }
    std::fputs("It is recommended that you reboot the computer.\n\n"
               "Hit <ESC> to exit without rebooting or any other key to reboot... ",
               stderr);
    const int key = os_key_read();
    std::fputs("\n\n", stderr);
    // Any key but ESC asks for the restart; ESC goes on to the plain exit below.
    if (key != os_key_esc) os_warm_restart(255);
    std::fflush(nullptr);
    std::_Exit(255);
}

// Accepts any pointer at a multiple of 4 bytes within a data area, without testing that a block
// starts there. It reports no heap error.
bool zmalloc_locate(const void* pointer, zmalloc_where& where) {
    std::uint32_t d = 0;
    bool aligned = false;
    if (!pointer || !find_pointer(pointer, where.segment, d, aligned) || !aligned || d < 4) return false;
    where.offset = static_cast<std::uint16_t>(d - 4);
    where.image = image(where.segment);
    return true;
}

std::uint16_t zmalloc_chain_head() { return st().head; }
unsigned char* zmalloc_segment_image(std::uint16_t segment) { return image(segment); }

void zmalloc_reset() {
    heap_state_t& s = st();
    for (std::uint16_t g = s.head; g != 0;) {
        // Fetched first, because the header goes away with the segment.
        const std::uint16_t next = rd(g, seg_next);
        if (g < s.data.size()) s.data[g].reset();
        os_dos_free(g);
        g = next;
    }
    s.head = 0;
    // The hook and the checks setting stay as they were.
    s.alloc_calls = s.free_calls = s.all_calls = 0;
    s.last = {};
}
