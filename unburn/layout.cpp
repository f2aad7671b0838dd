// The device's fuse layout, its output records and the classing of every
// architecture fuse of the map into them.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/msg.h"
#include "unburn/unburn.h"

namespace {

ub_layout_state& L() { return ub_layout(); }
pdf_device* dev() { return ub_device().dev; }

// The device's cell list, as the description holds it: the cell read last
// first.
std::vector<const pdf_cell*> cells_in_list_order() {
    // An unset device gives an empty list, so loops over it simply do nothing.
    std::vector<const pdf_cell*> v;
    for (const pdf_cell* c = dev() ? dev()->cells : nullptr; c; c = c->next) v.push_back(c);
    return v;
}

int list_count(const pdf_num* n) {
    int k = 0;
    for (; n; n = n->next) ++k;
    return k;
}

bool has_type(char t, const char* types) { return std::strchr(types, t) != nullptr; }

void bug() {
    // The message does not stop the program; callers skip the fuse concerned and go on.
    std::fputs("UNBURN BUG\n", stdout);
    std::fflush(stdout);
}

// The first record of a pin whose function is one of `types` (all when
// types is empty); -1 when there is none.
int first_rec(int pin, const char* types) {
    const auto& r = L().recs;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (r[i].out_pin == pin && (!*types || has_type(r[i].out_type, types))) return static_cast<int>(i);
    return -1;
}

int rec_or_bug(int pin, const char* types) {
    // A caller must test for -1 before it uses the index, as rec() does no range check.
    const int i = first_rec(pin, types);
    if (i < 0) bug();
    return i;
}

// The record after i when it has the same first row; -1 otherwise.
int next_same_row(int i) {
    // Looking at the next record alone is enough because build_out_list leaves the records in
    // ascending order of first_row.
    auto& r = L().recs;
    if (i < 0 || i + 1 >= static_cast<int>(r.size())) return -1;
    return r[static_cast<std::size_t>(i + 1)].first_row == r[static_cast<std::size_t>(i)].first_row ? i + 1 : -1;
}

// The next record of the same pin after i; -1 when there is none.
int next_same_pin(int i) {
    // Records of one pin need not stand side by side, since they are sorted by row, so the whole
    // rest of the list is searched.
    auto& r = L().recs;
    if (i < 0) return -1;
    for (std::size_t k = static_cast<std::size_t>(i) + 1; k < r.size(); ++k)
        if (r[k].out_pin == r[static_cast<std::size_t>(i)].out_pin) return static_cast<int>(k);
    return -1;
}

// The reference points into the vector and does not survive an erase or a rebuild of the records.
out_rec& rec(int i) { return L().recs[static_cast<std::size_t>(i)]; }

// The range is half open: high itself is outside, so a next address equal to high means that no
// fuse is awaited.
bool in_range(const kind_range& k, int a) { return k.set && k.count > 0 && a >= k.low && a < k.high; }

// ---- pair bookkeeping ----

void pair_start() {
    // Opens the next pair of outputs that share product terms. A positive pair_partner marks a
    // pair still to be read; pair_fuse makes it negative when the pair is done, so each search
    // finds the next one.
    ub_layout_state& l = L();
    l.pair_rec = -1;
    l.pair_partner_rec = -1;
    for (std::size_t i = 0; i < l.recs.size(); ++i) {
        const out_rec& r = l.recs[i];
        if (has_type(r.out_type, "RSXYado") && r.pair_partner > 0) {
            l.pair_rec = static_cast<int>(i);
            break;
        }
    }
    if (l.pair_rec < 0) return;
    const int partner_pin = rec(l.pair_rec).pair_partner;
    for (std::size_t i = 0; i < l.recs.size(); ++i) {
        const out_rec& r = l.recs[i];
        // The partner may be of any type but r, s and t, and the record just found is not taken as
        // its own partner.
        if (r.out_pin == partner_pin && !has_type(r.out_type, "rst") && static_cast<int>(i) != l.pair_rec) {
            l.pair_partner_rec = static_cast<int>(i);
            break;
        }
    }
    // The owner's row count says how many fuse pairs follow. Both term counts are then cleared,
    // because pair_fuse counts them up again from the fuses.
    l.pair_left = rec(l.pair_rec).term_count;
    l.pair_index = 0;
    rec(l.pair_rec).term_count = 0;
    if (l.pair_partner_rec >= 0) rec(l.pair_partner_rec).term_count = 0;
}

// Takes the sharing fuses one at a time; two of them decide one term. The state pair 0, 1 gives it
// to the owner, 1, 0 to the partner and 0, 0 to neither, while 1, 1 is error 210.
void pair_fuse(int state) {
    ub_layout_state& l = L();
    if (l.pair_rec < 0) pair_start();
    // With no pair left to read, the fuse has no effect.
    if (l.pair_rec < 0) return;
    if (l.pair_first_state < 0) {
        l.pair_first_state = state;
        return;
    }
    const int first = l.pair_first_state;
    l.pair_first_state = -1;
    out_rec& r = rec(l.pair_rec);
    const std::size_t w = static_cast<std::size_t>(l.pair_index);
    if (first == 0 && state == 1) {
        ++r.term_count;
        // term_words keeps the decision for each term, 1 for the owner and 2 for the partner;
        // terms beyond its size are counted but not noted.
        if (w < r.term_words.size()) r.term_words[w] = 1;
    } else if (first == 1 && state == 0) {
        if (l.pair_partner_rec >= 0) ++rec(l.pair_partner_rec).term_count;
        if (w < r.term_words.size()) r.term_words[w] = 2;
    } else if (first == 1 && state == 1) {
        error_if(true, 210, std::string(1, static_cast<char>(ub_reader().letter)));
    }
    ++l.pair_index;
    if (l.pair_index < l.pair_left) return;
    const int shared = l.pair_left;
    out_rec& a = rec(l.pair_rec);
    // Both counts are taken before either is changed. With 8 shared terms, 3 for the owner and 4
    // for the partner, records with split 0 end with 8 - 4 = 4 and 8 - 3 = 5, so a term given to
    // neither counts for both.
    const int a_count = a.term_count;
    const int b_count = l.pair_partner_rec >= 0 ? rec(l.pair_partner_rec).term_count : 0;
    if (a.split == 0) a.term_count = static_cast<std::int16_t>(shared - b_count);
    // The negative number still names the partner but keeps pair_start from opening this pair
    // again.
    a.pair_partner = static_cast<std::int16_t>(-a.pair_partner);
    a.share_owner = l.pair_rec;
    a.share_code = 1;
    a.share_count = shared;
    a.share_first = a.first_row;
    if (l.pair_partner_rec >= 0) {
        out_rec& b = rec(l.pair_partner_rec);
        if (b.split == 0) b.term_count = static_cast<std::int16_t>(shared - a_count);
        if (b.pair_partner > 0) b.pair_partner = static_cast<std::int16_t>(-b.pair_partner);
        // Both records point to the same owner and the same first row; share_code tells which side
        // each one is.
        b.share_owner = l.pair_rec;
        b.share_code = 2;
        b.share_count = shared;
        b.share_first = a.first_row;
    }
    // Closing the pair makes the next fuse open a new one through pair_start.
    l.pair_rec = -1;
}

// ---- classing, addresses given per cell ----

void set_arch_fuse(int kind, int address, int state) {
    // Applies one architecture fuse to the output record of the pin that owns it. The kind's
    // sorted list gives the pin, and the kind and the device decide which record is changed and
    // whether a 1 or a 0 counts as set.
    ub_layout_state& l = L();
    kind_range& k = l.kinds[static_cast<std::size_t>(kind)];
    int pin = -1;
    std::size_t idx = 0;
    for (; idx < k.list.size(); ++idx)
        if (k.list[idx].second == address) {
            pin = k.list[idx].first;
            break;
        }
    // With addresses 10, 12 and 15, the fuse at 12 moves next to 15, and the one at 15 moves it to
    // high, which is outside the range. This happens before the pin test so that the walk goes on
    // regardless.
    k.next = idx + 1 < k.list.size() ? k.list[idx + 1].second : k.high;
    if (pin < 0) return;
    const bool one = state == 1;
    const bool m29 = device_is("29M16"), m29a = device_is("29MA16"), d610 = device_is("610") || device_is("630");
    int i;
    switch (kind) {
    case 1:
        if ((i = rec_or_bug(pin, "daoXYRS")) < 0) return;
        // The fuse flips the polarity that build_out_list took from the cell's marks; it does not
        // replace it.
        if (one) rec(i).polarity ^= 1;
        // On the 610 and 630 a neighbour with the same first row follows the same fuse, so it gets
        // the finished value and is not flipped by itself.
        if (d610 && next_same_row(i) >= 0) rec(i + 1).polarity = rec(i).polarity;
        break;
    case 2:
        if ((i = rec_or_bug(pin, "daoXYRS")) < 0) return;
        // The sense is reversed on the 610 and 630, where a 0 sets the bypass. A set bypass turns
        // the output into type 'o' whatever it was before.
        rec(i).byp_fuse = d610 ? !one : one;
        if (rec(i).byp_fuse) rec(i).out_type = 'o';
        break;
    case 3:
        // On the 29M16 the setting goes to the pin's first record of any type, elsewhere to its
        // 't' record.
        if ((i = rec_or_bug(pin, m29 ? "" : "t")) < 0) return;
        rec(i).k3 = !one;
        if (m29 && rec(i).k3 && next_same_pin(i) >= 0) rec(next_same_pin(i)).k3 = 1;
        break;
    case 4:
        if ((i = rec_or_bug(pin, m29 ? "" : "t")) < 0) return;
        if (one) rec(i).k4 ^= 1;
        break;
    case 5:
        if ((i = rec_or_bug(pin, m29a ? "c" : "")) < 0) return;
        if (!one) rec(i).k5 ^= 1;
        if (m29) {
            // The 29M16 setting also goes to the pin's second record, and from there to a
            // neighbour in the same row.
            const int n = next_same_pin(i);
            if (n >= 0) {
                if (!one) rec(n).k5 ^= 1;
                if (next_same_row(n) >= 0) rec(n + 1).k5 = rec(n).k5;
            }
        }
        break;
    case 6:
        if ((i = rec_or_bug(pin, "dao")) < 0) return;
        if (!one) rec(i).dpath_fuse ^= 1;
        break;
    case 7:
    case 11:
        // Kinds 7 and 11 set the same field. Off the 29M16, kind 11 puts it on the pin's 'c'
        // record and kind 7 on the main one.
        if ((i = rec_or_bug(pin, m29 ? "" : kind == 11 ? "c" : "dao")) < 0) return;
        rec(i).ck_fuse = one;
        if (m29) {
            const int n = next_same_pin(i);
            if (n >= 0) {
                rec(n).ck_fuse = one;
                if (next_same_row(n) >= 0) rec(n + 1).ck_fuse = rec(n).ck_fuse;
            }
        }
        break;
    case 8:
        if ((i = rec_or_bug(pin, "dao")) < 0) return;
        if (m29 || m29a) {
            rec(i).latch_fuse = one;
            // The bypass wins over the latch fuse: with byp_fuse set the type is 'o', otherwise 1
            // gives 'd' and 0 gives 'a'. byp_fuse counts as it stands at this moment, so a bypass
            // fuse read later can still change the type.
            rec(i).out_type = rec(i).byp_fuse ? 'o' : rec(i).latch_fuse ? 'd' : 'a';
        } else {
            // Here a 0 flips the stored value, and a result other than 0 makes the output type
            // 'a'.
            if (!one) rec(i).latch_fuse ^= 1;
            if (rec(i).latch_fuse) rec(i).out_type = 'a';
        }
        break;
    case 9:
        if ((i = rec_or_bug(pin, m29 ? "" : "t")) < 0) return;
        rec(i).k9 = one;
        if (m29 && one && next_same_pin(i) >= 0) rec(next_same_pin(i)).k9 = 1;
        break;
    case 10:
        if ((i = rec_or_bug(pin, "dao")) < 0) return;
        // On the 26V12 the meaning depends on the bypass: fb_fuse becomes 1 when the fuse and the
        // bypass agree, both 1 or both 0.
        if (device_is("26V12")) rec(i).fb_fuse = (one == (rec(i).byp_fuse != 0));
        else if (m29 || m29a || d610) {
            if (one) rec(i).fb_fuse ^= 1;
        } else if (!one) rec(i).fb_fuse ^= 1;
        if (next_same_row(i) >= 0) rec(i + 1).fb_fuse = rec(i).fb_fuse;
        break;
    case 12:
        if ((i = rec_or_bug(pin, d610 ? "c" : "dao")) < 0) return;
        rec(i).k12 = one;
        break;
    case 13:
        if ((i = rec_or_bug(pin, "dao")) < 0) return;
        rec(i).k13 = one;
        if (d610 && next_same_row(i) >= 0) rec(i + 1).k13 = rec(i).k13;
        break;
    default: break;
    }
}

// Classes a fuse when each cell gives its own addresses. The ranges of several kinds may overlap,
// so a kind takes the fuse just when it is the address that kind awaits next. Fuses must therefore
// come in ascending order with none left out, or a kind would go on waiting for an address already
// passed.
void class_per_cell(int a, int state) {
    ub_layout_state& l = L();
    // init_fuse_tables clears the flag, so the lists are built again at the first fuse of each
    // pass.
    if (!l.lists_built) build_arch_fuse_lists();
    // The order decides which kind gets an address that two of them await; the first match takes
    // it and the search ends.
    static const int order[] = {12, 13, 10, 6, 11, 7, 9, 8, 1, 2, 3, 4, 5};
    for (int k : order) {
        const kind_range& kr = l.kinds[static_cast<std::size_t>(k)];
        if (in_range(kr, a) && a == kr.next) {
            set_arch_fuse(k, a, state);
            return;
        }
    }
}

// ---- classing, blocks after the array ----

void class_blocks(int a, int state) {
    // Classes a fuse by the block its address falls in. The first block that holds the address
    // takes the fuse, even when no cell or record matches it.
    ub_layout_state& l = L();
    ub_device_state& d = ub_device();
    const bool one = state == 1;
    const bool hd = device_is("16V8HD"), m29 = device_is("29M16") || device_is("29MA16");
    // Just kind 10 is followed through a sorted list here, because it goes through set_arch_fuse,
    // which needs one. The other cell kinds look the address up among the cells.
    if (!l.kind10_built) {
        kind_range& k10 = l.kinds[10];
        k10.list.clear();
        for (const pdf_cell* c : cells_in_list_order()) {
            const int ad = cell_kind_address(c, 10);
            if (ad) k10.list.push_back({c->cell_number, ad});
        }
        std::stable_sort(k10.list.begin(), k10.list.end(), [](auto& x, auto& y) { return x.second < y.second; });
        k10.next = k10.list.empty() ? k10.low : k10.list.front().second;
        l.kind10_built = true;
    }
    int i, pin;
    if (in_range(l.kinds[10], a)) {
        // An address inside the block that is not the awaited one is passed over without effect.
        if (a == l.kinds[10].next) set_arch_fuse(10, a, state);
        return;
    }
    if (in_range(l.kinds[11], a)) {
        // The loop does not stop at the first match, since several cells may name the same kind 11
        // fuse.
        for (const pdf_cell* c : cells_in_list_order())
            if (cell_kind_address(c, 11) == a && (i = rec_or_bug(c->cell_number, "dao")) >= 0) {
                rec(i).ck_fuse = one;
                if (next_same_row(i) >= 0) rec(i + 1).ck_fuse = rec(i).ck_fuse;
            }
        return;
    }
    if (in_range(l.kinds[1], a)) {
        if ((pin = find_cell_by_fuse(1, a)) >= 0 && (i = rec_or_bug(pin, "daoXYSR")) >= 0) {
            if (one) rec(i).polarity ^= 1;
            // The neighbour in the same row copies the finished polarity, so the two agree even if
            // they differed before.
            if (next_same_row(i) >= 0) rec(i + 1).polarity = rec(i).polarity;
        }
        return;
    }
    if (in_range(l.kinds[8], a)) {
        if ((pin = find_cell_by_fuse(8, a)) >= 0) {
            // On the 16V8HD in variant 1, a 1 here also empties the type 'a' records that name
            // this pin as their latch_pin.
            if (hd && d.variant == 1 && one)
                for (out_rec& r : l.recs)
                    if (r.out_type == 'a' && r.latch_pin == pin) r.term_count = 0;
            if ((i = rec_or_bug(pin, "dao")) >= 0) {
                rec(i).latch_fuse = one;
                if (hd && !one && pin >= 0 && pin < static_cast<int>(l.pin_recs.size())) l.pin_recs[static_cast<std::size_t>(pin)].state = 2;
                // The 29M16 and 29MA16 read a 0 as type 'a', the other devices a 1. The opposite
                // state leaves the type as it was.
                if (m29 ? rec(i).latch_fuse == 0 : rec(i).latch_fuse == 1) rec(i).out_type = 'a';
            }
        }
        return;
    }
    if (hd && in_range(l.latch, a)) {
        // Pins with the same latch address are all set by the one fuse, so the loop runs through
        // the whole table.
        for (pin_rec& p : l.pin_recs)
            if (p.latch_addr == a && !one) p.state = 2;
        return;
    }
    if (in_range(l.kinds[13], a)) {
        if ((pin = find_cell_by_fuse(13, a)) >= 0 && (i = rec_or_bug(pin, "d")) >= 0) rec(i).k13 = !one;
        return;
    }
    if (in_range(l.kinds[2], a)) {
        if ((pin = find_cell_by_fuse(2, a)) < 0) return;
        // build_out_list sets byp_fuse on main records whose cell has a kind 2 fuse. The search
        // asks for that mark, so records already read as not bypassed are left out.
        i = -1;
        for (std::size_t k = 0; k < l.recs.size(); ++k)
            if (l.recs[k].out_pin == pin && has_type(l.recs[k].out_type, "daoXYRS") && l.recs[k].byp_fuse) {
                i = static_cast<int>(k);
                break;
            }
        if (i < 0) {
            bug();
            return;
        }
        rec(i).byp_fuse = one;
        if (one) rec(i).out_type = 'o';
        // last is the final record this fuse has covered, either the one found or its neighbour in
        // the same row; the 22IP6 step goes on from there.
        int last = i;
        if (next_same_row(i) >= 0) {
            rec(i + 1).byp_fuse = rec(i).byp_fuse;
            rec(i + 1).out_type = rec(i).out_type;
            last = i + 1;
        }
        if (device_is("22IP6") && last + 1 < static_cast<int>(l.recs.size())) {
            if (rec(last).byp_fuse) {
                // A bypassed 22IP6 output takes over the terms of the record after it, so 5 and 3
                // terms become one record of 8. Clearing pair_partner keeps pair_start from
                // choosing it.
                rec(last).term_count = static_cast<std::int16_t>(rec(last).term_count + rec(last + 1).term_count);
                rec(last).pair_partner = 0;
                // Later records move down by one here, so indexes and references to them taken
                // earlier must not be used afterwards.
                l.recs.erase(l.recs.begin() + last + 1);
            } else {
                rec(last + 1).byp_fuse = rec(last).byp_fuse;
            }
        }
        return;
    }
    if (in_range(l.pair, a)) {
        if (device_is("22IP6")) {
            // On the 22IP6 the two fuses of a pair do not stand side by side, so the states are
            // collected up to the last address of the block and matched afterwards.
            l.pair_states.push_back(static_cast<signed char>(state));
            if (a == l.pair.high - 1) {
                const int half = l.pair_total / 2;
                for (int k = 0; k < half; ++k) {
                    // State 0 goes with state 54, state 1 with state 55 and so on. A second state
                    // beyond the collected ones counts as 0.
                    const std::size_t j = static_cast<std::size_t>(k) + 54;
                    pair_fuse(l.pair_states[static_cast<std::size_t>(k)]);
                    pair_fuse(j < l.pair_states.size() ? l.pair_states[j] : 0);
                }
            }
        } else {
            // On the other devices the two fuses of a pair follow each other and can go in as they
            // come.
            pair_fuse(state);
        }
        return;
    }
    if (in_range(l.select, a)) {
        l.select_bits[static_cast<std::size_t>(a - l.select.low)] = one;
        return;
    }
    if (in_range(l.kinds[3], a)) {
        if ((pin = find_cell_by_fuse(3, a)) >= 0 && (i = rec_or_bug(pin, "t")) >= 0 && one) {
            // A term_count of -1 is a mark and not a number of terms, so code that adds up counts
            // has to test for it.
            rec(i).term_count = -1;
            rec(i).pair_partner = 0;
        }
        return;
    }
    if (in_range(l.signature, a)) {
        const int off = a - l.signature.low;
        // The digit in progress is kept from call to call, so the signature fuses must come in
        // ascending order; it starts afresh at each fourth fuse.
        static int nibble = 0;
        if (off % 4 == 0) nibble = 0;
        // The first fuse is the lowest bit: 1, 0, 1, 1 makes 1 + 4 + 8 = 13, the digit D. The
        // digit is stored when its fourth fuse arrives.
        if (one) nibble |= 1 << (off % 4);
        if (off % 4 == 3) {
            static const char hex[] = "0123456789ABCDEF";
            const std::size_t p = static_cast<std::size_t>(off / 4);
            if (l.signature_text.size() <= p) l.signature_text.resize(p + 1, '0');
            l.signature_text[p] = hex[nibble & 15];
        }
        return;
    }
    if (in_range(l.collector, a)) {
        const std::size_t p = static_cast<std::size_t>(a - l.collector.low);
        if (l.collector_text.size() <= p) l.collector_text.resize(p + 1, '1');
        // The text holds the opposite of the fuse, and places not yet read show '1', the same as a
        // fuse of 0.
        l.collector_text[p] = one ? '0' : '1';
        return;
    }
    // Both ends of the window belong to it, unlike the half-open ranges tested by in_range.
    if (d.has_window && a >= d.window_low && a <= d.window_high) {
        if ((pin = find_cell_by_fuse(14, a)) >= 0 && (i = rec_or_bug(pin, "dao")) >= 0) rec(i).k9 = static_cast<std::int16_t>(state);
        return;
    }
}

} // namespace

// The one layout state of the program, made at the first call and shared by reference, so a change
// made through one call is seen by the others.
ub_layout_state& ub_layout() {
    static ub_layout_state s;
    return s;
}

// The whole name must match, so a 16V8HD does not count as a 16V8 here.
bool device_is(const char* name) { return ub_device().kept_name == name; }

pdf_cell* ub_cell(int pin) {
    for (pdf_cell* c = dev() ? dev()->cells : nullptr; c; c = c->next)
        if (c->cell_number == pin) return c;
    return nullptr;
}

pdf_row* ub_cell_row(int pin) {
    for (pdf_row* r = ub_device().arr ? ub_device().arr->rows : nullptr; r; r = r->next)
        if (r->cell_number == pin) return r;
    return nullptr;
}

// Gives the fuse address a cell has for one kind, or 0 when it has none; callers rely on 0 never
// being a real address. Kinds 1 to 13 are counted into the layout, while kind 14 is used just for
// the window lookup.
int cell_kind_address(const pdf_cell* c, int kind) {
    switch (kind) {
    case 1: return c->stmt_1199_value;
    case 2: return c->stmt_1210_value;
    case 3: return c->stmt_1220_value;
    case 4:
    case 5:
        // Kinds 4 and 5 come from the same statement and its first number tells them apart, 53 for
        // kind 4 and 50 for kind 5. A cell thus has at most one of the two, and a second number of
        // -1 means none.
        if (c->stmt_1280_first && c->stmt_1280_second && c->stmt_1280_first[0] == (kind == 4 ? 53 : 50) &&
            c->stmt_1280_second[0] != -1)
            return c->stmt_1280_second[0];
        return 0;
    case 6: return c->stmt_4000_value;
    case 7: return c->stmt_1410_value;
    case 8: return c->stmt_4005_value;
    case 9: return c->stmt_1225_value;
    case 10: return c->stmt_1310_second;
    // An address equal to the kind 7 one is reported as none, so that one fuse is not counted
    // under two kinds.
    case 11: return c->stmt_1415_value != c->stmt_1410_value ? c->stmt_1415_value : 0;
    case 12: return c->stmt_4015_value;
    case 13: return c->stmt_4020_value;
    case 14: return c->stmt_1500_value;
    default: return 0;
    }
}

int cell_ext_pin(const pdf_cell* c) {
    return (dev() && (dev()->option_word_18 & 8)) ? c->flag7_field_2 : c->flag7_field_1;
}

// When several cells name the same address, the first in list order is returned; -1 means that
// none does.
int find_cell_by_fuse(int kind, int address) {
    for (const pdf_cell* c : cells_in_list_order())
        if (cell_kind_address(c, kind) == address && address != 0) return c->cell_number;
    return -1;
}

// Sets up the layout for a new pass over the map: it clears the old state, counts the fuses of
// each kind, places their ranges and resets the reader. The device must be loaded, as its
// description is used without a test. Since the lists are marked as not built, the classing
// functions make them again when needed.
void init_fuse_tables() {
    ub_layout_state& l = L();
    ub_device_state& d = ub_device();
    const pdf_device* v = d.dev;
    l.kinds = {};
    l.pair = l.select = l.latch = l.signature = l.collector = kind_range{};
    l.signature_text.clear();
    l.collector_text.clear();
    l.lists_built = l.kind10_built = false;
    l.pair_rec = -1;
    l.pair_first_state = -1;
    l.pair_states.clear();
    ub_reader_state& r = ub_reader();
    r.expected = "0000";
    r.file_tx = "0000";
    l.pins = v->pin_count;
    // Pin numbers index the table directly, so it has one more entry than there are pins and entry
    // 0 stands for no pin.
    l.pin_recs.assign(static_cast<std::size_t>(std::max(0, static_cast<int>(v->pin_count))) + 1, pin_rec{});
    l.rows = v->header_value_2;
    l.row_len = v->header_value_3;
    const int left_rows = list_count(v->list_27), left_cols = list_count(v->list_28);
    // Rows and columns named in the two lists have no fuses in the map. With 72 rows of which 8
    // are listed, and 32 columns with none listed, 64 * 32 = 2048 fuses remain, so first_arch is
    // 2048.
    l.used_rows = std::max(0, l.rows - left_rows);
    l.used_cols = std::max(0, l.row_len - left_cols);
    l.layout = v->option_word_10;
    long count = 0;
    // 16V8HD: its latch table.
    if (device_is("16V8HD")) {
        const pdf_table_1213& t = v->stmt_1213;
        // The table is read from index 1 up to and including count; entries with address 0 are
        // skipped.
        for (int i = 1; i <= t.count; ++i) {
            const int a = t.second ? t.second[i] : 0;
            if (a == 0) continue;
            if (!l.latch.set || a < l.latch.low) l.latch.low = a;
            l.latch.set = true;
            ++l.latch.count;
            const int pin = t.third ? t.third[i] : 0;
            if (pin > 0 && pin < static_cast<int>(l.pin_recs.size())) l.pin_recs[static_cast<std::size_t>(pin)].latch_addr = a;
        }
        count += l.latch.count;
    }
    l.pair_total = 0;
    for (const pdf_cell* c = v->cells; c; c = c->next) {
        // Each cell with a partner adds its rows. Two cells of 8 rows that name each other add 16,
        // which is two fuses for each of the 8 shared terms.
        if (c->flag9_value != 0) l.pair_total += c->row_count;
        for (int k = 1; k <= 13; ++k) {
            const int a = cell_kind_address(c, k);
            if (a == 0) continue;
            kind_range& kr = l.kinds[static_cast<std::size_t>(k)];
            if (!kr.set || a < kr.low) kr.low = a;
            // Until the count is done, high is the last address itself; it is moved one further
            // when the ranges are finished.
            if (!kr.set || a > kr.high) kr.high = a;
            kr.set = true;
            ++kr.count;
        }
    }
    // A single select fuse or none counts as no select block.
    l.select_count = v->option_word_17 >= 2 ? v->option_word_17 : 0;
    if (device_is("22IP6")) {
        l.pair_total *= 2;
        l.kinds[1].count *= 2;
    }
    l.first_arch = l.used_rows * l.used_cols;
    // Fuse addresses are 16-bit: a description whose array alone passes that
    // is no usable description.
    fatal_if(l.first_arch > 65535 || l.used_cols > 128, 121);
    long extra = 0;
    if (device_is("10H20GR8")) extra = 32;
    if (d.variant > 0) {
        extra = v->index_value_4;
        // The first test looks at the start of the name, so it takes in the 16V8HD too, while the
        // 20V8 has to match in full.
        if (d.kept_name.rfind("16V8", 0) == 0 || d.kept_name == "20V8") extra += l.rows;
        // Counting both ends, the window has high - low + 1 fuses; two more are added to that.
        extra += d.window_high - d.window_low + 3;
    }
    if (device_is("610") || device_is("630")) extra += 2;
    count += l.pair_total + l.select_count + extra;
    for (int k = 1; k <= 13; ++k) count += l.kinds[static_cast<std::size_t>(k)].count;
    count += l.first_arch;
    // The sum is kept as a long and checked before it is narrowed to int.
    fatal_if(count > 65535, 121);
    l.fuse_count = static_cast<int>(count);
    // The larger of the counted total and the description's own value is the bound, so neither one
    // alone cuts off addresses that the other admits.
    l.fuse_limit = std::max<int>(l.fuse_count, v->index_value_3);
    // Ranges: per cell they run from the lowest address to past the highest.
    for (int k = 1; k <= 13; ++k) {
        kind_range& kr = l.kinds[static_cast<std::size_t>(k)];
        if (kr.set) kr.high += 1;
    }
    // Layout 0 packs the blocks one after another behind the array and so replaces the ranges
    // found from the cells. Other layouts keep those ranges.
    if (l.layout == 0) {
        int at = l.first_arch;
        // Gives the next n addresses to a block. From 2048, two blocks of 8 get 2048 to 2055 and
        // 2056 to 2063; a block of 0 fuses is marked unset, so in_range refuses it.
        auto place = [&](kind_range& kr, int n) {
            kr.low = at;
            kr.high = at + n;
            kr.count = n;
            kr.set = n > 0;
            at += n;
        };
        if (l.kinds[4].count) place(l.kinds[4], l.kinds[4].count);
        std::vector<int> order;
        for (const pdf_num* n = v->list_9; n; n = n->next) order.push_back(n->value);
        // Without a list in the description the blocks come in this order. The codes are not the
        // kind numbers: 3 is the pair block, 4 the select block, 5 kind 3 and 6 kind 8.
        if (order.empty()) order = {1, 2, 3, 4, 5};
        for (int code : order) {
            switch (code) {
            case 1: place(l.kinds[1], l.kinds[1].count); break;
            case 2: place(l.kinds[2], l.kinds[2].count); break;
            case 3: place(l.pair, l.pair_total); break;
            case 4: place(l.select, l.select_count); break;
            case 5: place(l.kinds[3], l.kinds[3].count); break;
            case 6: place(l.kinds[8], l.kinds[8].count); break;
            default: break;
            }
        }
        if (l.kinds[11].count) place(l.kinds[11], l.kinds[11].count);
        if (l.kinds[10].count) place(l.kinds[10], l.kinds[10].count);
    }
    // The latch fuses are taken as one unbroken run from the lowest address.
    if (l.latch.set) l.latch.high = l.latch.low + l.latch.count;
    l.select_bits.assign(static_cast<std::size_t>(l.select_count), 0);
    if (d.variant > 0 && v->stmt_1540_b > 0) {
        l.signature.low = v->stmt_1540_a;
        l.signature.count = v->stmt_1540_b;
        l.signature.high = l.signature.low + l.signature.count;
        l.signature.set = true;
    }
    if (v->stmt_1550_count > 0) {
        // The block begins at the lowest address that a cell names, while its length comes from
        // the device's own count.
        int low = -1;
        for (const pdf_cell* c = v->cells; c; c = c->next)
            if (c->stmt_1550_value > 0 && (low < 0 || c->stmt_1550_value < low)) low = c->stmt_1550_value;
        if (low >= 0) {
            l.collector.low = low;
            l.collector.count = v->stmt_1550_count;
            l.collector.high = low + l.collector.count;
            l.collector.set = true;
            l.collector_text.assign(static_cast<std::size_t>(l.collector.count), '1');
        }
    }
    // The division rounds up, so 64 fuses give 16 digits and 65 would give 17.
    if (l.signature.set) l.signature_text.assign(static_cast<std::size_t>((l.signature.count + 3) / 4), '0');
    // This has to follow the placing of the blocks, because place() changes low.
    for (int k = 1; k <= 13; ++k) l.kinds[static_cast<std::size_t>(k)].next = l.kinds[static_cast<std::size_t>(k)].low;
    // The seen flags start afresh so that a second pass does not report every field as a repeat.
    // seen_f_once and default_state are left alone, which keeps the default state found first.
    r.seen_c = r.seen_f = r.seen_g = r.seen_qf = r.seen_qp = r.seen_qv = false;
    r.no_l = true;
    r.no_vector = true;
    r.l_closed = false;
    r.next_addr = 0;
    r.fsum = fuse_sum{};
}

// Builds the output records from the cells: candidates are collected for each cell's main output
// and its control rows, sorted by row and turned into records. init_fuse_tables must have run
// first, since it sizes the pin table written here. The records must be complete before
// architecture fuses are classed into them.
void build_out_list() {
    ub_layout_state& l = L();
    ub_device_state& d = ub_device();
    struct slot {
        char type;
        int row;
        const pdf_cell* cell;
        int first, count, oe;
    };
    std::vector<slot> slots;
    const bool ip6 = device_is("22IP6"), m29 = device_is("29M16");
    for (const pdf_cell* c : cells_in_list_order()) {
        char main = c->storage_kind == 1 ? 'd' : c->storage_kind == 2 ? 'a' : 'o';
        const pdf_row* rw = ub_cell_row(c->cell_number);
        int first = c->first_row, count = c->row_count;
        int oe = rw ? rw->value_1 : 0;
        if (d.variant == 1 && c->extra_number != 4 && d.has_window) {
            const int off = c->stmt_1500_value - d.window_low;
            // A cell whose address lies outside the window gets mode 0 and is then treated as type
            // 'd'.
            const int mode = (off >= 0 && off < static_cast<int>(d.window.size())) ? d.window[static_cast<std::size_t>(off)] : 0;
            if (mode == 1) main = 'o';
            else {
                main = 'd';
                ++count;
                // An oe row in front of the output's own rows is taken in as its first term. With
                // oe 1, first 2 and 7 rows, the count is already 8 and the output covers rows 1 to
                // 8; oe becomes 0, so no 't' record is made.
                if (oe && oe < first) {
                    first = oe;
                    oe = 0;
                }
                if (c->cell_number > 0 && c->cell_number < static_cast<int>(l.pin_recs.size()))
                    l.pin_recs[static_cast<std::size_t>(c->cell_number)].state = 1;
            }
        }
        const int last = first + count - 1;
        // On the 22IP6 the main candidate gets row 0 and is dropped below. The X, Y, S and R
        // candidates take its place.
        slots.push_back({main, ip6 ? 0 : first, c, first, count, oe});
        slots.push_back({'t', oe, c, first, count, oe});
        slots.push_back({'c', rw ? rw->value_2 : 0, c, first, count, oe});
        slots.push_back({'s', rw ? rw->value_3 : 0, c, first, count, oe});
        slots.push_back({'r', rw ? rw->value_4 : 0, c, first, count, oe});
        slots.push_back({'p', rw ? rw->value_5 : 0, c, first, count, oe});
        slots.push_back({'b', rw ? static_cast<int>(rw->quotient) : 0, c, first, count, oe});
        if (d.variant != 1 && ip6) {
            slots.push_back({'X', c->mark_4 ? first : 0, c, first, count, oe});
            slots.push_back({'Y', c->mark_4 ? last : 0, c, first, count, oe});
            slots.push_back({'S', c->mark_6 ? first : 0, c, first, count, oe});
            slots.push_back({'R', c->mark_6 ? last : 0, c, first, count, oe});
        }
    }
    // Sorting downwards and reversing at the end gives ascending rows. Among equal rows the later
    // candidate then comes first, an order that next_same_row and first_rec depend on.
    std::stable_sort(slots.begin(), slots.end(), [](const slot& a, const slot& b) { return a.row > b.row; });
    l.recs.clear();
    for (const slot& s : slots) {
        // Row 0 or less means that the cell has no such row, so no record is made.
        if (s.row <= 0) continue;
        const pdf_cell* c = s.cell;
        out_rec r;
        r.out_pin = c->cell_number;
        // Every record of a cell with extra_number 4 gets type 'a', control rows included. The
        // choice of fields below therefore goes by the candidate's type and not by the record's.
        r.out_type = c->extra_number == 4 ? 'a' : s.type;
        const bool main_kind = has_type(s.type, "RSXYdao");
        r.split = s.type == 'R' || s.type == 'Y' ? 0 : s.type == 'S' || s.type == 'X' ? 1 : c->mark_8;
        // The polarity starts as 1 when exactly one of the two marks is set; the kind 1 fuse may
        // flip it later.
        r.polarity = static_cast<std::int16_t>((c->mark_0 != 0) ^ (c->mark_1 != 0));
        const int ext = cell_ext_pin(c);
        r.ext_flag = ext != 0;
        r.ext_pin = static_cast<std::int16_t>(ext != 0 ? ext : -1);
        r.latch_pin = c->flag12_value;
        r.select_index = c->flag13_value;
        if (main_kind) {
            // R and Y start at the last row: first row 5 with 8 rows gives 12. S and X start at
            // the first, so the two halves of an output have different first rows.
            r.first_row = static_cast<std::int16_t>((s.type == 'R' || s.type == 'Y') ? s.first + s.count - 1 : s.first);
            r.term_count = static_cast<std::int16_t>(s.count);
            r.pair_partner = c->flag9_value;
            // A cell with a kind 2 fuse starts as bypassed until the fuse is read, and
            // class_blocks finds the record by this mark.
            r.byp_fuse = cell_kind_address(c, 2) != 0;
            if (!m29) {
                r.xor_first = c->flag10_value;
                r.xor_second = c->flag11_value;
            }
        } else {
            r.first_row = static_cast<std::int16_t>(s.row);
            r.term_count = 1;
            if (m29 && s.type == 't') {
                r.xor_first = c->flag10_value;
                r.xor_second = c->flag11_value;
                // On the 29M16 the two xor counts belong to the 't' record, whose number of terms
                // is their sum; on other devices the main record holds them.
                r.term_count = static_cast<std::int16_t>(r.xor_first + r.xor_second);
            }
        }
        l.recs.push_back(r);
    }
    std::reverse(l.recs.begin(), l.recs.end());
}

void build_arch_fuse_lists() {
    ub_layout_state& l = L();
    for (int k = 1; k <= 13; ++k) {
        kind_range& kr = l.kinds[static_cast<std::size_t>(k)];
        kr.list.clear();
        for (const pdf_cell* c : cells_in_list_order()) {
            const int a = cell_kind_address(c, k);
            if (a) kr.list.push_back({c->cell_number, a});
        }
        // set_arch_fuse walks the list to find the address awaited next, so the list has to be in
        // ascending order.
        std::stable_sort(kr.list.begin(), kr.list.end(), [](auto& x, auto& y) { return x.second < y.second; });
        if (!kr.list.empty()) {
            // high is set one past the last listed address, the value that next takes when the
            // list is used up.
            kr.high = kr.list.back().second + 1;
            kr.next = kr.list.front().second;
        }
    }
    l.lists_built = true;
}

void class_fuse(int address, int state) {
    ub_layout_state& l = L();
    if (address < l.first_arch) {
        return; // array fuses: read again by the row stream
    }
    // Layout -1 gives an address for each cell; every other value is classed by blocks.
    if (l.layout == -1) class_per_cell(address, state);
    else class_blocks(address, state);
}

// Lists the numbers of the outputs that are not bypassed and have polarity 1. It reads type,
// bypass and polarity as the fuses left them, so the architecture fuses must have been classed
// before.
void mark_bypass_cols() {
    ub_names_state& n = ub_names();
    n.marked.clear();
    int number = 0;
    for (const out_rec& r : L().recs) {
        if (!has_type(r.out_type, "dao")) continue;
        // Every d, a or o record takes a number, counted from 1 in row order, whether it is marked
        // or not. If just the second and third of four qualify, the list is 2, 3.
        ++number;
        if (r.out_type != 'o' && r.byp_fuse == 0 && r.polarity == 1) n.marked.push_back(number);
    }
}
