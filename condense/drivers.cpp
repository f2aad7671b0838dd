#include "condense/drivers.h"

#include <cstdio>

#include "common/msg.h"
#include "condense/args.h"
#include "condense/design.h"
#include "condense/equation.h"
#include "condense/pla_writer.h"
#include "condense/rules.h"
#include "condense/workfiles.h"
#include "condense/kit/cover.h"

namespace {

// The signals a tre-to-pla run visits: pins, nodes, added pins and added
// nodes; the extra signals of 703 sections are not.
int last_declared() {
    const design_state& d = design();
    return d.P + d.N + d.AP + d.AN;
}

void free_results() {
    result_list_free(current_results());
    current_results() = nullptr;
}

} // namespace

void tre_to_pla() {
    std::FILE* out = pla_out();
    pla_put_filename(out);
    for (int s = last_declared(); s >= 1; --s) {
        sig_row* row = sig_row_of(s);
        // A signal without a record (NC) has nothing registered to write.
        if (!row || !row->rec || row->eqn_count == 0 || row->partner < 0) continue;
        current_results() = result_list_new();
        sig_collect_eqns(s, true, result_list_grow(current_results()));
        const int partner = row->partner;
        if (sig_row* p = sig_row_of(partner); p && p->eqn_count > 0) {
            p->partner = static_cast<std::int16_t>(-s);
            sig_collect_eqns(partner, true, result_list_grow(current_results()));
        }
        post_process(s, current_results()->count);
        write_signal_groups();
        free_results();
    }
    pla_put_totals(out);
}

// One pass of -mo over the signals with equations, in ascending order: a
// dot per signal, its equations collected (without reporting) under the
// device rules, and each slot that holds an equation handed to `use`
// before the entry is emptied again.
template <class Use> void mo_pass(result_record* entry, Use use) {
    for (int s = 1; s <= last_declared(); ++s) {
        const sig_row* row = sig_row_of(s);
        if (!row || !row->rec || row->eqn_count == 0) continue;
        std::fputc('.', stdout);
        sig_collect_eqns(s, false, entry);
        post_process(s, 1);
        for (result_slot& slot : entry->slot) {
            if (slot.head) use(slot);
            head_free(slot.head);
            holder_free(slot.terms);
            slot = {};
        }
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void tre_to_pla_mo() {
    std::FILE* out = pla_out();
    const design_state& d = design();
    pla_put_filename(out);
    current_results() = result_list_new();
    result_record* entry = result_list_grow(current_results());

    // First pass: the number of outputs.
    int outputs = 0;
    mo_pass(entry, [&](result_slot&) { ++outputs; });
    if (run_opts().debug) std::printf("(PLA_inputs, PLA_ouputs = (%d, %d)\n", d.mo_inputs, outputs);
    // A design without one output column ends like an empty design
    // without -mo: the naming line and no group.
    if (outputs == 0) {
        free_results();
        return;
    }

    const cube_desc desc = cube_desc_make(d.mo_inputs, outputs);
    pla_ptr pla = pla_new(pla_type_f | pla_type_r);
    pla->F = cover_new(desc, 10);
    pla->R = cover_new(desc, 10);

    // Second pass: every slot with an equation is a column of its own.
    int column = 0;
    mo_pass(entry, [&](result_slot& slot) {
        if (!slot.terms || column >= outputs) return;
        eqn_record* r = eqn_record_from_slot(slot);
        pla_put_eqn_cover(r, *pla, desc, column++);
        eqn_record_free(r);
    });
    pla_put_mo_group(out, *pla, desc);
    free_results();
}

