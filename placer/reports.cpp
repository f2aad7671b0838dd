/*
 * Prints the results of partitioning and placement from the shared state, to the report and partly
 * to the console, with verbosity deciding how much. Dev_utl works out the utilisation, prints the
 * block tables and passes on to the unplaced report when signals are left in block 0. These
 * routines also change state: Dev_utl stores the utilisation and may set the selector, the
 * unplaced report clears the fit flag, and Phys_sig resets the placement tables after listing them
 * from the symbols. Block 0 stands for the unplaced signals throughout.
 */
#include "placer/reports.h"

#include <cstdlib>
#include <vector>

#include "placer/msg.h"
#include "placer/symtab.h"

namespace placer {

namespace {

// Clamped so that loops over blocks stay inside the fixed arrays, whatever the count holds.
int nblocks() { return std::min<int>(std::max<int>(R.n_blocks, 0), max_blocks); }

bool used(const block_rec& b) { return b.io_used > 0 || b.buried_used > 0; }

// A zero divisor gives 0, so a design without blocks or cells still gets a report. Quotients are
// cut, not rounded.
long long div0(long long a, long long b) { return b == 0 ? 0 : a / b; }

std::vector<sym*> block_list(int b) {
    std::vector<sym*> out;
    // The guard ends the walk after 32768 symbols, even if the chain runs in a circle.
    int guard = 0;
    for (sym* s = R.blocks[static_cast<std::size_t>(b)].first; s && guard++ < 32768; s = s->blk_next) out.push_back(s);
    return out;
}

int input_count(const sym* s) { return s->signals ? s->signals->inputs.count() : 0; }

int block_pterms(int b) {
    int sum = 0;
    for (sym* s : block_list(b)) {
        if ((s->kind != 3 && s->kind != 4) || !s->signals) continue;
        // A signal attached to a symbol that has no signal record is left out of the sum.
        if (s->attached && !s->attached->signals) continue;
        // Terms are charged in groups of four: 5 terms cost 8, 4 cost 4 and 0 cost nothing.
        sum += (s->signals->pt + 3) / 4 * 4;
    }
    return sum;
}

std::string bank(int v) { return v == not_set ? rj(".", 5) : rj(v, 5); }

void control_table() {
    rpt(rj("Blk", 5) + rj("Tmd", 5) + rj("Trs", 5) + rj("SET", 5) + rj("RST", 5) + "\n");
    for (int b = 0; b <= nblocks(); ++b) {
        const block_rec& r = R.blocks[static_cast<std::size_t>(b)];
        rpt(rj(b, 5) + rj(r.words[0] == not_set ? "Unk" : "Rpt", 5) + rj(r.trsts, 5) + bank(r.set_bank) + bank(r.rst_bank) + "\n");
    }
}

// Lists block 0, then names for every block the resources that have run out, as possible reasons
// why nothing more went in. It ends by marking the design as not fitted.
void unplaced_report() {
    Msg("UN.PLC", "", "");
    rpt(rj("Signals:", 15));
    if (R.verbosity >= 0) con(rj("Signals:", 15));
    int k = 0;
    for (sym* s : block_list(0)) {
        if (k > 0 && k % 4 == 0) rpt("\n       ");
        rpt(rj(sym_name(*s), 15));
        if (R.verbosity >= 0) con(rj(sym_name(*s), 5) + " ");
        ++k;
    }
    rpt("\n");
    if (R.verbosity >= 0) con("\n");
    const block_rec& b0 = R.blocks[0];
    if (b0.set_bank != not_set) Msg("PLC.DM", "All Blocks", "SETF Banking");
    if (b0.rst_bank != not_set) Msg("PLC.DM", "All Blocks", "RSTF Banking");
    bool failed = false;
    for (int b = 1; b <= nblocks(); ++b) {
        const block_rec& r = R.blocks[static_cast<std::size_t>(b)];
        if (trace_on(5)) {
            // The union shows how many inputs the block would have with the unplaced signals'
            // inputs added to its own.
            sym_set u = r.sets[0];
            u.join(b0.sets[0]);
            rpt(rj(b, 4) + rj("1s", 4) + rj(r.inputs_avail, 4) + rj(r.inputs_used, 4) + rj(u.count(), 4) + rj("E/P#", 4) +
                rj(r.eqs_left, 4) + rj(r.pins_left, 4) + rj("r,PT", 4) + rj(r.pairs_left, 4) + rj(r.pt_left, 4) + "\n");
        }
        std::string name = std::string("Blk ") + block_letter(b);
        // Several reasons may be printed for one block; failed gathers them over all blocks.
        auto check = [&](bool bad, const char* why) {
            if (bad) {
                failed = true;
                Msg("PLC.DM", name, why);
            }
        };
        check(r.inputs_used >= r.inputs_avail, "Inputs");
        check(r.eqs_left <= 0, "EQs");
        // Full pin macros matter only while an unplaced signal needs one.
        check(r.io_used >= R.fig_pin && b0.io_used > 0, "IO Pin Macros");
        check(r.pt_left <= 0, "PTs");
        check(r.pairs_left <= 0, "PAIRs");
        check(r.trsts == 0, "TRSTs");
    }
    // Reached when no block has met any of the limits above.
    if (!failed) Msg("PLC.DM", "Three States", "?");
    R.failures = static_cast<std::int16_t>(R.failures + b0.fail_share);
    R.fits = 0;
    if (R.verbosity > 2) control_table();
    rpt("\n");
}

}  // namespace

// Counts even when nothing is printed. A line breaks at every 60th step, and a call without a dot
// starts a new line and, below verbosity 3, a new count.
void Progress(bool dot) {
    ++R.progress;
    if (R.verbosity < 0) return;
    if (R.progress % 60 == 0) con("\n");
    if (dot) {
        con(".");
    } else {
        con("\n");
        if (R.verbosity < 3) R.progress = 0;
    }
}

// Answers the mask of blocks the signal fans out to, less its own block and the mirrored one: a
// signal in block 3 drops 3 and 6. For device codes other than 228 the answer is 0, though the
// trace line still shows the mask.
int Far_blocks(sym* s) {
    if (!s) return 0;
    std::uint16_t f = s->fan_blocks;
    int b = s->block;
    if (b >= 1 && b <= 8) {
        fan_excl(f, b);
        fan_excl(f, 9 - b);
    }
    if (trace_on(5)) rpt(rj(sym_name(*s), 15) + rj(s->block, 4) + rj(s->fan_blocks, 7) + rj(f, 7) + "\n");
    return R.device_code == 228 ? f : 0;
}

void Dev_utl() {
    int n = nblocks();
    // U counts the kind 3 and 4 signals still in block 0; it decides on the unplaced row and the
    // unplaced report.
    long long U = 0;
    for (int i = 1; i <= R.sig_count; ++i) {
        const sym* s = R.sig_array[static_cast<std::size_t>(i)].symbol;
        if (s && s->block == 0 && (s->kind == 3 || s->kind == 4)) ++U;
    }
    long long I = 0;
    for (int b = 1; b <= n; ++b)
        if (used(R.blocks[static_cast<std::size_t>(b)])) I += R.blocks[static_cast<std::size_t>(b)].inputs_used;
    Progress(false);
    long long H = R.highest_cell;
    // Three ratios are weighted and the sum is halved. With all of them full this is (2 * 33 + 67
    // + 67) / 2 = 100. Multiplying before dividing keeps the fraction that whole-number division
    // would lose.
    long long fig = (2 * div0(R.n1 * 33LL, R.d1) + div0(R.n2 * 67LL, R.d2) + div0(div0(I * 67, n), H)) / 2;
    // Limited first, because the field it goes into has 16 bits.
    fig = std::max<long long>(-32768, std::min<long long>(32767, fig));
    R.util = static_cast<std::int16_t>(fig);
    if (R.verbosity > 2) rpt("R-:\t" + Int_str(I) + "\t" + Int_str(R.util) + "\t%\n");
    // P is the average share of inputs used per block, in percent; it is compared with the
    // utilisation at the very end.
    long long P = div0(div0(I * 100, n), H);
    rpt("\n\n\n");
    Msg("DEV.UTL", Int_str(R.util), "%");
    rpt("\n\n\n*** Block Partitioning Results\n\n\n");
    std::string head(7, ' ');
    if (R.verbosity > 2) head = "IFo#" + rj(R.blocks[0].fail_share, 3);
    rpt(head + rj("Array", 13) + rj("Product", 10) + rj("# I/O", 10) + rj("Buried", 10) + rj("Signal", 10) + rj("Macros", 10) + "\n");
    rpt(rj("Inputs", 20) + rj("Terms ", 10) + rj("Macro", 10) + rj("Logic", 10) + rj("Fanout", 10) + rj("Remain", 10) + "\n");
    // The even share of I/O pins: 64 pins over 4 blocks make 16.
    int io_per_block = static_cast<int>(div0(R.io_pin_total, n));
    for (int b = U != 0 ? 0 : 1; b <= n; ++b) {
        const block_rec& r = R.blocks[static_cast<std::size_t>(b)];
        // Row 0 appears whenever signals are unplaced, even if its own counters are 0.
        if (!used(r) && !(b == 0 && U != 0)) continue;
        std::string row = b == 0 ? rj("Unplaced->", 15) : rj("Block->", 10) + rj(std::string(1, block_letter(b)), 2) + "   ";
        // A star marks a resource that is at or past its limit.
        row += rj(r.inputs_used, 3) + (r.inputs_used >= r.inputs_avail ? "*" : " ");
        row += rj(block_pterms(b), 9) + (r.pt_left <= 0 ? "*" : " ");
        row += rj(r.io_used, 9) + (r.io_used >= io_per_block ? "*" : " ");
        row += rj(r.buried_used, 9);
        row += rj(r.fail_share, 10);
        row += rj(cells_per_block() - r.io_used - r.buried_used, 10);
        if (R.verbosity > 2) row += rj(r.trsts, 4) + rj(r.set_bank, 4) + rj(r.rst_bank, 4);
        rpt(row + "\n");
        if (b == 0) rpt("\n");
    }
    if (R.verbosity >= -1) {
        rpt("*** Block Signal List\n");
        for (int b = 1; b <= n; ++b) {
            const block_rec& r = R.blocks[static_cast<std::size_t>(b)];
            if (!used(r)) continue;
            if (R.verbosity < 0) rpt(std::string("Group Vexa_Seg_") + block_letter(b) + "\n");
            else rpt("Blk->" + rj(std::string(1, block_letter(b)), 2));
            int k = 0, far_kind4 = 0;
            for (sym* s : block_list(b)) {
                if (k > 0 && k % 4 == 0) rpt("\n       ");
                std::string item = rj(sym_name(*s), 15);
                bool far = s->kind == 4 && Far_blocks(s) != 0;
                // These signals are added to the I/O count below: with a share of 16, 15 I/O
                // signals and 2 of these make 17 and bring the message.
                if (far) ++far_kind4;
                item += (R.device_code == 228 && (s->kind == 3 || far)) ? "*" : " ";
                if (R.verbosity > 1) {
                    char kl = s->kind == 1 ? 'i' : s->kind == 3 ? 'p' : s->kind == 4 ? 'b' : s->kind == 6 ? 'd' : s->kind == 7 ? 'r' : ' ';
                    item += kl;
                }
                item += R.verbosity >= 1 ? rj(input_count(s), 2) : "  ";
                rpt(item);
                ++k;
            }
            rpt("\n");
            std::string name = std::string("Blk ") + block_letter(b);
            // An error needs the limit to be passed, while the star in the table already shows at
            // the limit.
            if (r.inputs_used > r.inputs_avail) Msg("PLC.ERR", name, "Inputs");
            if (r.pt_left < 0) Msg("PLC.ERR", name, "PTs");
            if (R.device_code == 228 && r.io_used + far_kind4 > io_per_block) Msg("PLC.230", name, Int_str(r.io_used + far_kind4));
        }
    }
    rpt("*** Block Input List\n");
    for (int b = 1; b <= n; ++b) {
        const block_rec& r = R.blocks[static_cast<std::size_t>(b)];
        if (!used(r)) continue;
        rpt("Blk->" + rj(std::string(1, block_letter(b)), 2) + "\n");
        std::vector<std::pair<sym*, sym*>> singular;
        int k = 0;
        for (int i = 0; i <= R.last_sym; ++i) {
            sym* s = Idx_sym(i);
            // An input is listed when both its fanout mask and the block's own set name it.
            if (!s || !fan_has(s->fan_blocks, b) || !r.sets[0].has(i)) continue;
            // Counts the references from signals of this block, leaving out the symbol itself.
            // Neighbouring equal entries count once, so 5 5 7 gives 2; prev starts at a value that
            // the v > 0 test rules out.
            int count = 0, prev = -32768;
            sym* named = nullptr;
            for (ref_chunk* c = s->refs.get(); c; c = c->next.get())
                for (int j = 0; j < c->count; ++j) {
                    int v = c->entry[static_cast<std::size_t>(j)];
                    if (v > 0 && v != prev && v != s->number) {
                        sym* t = Idx_sym(v);
                        if (t && (t->kind == 3 || t->kind == 4) && t->block == b) {
                            ++count;
                            named = t;
                        }
                    }
                    prev = v;
                }
            if (k > 0 && k % 4 == 0) rpt("\n");
            rpt(rj(sym_name(*s), 15) + rj(count, 3));
            ++k;
            // With a count of 1, named is the one signal in the block that uses this input. The
            // list stops at highest_cell - 1 pairs.
            if (count == 1 && static_cast<int>(singular.size()) < R.highest_cell - 1) singular.push_back({s, named});
        }
        rpt("\n");
        if (R.verbosity >= 1 && !singular.empty()) {
            rpt(rj("Singular:", 9));
            for (std::size_t i = 0; i < singular.size(); ++i) {
                if (i > 0 && i % 2 == 0) rpt("\n" + std::string(9, ' '));
                rpt(rj(sym_name(*singular[i].first), 15) + "{" + rj(sym_name(*singular[i].second), 15) + "}");
            }
            rpt("\n");
        }
    }
    if (R.clock_flag && R.errors != 0 && R.device_code == 228) Msg("UPL.CLK", "", "");
    if (trace_on(6)) {
        for (int b = 0; b <= n; ++b) {
            std::string row = rj("Used", 10) + " ";
            for (int i = 0; i <= R.last_sym && i < 256; ++i) {
                row += R.blocks[static_cast<std::size_t>(b)].sets[0].has(i) ? '1' : '0';
                if (i % 5 == 4) row += ' ';
            }
            rpt(row + "\n");
        }
    }
    if (trace_on(5)) con("\n");
    // Comes after the tables, as it changes the fit flag and the failure count.
    if (U > 0) unplaced_report();
    // A selector that is already set is left alone.
    if (R.util < P && R.selector == 0) R.selector = 2;
}

void Flags_used(int target, std::FILE* plc) {
    auto tf = [](bool v) { return v ? "True " : "False"; };
    std::string l1 = "Flags Used: " + rj("Unplace=", 20) + tf(R.unplace) + rj("Max Packing=", 20) + tf(R.max_packing) + "\n";
    std::string l2 = "Flags Used: " + rj("Expand Small=", 20) + tf(R.expand_small) + rj("Expand All=", 20) + tf(R.expand_all) + "\n";
    std::string all = "\n\n" + l1 + l2;
    // A positive target never reaches the report or console, even when no file is given.
    if (target > 0) {
        if (plc) std::fwrite(all.data(), 1, all.size(), plc);
        return;
    }
    rpt(all);
    if (R.verbosity >= 0) con(all);
}

void Phys_sig() {
    static const int codes[] = {221, 222, 227, 228, 229, 230, 231};
    bool known = false;
    for (int c : codes) known = known || c == R.device_code;
    // A good fit, above 94 percent, returns here and so keeps its placement tables untouched.
    if (!known || (R.fits && R.percent > 94)) return;
    int n = nblocks(), H = std::min<int>(std::max<int>(R.highest_cell, 0), max_cell);
    if (R.verbosity >= 0) rpt("*** Physical Signal Placements\n\n");
    for (int b = 0; b <= n; ++b)
        for (int m = 0; m <= H; ++m) {
            R.pc[static_cast<std::size_t>(b)][static_cast<std::size_t>(m)].sym_no = not_set;
            fo_entry& f = R.fo[static_cast<std::size_t>(b)][static_cast<std::size_t>(m)];
            // On device 231 only odd cells are raised to 4 terms; elsewhere every cell in use is.
            if ((f.n_fo > 0 || f.pterms > 0) && (R.device_code != 231 || m % 2 == 1)) f.pterms = 4;
            f.fo_aux_2 = f.fo_aux_3 = -98;
            f.fo_aux_1 = not_set;
            sm_entry& e = R.sm[static_cast<std::size_t>(b)][static_cast<std::size_t>(m)];
            if (b >= 1 && e.sm_aux_3 > 5) {
                // The symbol has to be looked up before sym_no is cleared below, since its
                // place_state decides between 6 and -98.
                sym* s = e.sym_no >= 0 ? Idx_sym(e.sym_no) : nullptr;
                e.sm_aux_3 = static_cast<std::int8_t>(s && s->place_state == 0 ? 6 : -98);
            }
            e.sm_aux_1 = e.sm_aux_2 = -98;
            e.sym_no = not_set;
        }
    for (int b = 0; b <= n; ++b) R.fo[static_cast<std::size_t>(b)][0].pterms = 0;
    // Runs after the loop over cell 0, so entry 0 of block 0 ends at -98, not 0.
    for (int m = 0; m <= H; ++m) R.fo[0][static_cast<std::size_t>(m)].pterms = -98;
    if (R.verbosity >= 0) {
        int k = 0;
        for (int i = 0; i <= R.last_sym; ++i) {
            sym* s = Idx_sym(i);
            if (!s || s->kind < 1 || s->kind > 8) continue;
            // Here ref_word is a symbol number plus 100: 142 points to symbol 42, whose block and
            // cell this symbol takes over before it is printed.
            if (s->kind == 6 && s->cell < 0 && s->ref_word > s->number + 32) {
                if (sym* t = Idx_sym(s->ref_word - 100)) {
                    s->block = t->block;
                    s->cell = t->cell;
                }
            }
            std::string item = rj(sym_name(*s), 15);
            if (R.verbosity > 3) item += rj(s->number, 5) + rj(s->value, 6);
            item += " ";
            // Cells are printed from 0, so cell 5 shows as 4.
            if (s->cell < 0 || s->block < 0) item += rj(".?.", 6);
            else if (s->kind == 8) item += rj("all", 6);
            else item += (s->block == 0 ? std::string(" (I") : std::string(" (") + block_letter(s->block)) + rj(s->cell - 1, 3) + ") ";
            rpt(item);
            if (++k % 3 == 0) rpt("\n");
        }
        if (k % 3 != 0) rpt("\n");
    }
    for (int i = 0; i <= R.last_sym; ++i) {
        sym* s = Idx_sym(i);
        if (!s || s->kind <= 0) continue;
        // A larger value could not name a symbol once the 100 is taken off.
        if (s->ref_word > R.last_sym + 100) s->ref_word = 0;
        s->signal_no = none;
        if ((s->kind == 7 && s->signals) || (s->kind == 4 && s->attached && s->attached->kind == 7))
            if (s->cell > 0) --s->cell;
        // The table was emptied above; symbols of kind 1 or 5 with place_state 0 are entered
        // again, and the range tests keep the indexes inside it.
        if ((s->kind == 1 || s->kind == 5) && s->block >= 0 && s->cell > 0 && s->place_state == 0 && s->block <= max_blocks && s->cell <= max_cell)
            R.pc[static_cast<std::size_t>(s->block)][static_cast<std::size_t>(s->cell)].sym_no = s->number;
        if (s->kind == 5) continue;
        // Only place_state 0 keeps its cell. A kind 1 symbol with place_state 1 loses the cell but
        // keeps its block; with any other nonzero state it loses both.
        if (s->place_state != 0) s->cell = -98;
        for (int b = 1; b <= n; ++b) s->per_block[static_cast<std::size_t>(b - 1)] = -98;
        if (s->kind == 1 && s->place_state != 0 && s->place_state != 1) s->block = -98;
    }
    if (R.verbosity >= 2) {
        rpt("\n\n\n");
        Msg("BLNK.LN", "Reset Physical DB...", "");
        rpt("\n");
    }
}

}  // namespace placer
