/*
 * Spreads the symbols that have signal records over the device's blocks, first fit in order of
 * number. Partition fills the block records from the device line, clears old placements, places
 * each symbol, and then sums up the use in R. The two helpers give a symbol's needs: its product
 * terms and the set of its inputs. Block 0 collects what fits nowhere.
 */
#include "placer/passes.h"
#include "placer/symtab.h"
#include "placer/tables.h"

namespace placer {

namespace {

int record_terms(const sym* s) {
    // The guard ends the walk after 32768 records even if the chain loops.
    int n = 0, guard = 0;
    for (const sig_rec* r = s->signals; r && guard++ < 32768; r = r->next) n += r->pt;
    return n;
}

sym_set record_inputs(const sym* s) {
    sym_set u;
    int guard = 0;
    for (const sig_rec* r = s->signals; r && guard++ < 32768; r = r->next)
        for (int i = 0; i < input_set::members; ++i)
            if (r->inputs.has(i)) u.b[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    // Bits count from the high end of each byte: member 10 is bit 0x20 of byte 1.
    return u;
}

}  // namespace

// Places each symbol with signal records, by number, into the first
// block with a macrocell, product terms and inputs left for it; else
// into block 0 (unplaced).
void Partition() {
    const device_line& d = R.dev;
    // Without a device n is 0, so every symbol with signal records lands in block 0.
    int n = std::min(R.have_dev ? d.blocks : 0, max_blocks);
    int H = R.have_dev ? d.cells : 0;
    R.blocks.fill(block_rec{});
    for (int b = 1; b <= n; ++b) {
        block_rec& r = R.blocks[static_cast<std::size_t>(b)];
        r.inputs_avail = static_cast<std::int8_t>(d.inputs);
        r.eqs_left = static_cast<std::int8_t>(H);
        r.pins_left = static_cast<std::int8_t>(d.iocells);
        r.pt_left = static_cast<std::int16_t>(H * d.pterms);
        r.pairs_left = static_cast<std::int8_t>(H / 2);
        r.trsts = 1;
    }
    for (int i = 0; i <= R.last_sym; ++i) {
        sym* s = Idx_sym(i);
        if (!s) continue;
        s->fan_blocks = 0;
        s->blk_next = s->blk_prev = nullptr;
        // Symbols without signal records keep their block and cell.
        if (s->signals) {
            s->block = -98;
            s->list_mark = -98;
            s->cell = -98;
        }
    }
    for (int i = 0; i <= R.last_sym; ++i) {
        sym* s = Idx_sym(i);
        if (!s || !s->signals) continue;
        int need = record_terms(s);
        sym_set in = record_inputs(s);
        int target = 0;
        for (int b = 1; b <= n && target == 0; ++b) {
            const block_rec& r = R.blocks[static_cast<std::size_t>(b)];
            sym_set u = r.sets[0];
            // The inputs are counted on the joined set, as shared ones need room once: 10 in the
            // block and 4 more, 3 of them shared, make 11.
            u.join(in);
            // Only kind 3 also needs a free I/O cell. Partition itself changes neither eqs_left
            // nor io_used after the setup.
            bool room = r.eqs_left > 0 && (s->kind != 3 || r.io_used < d.iocells) && r.pt_left >= need && u.count() <= r.inputs_avail;
            if (room) target = b;
        }
        block_rec& r = R.blocks[static_cast<std::size_t>(target)];
        s->block = static_cast<std::int8_t>(target);
        s->list_mark = 1;
        lnk_blk(s);
        r.pt_left = static_cast<std::int16_t>(r.pt_left - need);
        r.sets[0].join(in);
        r.inputs_used = static_cast<std::int8_t>(std::min(r.sets[0].count(), 127));
        // Each input symbol records which blocks use it, block 0 included.
        for (int k = 0; k < sym_set::members; ++k)
            if (in.has(k))
                if (sym* t = Idx_sym(k)) fan_incl(t->fan_blocks, target);
    }
    int n1 = 0, n2 = 0;
    for (int b = 0; b <= n; ++b) {
        block_rec& r = R.blocks[static_cast<std::size_t>(b)];
        int count = 0, guard = 0;
        for (sym* s = r.first; s && guard++ < 32768; s = s->blk_next) ++count;
        r.fail_share = static_cast<std::int16_t>(count);
        if (b >= 1) {
            n1 += r.io_used + r.buried_used;
            // What is gone from the starting amount is the use: 16 cells of 20 terms start at 320,
            // so 300 left means 20 used. Block 0 has no such amount and stays out.
            n2 += H * d.pterms - r.pt_left;
        }
    }
    R.failures = 0;
    R.selector = 0;
    R.stop = 0;
    // Sets the flag when nothing is left unplaced, but does not clear it otherwise.
    if (!R.blocks[0].first) R.fits = 1;
    R.n1 = static_cast<std::int16_t>(n1);
    R.n2 = static_cast<std::int16_t>(n2);
    R.d1 = static_cast<std::int16_t>(n * H);
    R.d2 = static_cast<std::int16_t>(n * H * (R.have_dev ? d.pterms : 0));
    R.io_pin_total = static_cast<std::int16_t>(n * (R.have_dev ? d.iocells : 0));
}

}  // namespace placer
