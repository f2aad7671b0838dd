#include "placer/passes.h"
#include "placer/symtab.h"

namespace placer {

// Each block's symbols take cells 1, 2, ... in placing order (by number).
// The fit holds when a flag asks to expand or when no placed symbol has
// more product terms than a macrocell; else the percentage is the share
// of the others.
void Fit(int e, int a) {
    int pterms = R.have_dev ? R.dev.pterms : 0;
    std::array<int, max_blocks + 1> next{};
    next.fill(1);
    int placed = 0, wide = 0;
    for (auto& block : R.sm)
        for (auto& e : block) e.sym_no = not_set;
    for (int i = 0; i <= R.last_sym; ++i) {
        sym* s = Idx_sym(i);
        if (!s || !s->signals || s->list_mark == -98 || s->block < 1 || s->block > max_blocks) continue;
        int c = next[static_cast<std::size_t>(s->block)]++;
        s->cell = static_cast<std::int8_t>(std::min(c, 127));
        if (c <= max_cell) R.sm[static_cast<std::size_t>(s->block)][static_cast<std::size_t>(c)].sym_no = s->number;
        int terms = 0, guard = 0;
        for (const sig_rec* r = s->signals; r && guard++ < 32768; r = r->next) terms += r->pt;
        ++placed;
        if (terms > pterms) ++wide;
    }
    if (e == 1 || a == 1 || wide == 0) {
        R.fits = 1;
        R.percent = 100;
    } else {
        R.fits = 0;
        R.percent = static_cast<std::int16_t>(placed == 0 ? 0 : (placed - wide) * 100 / placed);
    }
    R.stop = 1;
    R.jedec_switch = 1;
    if (R.pass_counter > 0) --R.pass_counter;
}

}  // namespace placer
