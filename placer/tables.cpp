/*
 * Keeps signal records, operator codes and block membership in the shared state R, and spreads
 * block 1's device description over the other blocks. Operator codes go on a small stack or into
 * linked pages, where New_op_page must reserve room before sav_op writes. A signal record notes
 * the page, position and stack depth current when it is made, so its place depends on what was
 * written before. Bld_tables drives the device half: links are copied, then reversed into fan-out
 * lists, then counted.
 */
#include "placer/tables.h"

#include <cstdlib>

#include "placer/msg.h"
#include "placer/symtab.h"

namespace placer {

// Only a symbol's first record takes a slot in sig_array and a signal number; numbers start at 1
// because the count is raised before it serves as index. Later records share that number. With
// first set, the new record becomes the head and takes over the old head's inputs. Otherwise it
// goes right behind the head, so records A, B, C made in that order read A, C, B.
sig_rec* lnk_equ(sym* s, bool first) {
    if (!s) {
        Msg("OUT.FILE", "Design Doc is ", report_as_created());
        Msg("ABORT", "Corrupt Design File", "");
        Quit(-2);
    }
    sig_rec* r;
    sig_rec* old_first = s->signals;
    if (!old_first) {
        if (R.sig_count >= sig_array_size) {
            Msg("INT.ERR", "Sig_array Overflow", "lnk_equ");
            return nullptr;
        }
        ++R.sig_count;
        r = &R.sig_array[static_cast<std::size_t>(R.sig_count)];
        *r = sig_rec{};
        s->signal_no = R.sig_count;
    } else {
        // Each extra record is an allocation of its own, owned by more_sigs, so the raw pointers
        // in the signal lists stay valid when the vector grows.
        R.more_sigs.push_back(std::make_unique<sig_rec>());
        r = R.more_sigs.back().get();
    }
    r->next = nullptr;
    r->symbol = s;
    r->depth = static_cast<std::int16_t>(Stk_depth());
    r->op_pos = R.op_pos;
    r->page = R.op_cur;
    r->sig_aux_6 = 1;
    r->links_used = 0;
    r->sig_aux_1 = 3;
    r->pt = 1;
    r->first_sig_no = static_cast<std::uint8_t>(s->signal_no);
    r->sig_aux_2 = r->sig_aux_3 = r->sig_aux_4 = r->sig_aux_5 = not_set;
    if (old_first) {
        r->sig_aux_2 = old_first->sig_aux_2;
        r->sig_aux_3 = old_first->sig_aux_3;
    }
    if (!old_first) {
        s->signals = r;
    } else if (first) {
        r->next = old_first;
        r->inputs = old_first->inputs;
        s->signals = r;
    } else {
        r->next = old_first->next;
        old_first->next = r;
    }
    return r;
}

// Charges a placed symbol to its block and puts it at the front of the block's list, followed by
// its attached symbols. With attached a1 and a2 the list then reads a2, a1, s, old first. A symbol
// without a valid block number is ignored.
void lnk_blk(sym* s) {
    if (!s || s->block < 0 || s->block > max_blocks) return;
    block_rec& b = R.blocks[static_cast<std::size_t>(s->block)];
    if (s->kind == 1 || s->kind == 3 || s->kind == 5) --b.pins_left;
    if ((s->kind == 3 || s->kind == 4) && s->list_mark != -98) {
        auto push = [&](sym* p) {
            p->blk_prev = nullptr;
            p->blk_next = b.first;
            if (b.first) b.first->blk_prev = p;
            b.first = p;
        };
        push(s);
        // The bound ends the walk even if the attached chain loops back on itself.
        int guard = 0;
        for (sym* a = s->attached; a && guard++ < 32768; a = a->attached) {
            a->block = s->block;
            a->place_state = s->place_state;
            push(a);
            if (a->kind == 6 || a->kind == 7) --b.pairs_left;
        }
        if (s->kind == 3) ++b.io_used;
        else ++b.buried_used;
        // The symbol and everything attached to it use up one equation together, so this stands
        // outside the loop.
        --b.eqs_left;
    }
}

// Reserves room for n codes that sav_op will write. A new page is opened when the codes would
// reach the end of the current one, so a run that would fill the page exactly also moves on. If
// take_page refuses, the current page and position stay as they were.
void New_op_page(int n) {
    if (R.util == not_set) R.util = 1;
    if (n < 0) return;
    if (n > op_page_size) {
        Msg("INT.ERR", "Opcode Overflow", "New_op_page");
        return;
    }
    if (!R.op_cur || R.op_pos + n >= op_page_size) {
        if (!take_page(static_cast<long long>(sizeof(op_page)))) return;
        auto p = std::make_unique<op_page>();
        if (R.op_cur) {
            // The total carries over from page to page, so running on the last page counts all
            // codes reserved so far.
            p->running = R.op_cur->running;
            p->prev = R.op_cur;
            R.op_cur->next = p.get();
        }
        R.op_cur = p.get();
        R.op_pages.push_back(std::move(p));
        R.op_pos = 0;
    }
    R.op_cur->running += n;
}

// Writes at the current position and never opens a page itself; without a page, or at its end, the
// code is dropped with a message.
void sav_op(int code) {
    if (code == 254) ++R.eqn_counter;
    if (trace_on(12)) con("sav_op" + rj(code, 3) + rj(R.op_pos, 5) + "\n");
    if (R.op_cur && R.op_pos >= 0 && R.op_pos < op_page_size) {
        R.op_cur->code[static_cast<std::size_t>(R.op_pos)] = static_cast<std::uint8_t>(code);
        ++R.op_pos;
    } else {
        Msg("INT.ERR", "Opcode Overflow", "sav_op");
    }
}

void Clr_stk() {
    R.top = -1;
    R.eqn_counter = 1;
}

// The stack grows downwards from index stack_size to 1, and top is -1 when it is empty. The first
// push lands at stack_size, giving depth 1; top at 1 means full, so slot 0 stays unused.
void psh(int code) {
    if (R.top == 1) {
        Msg("INT.ERR", "Stack Overflow", "psh");
        return;
    }
    if (code == 254) ++R.eqn_counter;
    R.top = R.top == -1 ? stack_size : static_cast<std::int16_t>(R.top - 1);
    R.stack[static_cast<std::size_t>(R.top)] = static_cast<std::int16_t>(code);
    if (trace_on(12)) con("psh" + rj(R.top, 5) + rj(code, 5) + "\n");
}

int Pop() {
    if (R.top == -1) {
        Msg("INT.ERR", "Stack Overflow", "Pop");
        return none;
    }
    int v = R.stack[static_cast<std::size_t>(R.top)];
    // Taking the entry at stack_size removes the last one, so top goes back to the empty mark
    // instead of running past the array.
    R.top = R.top == stack_size ? -1 : static_cast<std::int16_t>(R.top + 1);
    if (trace_on(12)) con("pop" + rj(R.top, 5) + rj(v, 5) + "\n");
    return v;
}

int Stk_depth() { return R.top == -1 ? 0 : stack_size + 1 - R.top; }

void Swap() {
    if (Stk_depth() < 2) {
        Msg("INT.ERR", "Stack Overflow", "Swap");
        return;
    }
    std::swap(R.stack[static_cast<std::size_t>(R.top)], R.stack[static_cast<std::size_t>(R.top + 1)]);
}

// Swaps the top entry with the one below, but keeps a 252 together with the entry under it. From
// the top, 7, 252, 9 becomes 252, 9, 7. With only two entries it is a plain swap.
void Swap2() {
    if (Stk_depth() < 2) {
        Msg("INT.ERR", "Stack Overflow", "Swap2");
        return;
    }
    auto t = static_cast<std::size_t>(R.top);
    if (R.stack[t + 1] == 252 && Stk_depth() >= 3) {
        std::int16_t old_top = R.stack[t];
        R.stack[t] = R.stack[t + 1];
        R.stack[t + 1] = R.stack[t + 2];
        R.stack[t + 2] = old_top;
    } else {
        std::swap(R.stack[t], R.stack[t + 1]);
    }
}

namespace {
// Both limits are used as table indexes below, so a negative or too large count in R is cut to the
// table's range.
int clamp_blocks() { return std::min<int>(std::max<int>(R.n_blocks, 0), max_blocks); }
int clamp_cell() { return std::min<int>(std::max<int>(R.highest_cell, 0), max_cell); }
}  // namespace

// Copies the links of block 1's cell m to block b, which must already have its links allocated. On
// device 221, cells above 16 have their block numbers turned along with b, wrapping at the block
// count and keeping their sign: with 4 blocks and b = 3, block 3 becomes 5 and then 1, and -3
// becomes -5 and then -1. Block 0 is left as it is.
void Bld_sma(int b, int m) {
    sm_entry& src = R.sm[1][static_cast<std::size_t>(m)];
    sm_entry& dst = R.sm[static_cast<std::size_t>(b)][static_cast<std::size_t>(m)];
    int n = std::min<int>(src.n_links, static_cast<int>(src.links.size()));
    int nb = clamp_blocks();
    std::string tr;
    for (int i = 0; i < n && i < static_cast<int>(dst.links.size()); ++i) {
        cell_link l = src.links[static_cast<std::size_t>(i)];
        if (R.device_code == 221 && m > 16 && nb > 0) {
            int p = l.block;
            if (p > 0) {
                p += b - 1;
                while (p > nb) p -= nb;
            } else if (p < 0) {
                p += 1 - b;
                while (-p > nb) p += nb;
            }
            l.block = static_cast<std::int8_t>(p);
        }
        dst.links[static_cast<std::size_t>(i)] = l;
        tr += rj(l.block, 3) + rj(l.cell, 3);
    }
    if (trace_on(11)) con(tr + "\n");
}

void Copy_Sma() {
    if (trace_on(10)) con("Copy_Sma\n");
    int nb = clamp_blocks(), hc = clamp_cell();
    for (int b = 2; b <= nb; ++b) {
        if (trace_on(11)) con("SwMtrx ***" + rj(b, 3) + "\n");
        for (int m = 0; m <= hc; ++m) {
            sm_entry& e = R.sm[static_cast<std::size_t>(b)][static_cast<std::size_t>(m)];
            // A block cell that has links of its own keeps them; only empty ones are filled from
            // block 1.
            if (e.n_links != 0) continue;
            const sm_entry& one = R.sm[1][static_cast<std::size_t>(m)];
            e.sm_aux_4 = one.sm_aux_4;
            e.sm_aux_5 = one.sm_aux_5;
            e.n_links = one.n_links;
            if (e.links.empty()) {
                // If no room is granted, n_links is already set while links stays empty. Readers
                // must therefore limit themselves to links.size() too, as Bld_sma and Bld_Fan do.
                if (!take_page(120 * 2)) continue;
                e.links.assign(120, cell_link{});
            }
            Bld_sma(b, m);
        }
    }
    for (int b = 2; b <= nb; ++b)
        for (int m = 0; m <= hc; ++m) {
            // Unlike the links above, these fields are overwritten in every block from 2 up. The
            // fan-out lists are not copied, since Bld_Fan builds them per block.
            fo_entry& e = R.fo[static_cast<std::size_t>(b)][static_cast<std::size_t>(m)];
            const fo_entry& one = R.fo[1][static_cast<std::size_t>(m)];
            e.pterms = one.pterms;
            e.cell_links = one.cell_links;
            e.fo_aux_4 = one.fo_aux_4;
            e.fo_aux_5 = one.fo_aux_5;
            e.oe_group = one.oe_group;
            e.fo_aux_6 = one.fo_aux_6;
        }
    for (int b = 1; b <= nb; ++b)
        for (int m = 0; m <= hc; ++m) {
            R.sm[static_cast<std::size_t>(b)][static_cast<std::size_t>(m)].sm_aux_1 = -98;
        }
    for (int b = 1; b <= nb; ++b)
        for (int m = 0; m <= hc; ++m) {
            const fo_entry& f = R.fo[static_cast<std::size_t>(b)][static_cast<std::size_t>(m)];
            for (int k = 0; k < 4; ++k) {
                int c = f.cell_links[static_cast<std::size_t>(k)];
                if (c == -98 || c < 0 || c > hc) continue;
                // Stores the reverse of cell_links with slots 2 and 3 crossed: if cell 5 names
                // cell 9 in slot 2, cell 9 gets 5 in back slot 3. If several cells name the same
                // one in a slot, the highest numbered wins.
                int slot = k == 2 ? 3 : k == 3 ? 2 : k;
                R.sm[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)].back[static_cast<std::size_t>(slot)] = static_cast<std::int8_t>(m);
            }
        }
}

// Turns the links round: each link from cell m of block b to cell q of block p adds an entry to
// the list of p and q. Entries are appended after n_fo, which is not cleared here, so the counts
// must start at zero.
void Bld_Fan() {
    if (trace_on(10)) con("Bld_Fan\n");
    int nb = clamp_blocks(), hc = clamp_cell();
    for (int b = 0; b <= nb; ++b) {
        if (trace_on(11)) con("Fanout ***" + rj(b, 3) + "\n");
        for (int m = 0; m <= hc; ++m) {
            const sm_entry& e = R.sm[static_cast<std::size_t>(b)][static_cast<std::size_t>(m)];
            if (trace_on(11)) con(rj(m, 3) + "\n");
            int n = std::min<int>(e.n_links, static_cast<int>(e.links.size()));
            for (int i = 0; i < n; ++i) {
                int p = e.links[static_cast<std::size_t>(i)].block, q = e.links[static_cast<std::size_t>(i)].cell;
                if (std::abs(p) > nb || (p == 0 && q == 0) || q < 0 || q > hc) continue;
                fo_entry& f = R.fo[static_cast<std::size_t>(std::abs(p))][static_cast<std::size_t>(q)];
                if (f.entries.empty()) {
                    if (!take_page(120 * 2)) continue;
                    f.entries.assign(120, cell_link{});
                }
                int count = f.n_fo + 1;
                if (count > 50) con("***" + rj(count, 5) + rj(b, 5) + rj(m, 5) + "\n");
                if (count > 120) {
                    Msg("INT.ERR", "Fanout Overflow", Int_str(count));
                    continue;
                }
                // The sign of the link's block moves to the source block: a link from block 2,
                // cell 7 to (-3, 5) is entered under block 3, cell 5 as (-2, 7).
                f.entries[static_cast<std::size_t>(f.n_fo)] = cell_link{static_cast<std::int8_t>(p <= 0 ? -b : b), static_cast<std::int8_t>(m)};
                f.n_fo = static_cast<std::uint8_t>(count);
            }
        }
    }
}

// Derives the figures from block 1 alone, skipping cell 0.
void Fix_Dev() {
    if (trace_on(10)) con("Fix_Dev\n");
    R.fig_sig = R.fig_eq = R.fig_ptb = R.fig_ptoe = R.fig_pin = 0;
    int hc = clamp_cell();
    int last_oe = not_set;
    for (int m = 1; m <= hc; ++m) {
        const sm_entry& s = R.sm[1][static_cast<std::size_t>(m)];
        const fo_entry& f = R.fo[1][static_cast<std::size_t>(m)];
        if (s.n_links > 0) ++R.fig_sig;
        // Adds 2 whenever the group differs from the last one set. Groups 1, 1, 2 give 4, but 1,
        // 2, 1 give 6; cells without a group do not break a run.
        if (f.oe_group != not_set && f.oe_group != last_oe) {
            R.fig_ptoe += 2;
            last_oe = f.oe_group;
        }
        if (f.pterms >= 0) {
            ++R.fig_eq;
            R.fig_ptb += f.pterms;
            if (R.pc[1][static_cast<std::size_t>(m)].pin != -98) ++R.fig_pin;
        }
    }
    if (trace_on(11))
        rpt("{sig, eq, pt/b, ptoe, pin}" + rj(R.fig_sig, 4) + rj(R.fig_eq, 4) + rj(R.fig_ptb, 4) + rj(R.fig_ptoe, 4) + rj(R.fig_pin, 4) + "\n");
}

// The copy must come first, because Bld_Fan reads the links of all the blocks.
void Bld_tables() {
    Copy_Sma();
    Bld_Fan();
    Fix_Dev();
}

}  // namespace placer
