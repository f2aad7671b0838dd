/*
 * Keeps the symbols of a run: creates them, finds them by name or number, works out their places
 * and takes pairs apart. Names lie in 256-byte pages and symbols in pages of 64, both owned by R,
 * while each hash bucket chains its symbols through link. Add_Sym fills all three, Fnd_Sym follows
 * a bucket and Idx_sym goes through the pages. Sym_init must run before the first symbol is added
 * and makes all earlier symbol pointers invalid.
 */
#include "placer/symtab.h"

#include <cstdlib>

#include "placer/msg.h"

namespace placer {

int cells_per_block() { return R.fig_eq; }

// Leaves the upper-case name, brackets included, in R.hash_buf, where stored_name picks it up.
// Case never affects the bucket, even with -C: a3 gives (1 + 65) + (1 + 51) = 118, and 118 mod 32
// is bucket 22.
int Hash_sym(std::string_view name) {
    R.hash_buf.assign(name);
    // Brackets count neither in the length nor in the sum, so A[3] and A3
    // share a bucket.
    long sum = 0;
    for (char& c : R.hash_buf) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != '[' && c != ']') sum += 1 + static_cast<unsigned char>(c);
    }
    return static_cast<int>(sum % 32);
}

// name_pos is page times 256 plus offset, so 300 means page 1, offset 44. The byte there is the
// length and the text follows. The view points into the page and lives only as long as it does.
std::string_view sym_name(const sym& s) {
    if (!s.has_name) return {};
    std::size_t page = static_cast<std::size_t>(s.name_pos / 256);
    std::size_t off = static_cast<std::size_t>(s.name_pos % 256);
    if (page >= R.name_pages.size()) return {};
    const auto& t = R.name_pages[page]->text;
    std::size_t len = static_cast<unsigned char>(t[off]);
    return std::string_view(t.data() + off + 1, len);
}

namespace {

std::string stored_name(std::string_view name) {
    Hash_sym(name);
    return R.keep_case ? std::string(name) : R.hash_buf;
}

// Room for len + 1 bytes in the name pool; false after "MEM.ERR".
bool reserve_name(std::size_t len) {
    std::int32_t off = R.name_next % 256;
    // A name never crosses a page. A new page starts at offset 1, so 252 characters are the most
    // that pass this test (1 + 252 + 1 = 254), which is why callers cut names to that length.
    if (R.name_pages.empty() || off + static_cast<std::int32_t>(len) + 1 >= 255) {
        if (!take_page(static_cast<long long>(sizeof(name_page)))) return false;
        auto p = std::make_unique<name_page>();
        p->page_no = static_cast<std::int32_t>(R.name_pages.size());
        if (!R.name_pages.empty()) {
            p->prev = R.name_pages.back().get();
            R.name_pages.back()->next = p.get();
        }
        R.name_pages.push_back(std::move(p));
        R.name_next = R.name_pages.back()->page_no * 256 + 1;
    }
    return true;
}

// Numbers run from 0 without gaps, and a new page starts at each multiple of 64. Pages are not
// moved once made, so the returned pointer stays good until the table is cleared. The limit is
// what the 16-bit number can hold.
sym* New_sym() {
    int n = R.last_sym + 1;
    if (n > 32767) return nullptr;
    if (R.sym_pages.empty() || n % 64 == 0) {
        if (!take_page(static_cast<long long>(sizeof(sym_page)))) return nullptr;
        auto p = std::make_unique<sym_page>();
        if (!R.sym_pages.empty()) {
            p->prev = R.sym_pages.back().get();
            R.sym_pages.back()->next = p.get();
        }
        R.sym_pages.push_back(std::move(p));
    }
    sym_page& page = *R.sym_pages.back();
    page.last = static_cast<std::int16_t>(n);
    R.last_sym = static_cast<std::int16_t>(n);
    sym& s = page.slot[static_cast<std::size_t>(n % 64)];
    s = sym{};
    s.number = static_cast<std::int16_t>(n);
    return &s;
}

void trace_pair(sym* a, sym* b, std::string_view text) {
    if (!trace_on(11)) return;
    // Two lines: kinds and marks, then kind and place.
    auto kinds = [](sym* s) {
        return rj(sym_name(*s), 15) + rj(s->kind, 5) + rj(s->per_block[2], 5) + rj(s->use_kind, 5) + rj(s->list_mark, 5);
    };
    auto place = [](sym* s) { return rj(sym_name(*s), 15) + rj(s->kind, 5) + rj(s->block, 5) + rj(s->cell, 5) + rj(s->value, 5); };
    const std::string head = "%%%" + std::string(text);
    rpt(head + kinds(a) + rj(" ->", 4) + kinds(b) + "\n");
    rpt(head + place(a) + rj(" ->", 4) + place(b) + "\n");
}

// Takes b out of the attached chain of a: a, x, b, c becomes a, x, c. If b is not in that chain,
// whatever hangs behind b is moved to the end of it. Either way b ends up with nothing attached.
void unchain(sym* a, sym* b) {
    sym* prev = a;
    for (sym* p = a->attached; p; prev = p, p = p->attached) {
        if (p == b) {
            prev->attached = b->attached;
            b->attached = nullptr;
            return;
        }
    }
    sym* last = a;
    int guard = 0;
    while (last->attached && guard++ < 32768) last = last->attached;
    if (last != b) last->attached = b->attached;
    b->attached = nullptr;
}

void abs_refs(sym* s) {
    for (ref_chunk* c = s->refs.get(); c; c = c->next.get())
        for (int i = 0; i < c->count; ++i) c->entry[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::abs(c->entry[static_cast<std::size_t>(i)]));
}

// The order matters, as later steps override earlier ones: kind 7 of b is resolved first, then
// both kinds are cleared if neither symbol has signals, and last a kind held in per_block[2]
// replaces the result.
void pair_kinds(sym* a, sym* b) {
    if (b->kind == 7) b->kind = b->signals ? 4 : 1;
    if (!a->signals && !b->signals) a->kind = b->kind = -98;
    for (sym* s : {a, b})
        if (s->per_block[2] != -98) s->kind = s->per_block[2];
}

std::string pair_name(sym* a, sym* b) { return std::string(sym_name(*a)) + "/" + std::string(sym_name(*b)); }

}  // namespace

// Does not look for an existing symbol of the same name. The new one goes to the head of its
// bucket, so Fnd_Sym finds the latest.
sym* Add_Sym(std::string_view name_in, int value, int kind, int polarity) {
    std::string_view name = name_in.substr(0, 252);
    if (trace_on(9)) con("Add_Sym" + rj(name, 15) + rj(value, 8) + rj(kind, 8) + "\n");
    std::string nm = stored_name(name);
    int bucket = Hash_sym(name);
    // Room for the name is secured before New_sym advances last_sym, so a failure here leaves no
    // nameless symbol behind.
    if (!reserve_name(nm.size())) return nullptr;
    sym* s = New_sym();
    if (!s) return nullptr;
    s->name_len = static_cast<std::int16_t>(nm.size());
    s->kind = static_cast<std::int8_t>(kind);
    s->value = static_cast<std::int16_t>(value);
    s->signal_no = none;
    s->name_pos = R.name_next;
    s->polarity = static_cast<std::uint8_t>(polarity);
    s->fan_blocks = 0;
    s->link = R.buckets[static_cast<std::size_t>(bucket)];
    R.buckets[static_cast<std::size_t>(bucket)] = s;
    s->ref_word = static_cast<std::int16_t>(31 - bucket);
    auto& page = *R.name_pages[static_cast<std::size_t>(R.name_next / 256)];
    std::size_t off = static_cast<std::size_t>(R.name_next % 256);
    page.text[off] = static_cast<char>(nm.size());
    nm.copy(page.text.data() + off + 1, nm.size());
    s->has_name = true;
    R.name_next += static_cast<std::int32_t>(nm.size()) + 1;
    R.current = s;
    return s;
}

// Compares stored forms, so case counts only when keep_case is set, and that option must not
// change once symbols exist.
sym* Fnd_Sym(std::string_view name) {
    if (trace_on(9)) con("Fnd_Sym" + rj(name, 15) + "\n");
    std::string nm = stored_name(name.substr(0, 252));
    int bucket = Hash_sym(name.substr(0, 252));
    for (sym* s = R.buckets[static_cast<std::size_t>(bucket)]; s; s = s->link)
        if (s->name_len == static_cast<int>(nm.size()) && sym_name(*s) == nm) return s;
    return nullptr;
}

sym* Idx_sym(int n) {
    if (trace_on(9)) con("Idx_sym" + rj(n, 8) + "\n");
    if (n < 0) {
        Msg("INT.ERR", "Symbol lookup", Int_str(n));
        return nullptr;
    }
    if (n > R.last_sym) return nullptr;
    // Pages fill in order, so the first one whose last number reaches n holds it: 70 is past 63,
    // the end of a full first page, and lies in slot 6 of the second.
    for (auto& p : R.sym_pages)
        if (p->last >= n) return &p->slot[static_cast<std::size_t>(n % 64)];
    return nullptr;
}

// New values go into the last chunk, and a value already there is not added twice. The ninth entry
// opens a new chunk.
void Add_ref(int value, int n) {
    sym* s = Idx_sym(n);
    if (!s) return;
    if (!s->refs) s->refs = std::make_unique<ref_chunk>();
    ref_chunk* c = s->refs.get();
    while (c->next) c = c->next.get();
    for (int i = 0; i < c->count; ++i)
        if (c->entry[static_cast<std::size_t>(i)] == value) return;
    if (c->count < 8) {
        c->entry[c->count++] = static_cast<std::int16_t>(value);
    } else {
        c->next = std::make_unique<ref_chunk>();
        c->next->entry[0] = static_cast<std::int16_t>(value);
        c->next->count = 1;
    }
}

// Turns value into block and cell. Pin kinds look it up in pin_table as a pin number; the others,
// and pins beyond the table, count cells from 2. With 16 cells per block, 20 gives 18 / 16 + 1 =
// block 2 and 18 mod 16 + 1 = cell 3.
void Pin_loc(sym* s) {
    if (!s || s->value <= 0 || s->kind <= 0) return;
    s->place_state = 0;
    bool pin_kind = s->kind == 1 || s->kind == 3 || s->kind == 5 || (s->kind == 7 && !s->signals);
    if (pin_kind && s->value <= R.pin_count && s->value < 85) {
        s->block = R.pin_table[static_cast<std::size_t>(s->value)][0];
        s->cell = R.pin_table[static_cast<std::size_t>(s->value)][1];
    } else {
        int cpb = cells_per_block();
        if (cpb <= 0) return;
        s->block = static_cast<std::int8_t>((s->value - 2) / cpb + 1);
        s->cell = static_cast<std::int8_t>((s->value - 2) % cpb + 1);
    }
}

// use_kind is 1 unless the operator code shows the other case, so a missing page or symbol leaves
// it at 1. The byte at op_pos is taken as a symbol number, whose polarity decides which depth
// makes it 4.
void Sig_kind(sym* s) {
    if (!s || !s->signals) return;
    sig_rec* r = s->signals;
    s->use_kind = 1;
    if (!r->page || r->op_pos < 0 || r->op_pos >= op_page_size) return;
    sym* t = Idx_sym(r->page->code[static_cast<std::size_t>(r->op_pos)]);
    if (!t) return;
    int next = r->op_pos + 1 < op_page_size ? r->page->code[static_cast<std::size_t>(r->op_pos + 1)] : -1;
    if ((t->polarity == 1 && r->depth == 4) || (t->polarity == 0 && r->depth == 5 && next == 252)) s->use_kind = 4;
}

// The slash counts towards the 8 characters: COUNTER12 with polarity 0 becomes /COUNTER.
std::string Short_name(const sym& s) {
    std::string n = (s.polarity == 0 ? "/" : "") + std::string(sym_name(s));
    return n.substr(0, 8);
}
std::string Short_name2(const sym& s) {
    std::string n = (s.polarity == 0 ? "/" : "") + std::string(sym_name(s));
    return n.substr(0, 15);
}

// Separates a pair, and both keep their places if these are set and differ. Otherwise a keeps its
// value and b loses it, or the reverse if only b has one. Places are worked out before the trace,
// which prints them, and the trace runs before the links and kinds change.
void Pair_chk(int mode, sym* a, sym* b, std::string_view text) {
    if (!a || !b || a == b) return;
    if (mode < 1) Msg("PAIR.IG3", text, pair_name(a, b));
    else Msg("PAIR.IGN", text, pair_name(a, b));
    Pin_loc(a);
    Pin_loc(b);
    trace_pair(a, b, text);
    bool good = false;
    if (a->value > 0 && b->value > 0 && a->kind > 0 && b->kind > 0) {
        if (a->block == b->block && a->cell == b->cell && R.device_code != 228)
            Msg("PAIR.WN", "Bad Placements", pair_name(a, b));
        else
            good = true;
    }
    unchain(a, b);
    abs_refs(a);
    abs_refs(b);
    if (!good) {
        if (a->value > 0) b->value = not_set;
        else if (b->value > 0) a->value = not_set;
    }
    pair_kinds(a, b);
}

// Unlike Pair_chk, this does not compare places: if a has a value, b loses its own along with
// per_block[1], even when the two differ.
void Prt_pair(sym* a, sym* b, std::string_view text) {
    if (!a || !b || a == b) return;
    trace_pair(a, b, text);
    rpt(rj(pair_name(a, b), 25));
    unchain(a, b);
    if (a->value > 0) {
        b->value = not_set;
        b->per_block[1] = -98;
    } else if (b->value > 0) {
        a->value = not_set;
        a->per_block[1] = -98;
    }
    pair_kinds(a, b);
}

// Clears tables and results but leaves the options alone. Buckets, current and op_cur have to be
// reset together with the pages they point into, and name_next and last_sym must match the empty
// page lists.
void Sym_init() {
    if (trace_on(9)) con("Sym_init\n");
    for (auto& h : R.header) h.clear();
    R.buckets.fill(nullptr);
    R.errors = R.warnings = 0;
    R.pin_count = 0;
    R.dev_words.fill(0);
    R.progress = 0;
    for (auto& b : R.sm)
        for (auto& e : b) e = sm_entry{};
    for (auto& b : R.fo)
        for (auto& e : b) e = fo_entry{};
    for (auto& b : R.pc)
        for (auto& e : b) e = pc_entry{};
    for (auto& p : R.pin_table) p = {-98, -98};
    R.sig_array.assign(sig_array_size + 1, sig_rec{});
    R.more_sigs.clear();
    R.groups.assign(84, group_rec{});
    for (auto& r : R.member_mtx) r.fill(0);
    for (auto& r : R.cover_mtx) r.fill(0);
    R.hash_buf.clear();
    R.name_pages.clear();
    R.sym_pages.clear();
    R.op_pages.clear();
    R.op_cur = nullptr;
    R.name_next = 1;
    R.sig_count = 0;
    R.last_sym = -1;
    R.op_pos = -1;
    R.failures = 99;
    R.percent = 0;
    R.selector = 0;
    R.canvas_rows = R.canvas_cols = 0;
    R.sig_words.fill(not_set);
    R.blk_flags.fill(1);
    R.fits = 1;
    for (auto& s : R.init_sets) s = sym_set{};
    R.n_blocks = 0;
    R.pt_flag = 0;
    R.stop = 1;
    R.util = not_set;
    R.blocks.fill(block_rec{});
    R.current = nullptr;
}

}  // namespace placer
