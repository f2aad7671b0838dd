/*
 * Enters equations into the symbol tables and then sorts the symbols into kinds. settle_kinds
 * needs the signal records and the pin count, so it belongs after both.
 */
#include "placer/passes/rd_common.h"

#include "placer/passes.h"
#include "placer/symtab.h"
#include "placer/tables.h"

namespace placer {

void add_equation(const std::string& target, int pterms, const std::vector<input_name>& inputs) {
    sym* t = Fnd_Sym(target);
    if (t) {
        New_op_page(2);
        if (t->number < 252) sav_op(t->number);
        sav_op(254);
    }
    sig_rec* r = lnk_equ(t, false);
    if (!r) return;
    // The field holds one byte, so 300 terms are stored as 255.
    r->pt = static_cast<std::uint8_t>(std::min(std::max(pterms, 0), 255));
    for (const input_name& in : inputs) {
        sym* s = Fnd_Sym(in.name);
        if (!s) {
            // An unknown input is reported and left out; the others still enter.
            rd_err("Name not declared", in.line);
            continue;
        }
        Add_ref(t->number, s->number);
        set_incl(r->inputs, s->number);
    }
}

void settle_kinds() {
    for (int i = 0; i <= R.last_sym; ++i) {
        sym* s = Idx_sym(i);
        if (!s) continue;
        if (!s->signals) s->kind = 1;
        else s->kind = (s->value >= 1 && s->value <= R.pin_count) ? 3 : 4;
    }
}

}  // namespace placer
