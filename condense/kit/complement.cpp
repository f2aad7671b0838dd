#include "condense/kit/complement.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr set_word low_bits = 0x5555555555555555ull; // bit 2k of every field

// The bits of the last word of a working cube that hold input fields.
constexpr set_word last_word_mask(int inputs) {
    if (inputs == 0) return 0;
    return (2 * inputs) % 64 == 0 ? ~set_word{0} : (set_word{1} << ((2 * inputs) % 64)) - 1;
}

// Working cubes hold the input fields alone (2 bits per input); W is their
// word count when it is fixed at compile time (1 up to 32 inputs, 2 up to
// 64), 0 when it is taken at run time.
template <int W> class complementer {
public:
    explicit complementer(int inputs)
        : n_(inputs), w_(W > 0 ? W : set_words_of(2 * inputs)),
          last_mask_(last_word_mask(inputs)),
          count0_(static_cast<std::size_t>(inputs)), count1_(static_cast<std::size_t>(inputs)),
          levels_(static_cast<std::size_t>(inputs) + 2) {}

    int words() const {
        if constexpr (W > 0) return W;
        else return w_;
    }

    // The complement of the n cubes at f, appended to out.
    void run(const set_word* f, int n, cover& out) { complement(0, f, n, out); }

private:
    struct level {
        cover_ptr cofactor;
        cover_ptr half1; // complement of the cofactor on the true literal
        cover_ptr half0; // complement of the cofactor on the complemented literal
    };

    set_word full_word(int i) const { return i == words() - 1 ? last_mask_ : ~set_word{0}; }

    set_word* add_universe(cover& out) {
        set_word* c = cover_add_empty(out);
        for (int i = 0; i < words(); ++i) c[i] = full_word(i);
        return c;
    }

    // Each split or shared literal frees one more input, so the depth
    // stays below inputs + 2 and the levels never move.
    level& at(int depth) {
        level& l = levels_[static_cast<std::size_t>(depth)];
        if (!l.cofactor) {
            l.cofactor = cover_new(2 * n_, 4);
            l.half1 = cover_new(2 * n_, 4);
            l.half0 = cover_new(2 * n_, 4);
        }
        return l;
    }

    static set_word field_mask(int k) { return set_word{3} << (2 * (k & 31)); }
    // The input of the lowest field bit of m in word i.
    static std::size_t input_of(int i, set_word m) { return static_cast<std::size_t>(i * 32 + std::countr_zero(m) / 2); }

    void complement(int depth, const set_word* f, int n, cover& out);
    void de_morgan(const set_word* c, cover& out);
    void join(int k, int unate, const set_word* f, int n, cover& half1, cover& half0, cover& out);
    bool meets_side(const set_word* c, const set_word* f, int n, int wk, set_word side_bit) const;

    // Orders the listed cubes for find_cube.
    void sort_cubes(const cover& c, std::vector<int>& order) const {
        const std::size_t bytes = sizeof(set_word) * static_cast<std::size_t>(words());
        std::sort(order.begin(), order.end(),
                  [&](int x, int y) { return std::memcmp(cover_cube(c, x), cover_cube(c, y), bytes) < 0; });
    }
    // The cube of the ordered ones equal to key, or -1.
    int find_cube(const cover& c, const std::vector<int>& order, const set_word* key) const {
        const std::size_t bytes = sizeof(set_word) * static_cast<std::size_t>(words());
        const auto at = std::lower_bound(order.begin(), order.end(), key, [&](int y, const set_word* k) {
            return std::memcmp(cover_cube(c, y), k, bytes) < 0;
        });
        return at != order.end() && std::memcmp(cover_cube(c, *at), key, bytes) == 0 ? *at : -1;
    }

    // The cubes meet: no input whose fields have no value in common.
    bool meet(const set_word* a, const set_word* b) const {
        for (int i = 0; i < words(); ++i) {
            const set_word t = a[i] & b[i];
            if (((t | (t >> 1)) & low_bits) != (full_word(i) & low_bits)) return false;
        }
        return true;
    }


    int n_;
    int w_;
    set_word last_mask_;
    std::vector<int> count0_; // cubes with the complemented literal of each input
    std::vector<int> count1_; // cubes with its true literal
    std::vector<level> levels_;
    // Scratch of join, which never runs inside another join.
    std::vector<int> free1_, free0_;
    std::vector<char> lift1_, keep0_;
};

template <int W> void complementer<W>::de_morgan(const set_word* c, cover& out) {
    // One cube per literal, in input order, holding that literal inverted.
    for (int i = 0; i < words(); ++i) {
        const set_word lo = c[i] & low_bits, hi = (c[i] >> 1) & low_bits;
        for (set_word lits = (lo ^ hi); lits; lits &= lits - 1) {
            const int bit = std::countr_zero(lits);
            set_word* r = add_universe(out);
            r[i] ^= set_word{((c[i] >> bit) & 3) == 1 ? 1u : 2u} << bit;
        }
    }
}

template <int W> void complementer<W>::complement(int depth, const set_word* f, int n, cover& out) {
    if (n == 0) {
        add_universe(out);
        return;
    }
    // Literal counts of every input; a universe cube leaves nothing.
    std::fill(count0_.begin(), count0_.end(), 0);
    std::fill(count1_.begin(), count1_.end(), 0);
    const int w = words();
    for (int j = 0; j < n; ++j) {
        const set_word* c = f + static_cast<std::size_t>(j) * w;
        bool universe = true;
        for (int i = 0; i < w; ++i) {
            const set_word lo = c[i] & low_bits, hi = (c[i] >> 1) & low_bits;
            for (set_word m = lo & ~hi; m; m &= m - 1) ++count0_[input_of(i, m)];
            for (set_word m = hi & ~lo; m; m &= m - 1) ++count1_[input_of(i, m)];
            if (c[i] != full_word(i)) universe = false;
        }
        if (universe) return;
    }
    if (n == 1) {
        de_morgan(f, out);
        return;
    }

    // Literals shared by every cube: F = l * G gives F' = l' + G'.
    level& lv = at(depth);
    bool shared = false;
    for (int k = 0; k < n_; ++k) {
        if (count0_[k] != n && count1_[k] != n) continue;
        set_word* r = add_universe(out);
        r[k >> 5] ^= set_word{count0_[k] == n ? 1u : 2u} << (2 * (k & 31));
        shared = true;
    }
    if (shared) {
        std::vector<set_word> raise(static_cast<std::size_t>(w), 0);
        for (int k = 0; k < n_; ++k)
            if (count0_[k] == n || count1_[k] == n) raise[k >> 5] |= field_mask(k);
        cover& g = *lv.cofactor;
        g.count = 0;
        cover_reserve(g, n);
        for (int j = 0; j < n; ++j) {
            const set_word* c = f + static_cast<std::size_t>(j) * w;
            set_word* to = cover_cube(g, g.count++);
            for (int i = 0; i < w; ++i) to[i] = c[i] | raise[i];
        }
        complement(depth + 1, g.data, g.count, out);
        return;
    }

    // Split on the input with the most literals among those that appear
    // in both polarities (the most binate), the more balanced one on a tie,
    // the first one on a further tie; a unate cover splits on its most
    // frequent input.
    int best = -1;
    bool best_binate = false;
    for (int k = 0; k < n_; ++k) {
        const int c0 = count0_[k], c1 = count1_[k];
        if (c0 + c1 == 0) continue;
        const bool binate = c0 > 0 && c1 > 0;
        if (best < 0) {
            best = k;
            best_binate = binate;
            continue;
        }
        const int b0 = count0_[best], b1 = count1_[best];
        if (binate != best_binate) {
            if (binate) {
                best = k;
                best_binate = true;
            }
            continue;
        }
        if (c0 + c1 > b0 + b1 || (c0 + c1 == b0 + b1 && std::min(c0, c1) > std::min(b0, b1))) best = k;
    }
    const int k = best;
    // In a unate cover the split input has one polarity: 1 only true, -1
    // only complemented literals.
    const int unate = best_binate ? 0 : (count0_[k] == 0 ? 1 : -1);
    const int wk = k >> 5;
    const set_word mask = field_mask(k);
    const set_word true_bit = set_word{2} << (2 * (k & 31));
    const set_word false_bit = set_word{1} << (2 * (k & 31));

    cover& g = *lv.cofactor;
    for (int side = 1; side >= 0; --side) {
        const set_word keep = side == 1 ? true_bit : false_bit;
        g.count = 0;
        cover_reserve(g, n);
        for (int j = 0; j < n; ++j) {
            const set_word* c = f + static_cast<std::size_t>(j) * w;
            if (!(c[wk] & keep)) continue;
            set_word* to = cover_cube(g, g.count++);
            std::memcpy(to, c, sizeof(set_word) * static_cast<std::size_t>(w));
            to[wk] |= mask;
        }
        cover& half = side == 1 ? *lv.half1 : *lv.half0;
        half.count = 0;
        complement(depth + 1, g.data, g.count, half);
    }
    join(k, unate, f, n, *lv.half1, *lv.half0, out);
}

template <int W>
bool complementer<W>::meets_side(const set_word* c, const set_word* f, int n, int wk, set_word side_bit) const {
    // Whether c meets a cube of f that allows this value of the split
    // input (c leaves the input free, so the rest decides).
    const int w = words();
    for (int j = 0; j < n; ++j) {
        const set_word* g = f + static_cast<std::size_t>(j) * w;
        if ((g[wk] & side_bit) && meet(c, g)) return true;
    }
    return false;
}

template <int W>
void complementer<W>::join(int k, int unate, const set_word* f, int n, cover& half1, cover& half0, cover& out) {
    // half1 is the complement where input k is 1, half0 where it is 0; both
    // leave k free. A cube of half1 that meets no cube of f where k is 0
    // lies in the complement on both sides and goes without the literal
    // (likewise for half0); otherwise it takes the literal of its half.
    //
    // Every cube of the halves is a prime of its half's complement, and so
    // is every cube this makes of the whole: one that takes the literal
    // cannot grow in any input, one without it could only grow inside its
    // own half. So no cube lies inside another unless the two are equal,
    // and of two equal cubes the one of half0 goes.
    //
    // When f has only true literals of k, its cubes where k is 0 are among
    // those where k is 1, so the complement where k is 1 lies inside the one
    // where k is 0 and every cube of half1 is free; likewise the other way
    // round when f has only complemented literals of k.
    const int w = words();
    const int wk = k >> 5;
    const int shift = 2 * (k & 31);
    const set_word true_bit = set_word{2} << shift;
    const set_word false_bit = set_word{1} << shift;
    const std::size_t bytes = sizeof(set_word) * static_cast<std::size_t>(w);
    // lift1_: the cube of half1 goes without the literal; keep0_: the cube
    // of half0 goes (0), takes the literal (1) or goes without it (2).
    lift1_.assign(static_cast<std::size_t>(half1.count), 0);
    keep0_.assign(static_cast<std::size_t>(half0.count), 1);
    free1_.clear();
    free0_.clear();
    for (int a = 0; a < half1.count; ++a)
        if (unate == 1 || !meets_side(cover_cube(half1, a), f, n, wk, false_bit)) {
            lift1_[static_cast<std::size_t>(a)] = 1;
            free1_.push_back(a);
        }
    for (int b = 0; b < half0.count; ++b)
        if (unate == -1 || !meets_side(cover_cube(half0, b), f, n, wk, true_bit)) {
            keep0_[static_cast<std::size_t>(b)] = 2;
            free0_.push_back(b);
        }
    // Equal free cubes: the shorter list is ordered, the other looked up.
    if (!free1_.empty() && !free0_.empty()) {
        if (free0_.size() <= free1_.size()) {
            sort_cubes(half0, free0_);
            for (const int a : free1_) {
                const int b = find_cube(half0, free0_, cover_cube(half1, a));
                if (b >= 0) keep0_[static_cast<std::size_t>(b)] = 0;
            }
        } else {
            sort_cubes(half1, free1_);
            for (const int b : free0_)
                if (find_cube(half1, free1_, cover_cube(half0, b)) >= 0) keep0_[static_cast<std::size_t>(b)] = 0;
        }
    }
    cover_reserve(out, out.count + half1.count + half0.count);
    for (int a = 0; a < half1.count; ++a) {
        set_word* r = cover_cube(out, out.count++);
        std::memcpy(r, cover_cube(half1, a), bytes);
        if (!lift1_[static_cast<std::size_t>(a)]) r[wk] ^= false_bit; // 11 -> 10, the true literal
    }
    for (int b = 0; b < half0.count; ++b) {
        const char keep = keep0_[static_cast<std::size_t>(b)];
        if (!keep) continue;
        set_word* r = cover_cube(out, out.count++);
        std::memcpy(r, cover_cube(half0, b), bytes);
        if (keep == 1) r[wk] ^= true_bit; // 11 -> 01, the complemented literal
    }
}

template <int W> void run_complement(const cube_desc& d, const cover& f, cover& result) {
    const int n = d.inputs;
    const int w = W > 0 ? W : set_words_of(2 * n);
    // The working cubes: input fields of the cubes that are not empty.
    cover_ptr work = cover_new(2 * n, std::max(f.count, 1));
    const set_word last = last_word_mask(n);
    for (int j = 0; j < f.count; ++j) {
        const set_word* c = cover_cube(f, j);
        if (!cube_output(d, c, 0)) continue;
        set_word* to = cover_cube(*work, work->count);
        bool is_void = false;
        for (int i = 0; i < w; ++i) {
            const set_word valid = i == w - 1 ? last : ~set_word{0};
            to[i] = c[i] & valid;
            const set_word lo = to[i] & low_bits, hi = (to[i] >> 1) & low_bits;
            if (~lo & ~hi & low_bits & valid) is_void = true;
        }
        if (!is_void) ++work->count;
    }
    cover_ptr out = cover_new(2 * n, 16);
    complementer<W> engine(n);
    engine.run(work->data, work->count, *out);
    work.reset();

    cover_reserve(result, out->count);
    for (int j = 0; j < out->count; ++j) {
        set_word* r = cover_add_empty(result);
        std::memcpy(r, cover_cube(*out, j), sizeof(set_word) * static_cast<std::size_t>(w));
        cube_set_output(d, r, 0, true);
    }
}

} // namespace

cover_ptr cover_complement(const cube_desc& d, const cover& f) {
    if (d.outputs != 1)
        kit_fatal("complement of a cover of " + std::to_string(d.outputs) + " output parts; it takes one");
    if (f.set_size != d.size) kit_fatal_set_size("cover_complement", d.size, f.set_size);
    cover_ptr result = cover_new(d, 16);
    if (d.inputs <= 32) run_complement<1>(d, f, *result);
    else if (d.inputs <= 64) run_complement<2>(d, f, *result);
    else run_complement<0>(d, f, *result);
    return result;
}
