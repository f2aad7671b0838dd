/*
 * Implements the algebra of sums of products on linked lists of term cells, where AND is a bitwise
 * and of the maps and OR is a joined list. The complement is built from products, and a product
 * collects its rows through the sum, so simplification in mode 1 happens in the sum. These three
 * operations consume their operands: a list passed in must not be used or freed afterwards, though
 * its cells may come back in the result. Cells are drawn from and returned to one shared free
 * pool, held with the trace flag in a static state without locking.
 */
#include "condense/terms.h"

#include <cstdio>
#include <cstring>

#include "common/msg.h"
#include "common/zalloc.h"

namespace {

struct terms_state_t {
    term_cell* pool = nullptr;
    int pooled = 0;
    bool trace = false;
};

terms_state_t& st() {
    static terms_state_t s;
    return s;
}

bool all_fields(const term_cell* c, std::uint16_t word) {
    for (std::uint16_t w : c->map)
        if (w != word) return false;
    return true;
}

// Per field of two words: a mask of the fields where the two hold opposite
// literals (no common value), and whether x allows everything y allows.
std::uint16_t opposite_fields(std::uint16_t x, std::uint16_t y) {
    const std::uint16_t common = x & y;
    // A field with no common bit: both of its bits clear in `common`.
    const std::uint16_t low = common & 0x5555, high = (common >> 1) & 0x5555;
    // One bit remains per opposite field, at the field's low bit. For 0xFFFE and 0xFFFD the common
    // bits are 0xFFFC, low and high are both 0x5554, and the result is 0x0001: field 0 only. A
    // field that is already 0 in either word counts as opposite too.
    return static_cast<std::uint16_t>(~(low | high) & 0x5555);
}

int popcount16(std::uint16_t v) { return __builtin_popcount(v); }

enum class relation { none, first_contains, second_contains, equal };

// A term contains another when each field allows at least the same values, so the term with fewer
// literals is the larger. With x = a (fields 2, 3) and y = a&b (fields 2, 2), y has no bit outside
// x and the answer is first_contains. Bits set in `ignore` take no part; null compares all bits.
relation containment(const std::uint16_t* x, const std::uint16_t* y, int words, const std::uint16_t* ignore) {
    bool x_has_y = true, y_has_x = true;
    for (int i = 0; i < words; ++i) {
        const std::uint16_t keep = ignore ? static_cast<std::uint16_t>(~ignore[i]) : 0xFFFF;
        if ((y[i] & ~x[i]) & keep) x_has_y = false;
        if ((x[i] & ~y[i]) & keep) y_has_x = false;
    }
    if (x_has_y && y_has_x) return relation::equal;
    if (x_has_y) return relation::first_contains;
    if (y_has_x) return relation::second_contains;
    return relation::none;
}

term_cell* append(term_cell* head, term_cell* tail) {
    if (!head) return tail;
    term_cell* c = head;
    while (c->next) c = c->next;
    c->next = tail;
    return head;
}

// Unlinks the cell at *link and gives it back.
void drop(term_cell** link) {
    // The link itself moves on to the next cell, so a loop holding it must not advance after a
    // drop, or it would skip a cell.
    term_cell* c = *link;
    *link = c->next;
    term_free(c);
}

} // namespace

void term_pool_init() {
    term_pool_drain();
}

void term_pool_drain() {
    terms_state_t& s = st();
    while (s.pool) {
        term_cell* c = s.pool;
        s.pool = c->next;
        zfree(c);
    }
    s.pooled = 0;
}

int term_pool_size() { return st().pooled; }

term_cell* term_new() {
    terms_state_t& s = st();
    term_cell* c;
    if (s.pool) {
        c = s.pool;
        s.pool = c->next;
        --s.pooled;
    } else {
        c = znew<term_cell>();
    }
    c->next = nullptr;
    // A cell from the pool still holds its old map, so every field is set to 3 here.
    std::memset(c->map, 0xFF, sizeof c->map);
    return c;
}

term_cell* term_copy(const term_cell* cell) {
    term_cell* c = term_new();
    std::memcpy(c->map, cell->map, sizeof c->map);
    return c;
}

term_cell* terms_copy(const term_cell* list) {
    term_cell* head = nullptr;
    term_cell** tail = &head;
    for (; list; list = list->next) {
        *tail = term_copy(list);
        tail = &(*tail)->next;
    }
    return head;
}

void term_free(term_cell* cell) {
    if (!cell) return;
    terms_state_t& s = st();
    // Beyond the limit cells go back to the allocator, which bounds the memory held by the pool.
    if (s.pooled <= term_pool_limit) {
        cell->next = s.pool;
        s.pool = cell;
        ++s.pooled;
    } else {
        zfree(cell);
    }
}

void terms_free(term_cell* list) {
    while (list) {
        // The link must be read first, because term_free reuses it to chain the cell into the
        // pool.
        term_cell* next = list->next;
        term_free(list);
        list = next;
    }
}

int terms_count(const term_cell* list) {
    int n = 0;
    for (; list; list = list->next) ++n;
    return n;
}

int term_field(const term_cell* cell, int position) {
    // Position 10 lies in word 1 at shift 4.
    return (cell->map[position / 8] >> (2 * (position % 8))) & 3;
}

void term_set_field(term_cell* cell, int position, int value) {
    const int shift = 2 * (position % 8);
    std::uint16_t& w = cell->map[position / 8];
    w = static_cast<std::uint16_t>((w & ~(3u << shift)) | (static_cast<unsigned>(value & 3) << shift));
}

term_cell* terms_vcc() { return term_new(); }

term_cell* terms_gnd() {
    term_cell* c = term_new();
    std::memset(c->map, 0, sizeof c->map);
    return c;
}

// Only the first cell is tested: one term without literals makes the whole sum true, whatever
// follows. The constant 0 must stand alone, and a null list is neither.
bool terms_is_vcc(const term_cell* list) { return list && all_fields(list, 0xFFFF); }
bool terms_is_gnd(const term_cell* list) { return list && !list->next && all_fields(list, 0); }

int terms_words_for(int count) {
    // Rounds up to whole words: 8 signals need 1 word, 9 need 2. The result is held between 1 and
    // term_words.
    const int words = (count + 7) / 8;
    return words < 1 ? 1 : words > term_words ? term_words : words;
}

int termpos_find(term_vector& vector, int signal) {
    for (int k = 0; k < vector.count; ++k)
        if (vector.signal[k] == signal) return k;
    // Tested only after the search has failed, so a signal already in a full vector is still
    // found.
    fatal_if(vector.count >= term_positions, 402);
    vector.signal[vector.count] = static_cast<std::int16_t>(signal);
    return vector.count++;
}

void terms_set_trace(bool on) { st().trace = on; }
void terms_trace(char c) {
    if (st().trace) std::fputc(c, stderr);
}

term_cell* terms_product(term_cell* a, term_cell* b, int mode, int words) {
    terms_trace('*');
    // A null operand counts as false here, as it does in the sum and the complement.
    if (!a || !b || terms_is_gnd(a) || terms_is_gnd(b)) {
        terms_free(a);
        terms_free(b);
        return terms_gnd();
    }
    if (terms_is_vcc(a)) {
        terms_free(a);
        return b;
    }
    if (terms_is_vcc(b)) {
        terms_free(b);
        return a;
    }
    term_cell* result = nullptr;
    for (const term_cell* x = a; x; x = x->next) {
        term_cell* row = nullptr;
        bool row_only_gnd = false;
        for (const term_cell* y = b; y; y = y->next) {
            term_cell* p = term_new();
            // In mode 0 opposite literals leave a 0 field beside the other literals, and the term
            // stays in the list. Mode 1 clears the whole cell instead, so that it is recognised as
            // constant 0 below.
            for (int i = 0; i < term_words; ++i) p->map[i] = x->map[i] & y->map[i];
            if (mode == 1) {
                bool contradiction = false;
                for (int i = 0; i < term_words && !contradiction; ++i)
                    contradiction = opposite_fields(x->map[i], y->map[i]) != 0;
                if (contradiction) std::memset(p->map, 0, sizeof p->map);
            }
            const bool p_gnd = all_fields(p, 0);
            // A row keeps a constant 0 cell only while it has nothing else; the first real term
            // replaces it. The row is therefore never empty, and the sum can discard an all-false
            // row.
            if (p_gnd) {
                if (row) {
                    term_free(p);
                } else {
                    row = p;
                    row_only_gnd = true;
                }
            } else if (row_only_gnd) {
                terms_free(row);
                row = p;
                row_only_gnd = false;
            } else {
                // Terms are put in front, so a row runs in the reverse order of b.
                p->next = row;
                row = p;
            }
        }
        // Every row list is added by the sum, the first one to the empty result.
        result = terms_sum(result, row, mode, words);
    }
    terms_free(a);
    terms_free(b);
    return result;
}

term_cell* terms_sum(term_cell* a, term_cell* b, int mode, int words) {
    terms_trace('+');
    // The constant cases are settled before the mode is looked at, so they shorten the result in
    // mode 0 as well.
    if (terms_is_vcc(a) || terms_is_vcc(b)) {
        if (terms_is_vcc(a)) {
            terms_free(b);
            return a;
        }
        terms_free(a);
        return b;
    }
    if (!a || terms_is_gnd(a)) {
        terms_free(a);
        return b;
    }
    if (!b || terms_is_gnd(b)) {
        terms_free(b);
        return a;
    }
    if (mode != 1) return append(a, b);

    // Words past this count are not compared. A count too small for the vector would make terms
    // that differ only further on look equal, and one of them would be lost.
    if (words < 1) words = 1;
    if (words > term_words) words = term_words;
    // Each term of b is held against the terms of a; terms within the same list are not compared
    // with each other.
    term_cell** bl = &b;
    while (*bl) {
        term_cell* y = *bl;
        bool y_deleted = false;
        term_cell** al = &a;
        while (*al && !y_deleted) {
            term_cell* x = *al;
            std::uint16_t opp[term_words] = {};
            int opposites = 0;
            for (int i = 0; i < words; ++i) {
                opp[i] = opposite_fields(x->map[i], y->map[i]);
                opposites += popcount16(opp[i]);
            }
            if (opposites == 0) {
                const relation r = containment(x->map, y->map, words, nullptr);
                if (r == relation::equal || r == relation::first_contains) {
                    drop(bl);
                    y_deleted = true;
                    continue;
                }
                if (r == relation::second_contains) {
                    drop(al);
                    continue;
                }
            } else if (opposites == 1) {
                // The opposite signal's field mask (both bits of the field).
                std::uint16_t field[term_words] = {};
                // Widens the low-bit mark to both bits of the field, 1 to 3, for use as the ignore
                // mask and to set the field free.
                for (int i = 0; i < words; ++i) field[i] = static_cast<std::uint16_t>(opp[i] | (opp[i] << 1));
                const relation r = containment(x->map, y->map, words, field);
                if (r == relation::equal) {
                    // The terms differ only in one signal's polarity, so it drops out: a&b + a&!b
                    // becomes a.
                    for (int i = 0; i < words; ++i) x->map[i] |= field[i];
                    drop(bl);
                    y_deleted = true;
                    continue;
                }
                if (r == relation::first_contains) {
                    // The larger term covers the other apart from the opposite signal, which the
                    // smaller one can then lose: b + !b&c becomes b + c. Both terms stay.
                    for (int i = 0; i < words; ++i) y->map[i] |= field[i];
                } else if (r == relation::second_contains) {
                    for (int i = 0; i < words; ++i) x->map[i] |= field[i];
                }
            }
            al = &(*al)->next;
        }
        if (!y_deleted) bl = &(*bl)->next;
    }
    return append(a, b);
}

term_cell* terms_complement_demorgan(term_cell* list, int mode, int words) {
    terms_trace('/');
    if (!list) return terms_vcc();
    if (terms_is_vcc(list)) {
        terms_free(list);
        return terms_gnd();
    }
    if (terms_is_gnd(list)) {
        terms_free(list);
        return terms_vcc();
    }
    term_cell* result = nullptr;
    bool first = true;
    // Each cell turns into a sum of its inverted literals, and these sums are multiplied: a&b + c
    // gives (!a + !b) & !c, which is !a&!c + !b&!c. The loop visits all 64 positions, so unused
    // fields must be 3 or they would appear as literals.
    for (const term_cell* c = list; c; c = c->next) {
        term_cell* inverse = nullptr;
        term_cell** tail = &inverse;
        if (all_fields(c, 0)) {
            inverse = terms_vcc();
        } else if (all_fields(c, 0xFFFF)) {
            inverse = terms_gnd();
        } else {
            for (int k = 0; k < term_positions; ++k) {
                const int f = term_field(c, k);
                if (f == field_free) continue;
                // A literal inverted; a contradiction gives the signal true,
                // then complemented.
                const int inverted[2] = {f == field_none ? field_high : f == field_high ? field_low : field_high,
                                         f == field_none ? field_low : -1};
                for (int v : inverted) {
                    if (v < 0) continue;
                    term_cell* n = term_new();
                    term_set_field(n, k, v);
                    *tail = n;
                    tail = &n->next;
                }
            }
        }
        // The first inverse is taken as it is, because the product would read the null starting
        // result as false and answer constant 0.
        result = first ? inverse : terms_product(result, inverse, mode, words);
        first = false;
    }
    terms_free(list);
    return result;
}
