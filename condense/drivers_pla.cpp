// The pla-to-tre drivers: groups read back from a PLA file become the
// equations of their signals, written as parse-tree records.
#include <cctype>
#include <cstring>
#include <string>

#include "common/text.h"
#include "common/msg.h"
#include "condense/args.h"
#include "condense/design.h"
#include "condense/drivers.h"
#include "condense/equation.h"
#include "condense/pla_reader.h"
#include "condense/pla_to_tree.h"
#include "condense/rules.h"

namespace {

std::string head_name(const eqn_record* r) {
    return r->outputs > 0 && r->heads[0] && r->heads[0]->name.name ? r->heads[0]->name.name : "";
}

// Reads the next group; null at the end of a signal or of the file (the
// reader says which), skipping groups that hold no cover.
pla_ptr next_group(eqn_record*& record) {
    for (;;) {
        record = eqn_record_new(0);
        pla_ptr pla = pla_read_group(record);
        if (pla) return pla;
        eqn_record_free(record);
        record = nullptr;
        if (pla_read_end() != pla_end::empty_group) return nullptr;
    }
}

} // namespace

int pla_to_tre() {
    int result = 0;
    for (;;) {
        eqn_record* r = nullptr;
        pla_ptr pla = next_group(r);
        if (!pla) {
            if (pla_read_end() == pla_end::file_end) return result;
            continue; // a signal end with no group before it
        }
        result = 1;
        current_results() = result_list_new();
        result_record* entry = result_list_grow(current_results());
        int count = 0;
        pla_group_to_eqns(*pla, *pla_cube_desc(), r, 0, count);
        pla.reset();
        std::string remembered = head_name(r);
        const int signal = ptre_signal_lookup(remembered.c_str(), 0) + 1;
        eqn_store(r, entry);
        eqn_record_free(r);

        // The further groups of this signal.
        for (;;) {
            pla = next_group(r);
            if (!pla) break;
            pla_group_to_eqns(*pla, *pla_cube_desc(), r, 0, count);
            pla.reset();
            if (!equal_blind(head_name(r), remembered)) {
                entry = result_list_grow(current_results());
                remembered = head_name(r);
            }
            eqn_store(r, entry);
            eqn_record_free(r);
        }
        post_process(signal, 0);
        tre_put_signal();
        result_list_free(current_results());
        current_results() = nullptr;
        if (pla_read_end() == pla_end::file_end) return result;
    }
}

int pla_to_tre_mo() {
    int result = 0;
    for (;;) {
        eqn_record* group = nullptr;
        pla_ptr pla = next_group(group);
        if (!pla) {
            if (pla_read_end() == pla_end::file_end) return result;
            continue;
        }
        result = 1;
        const cube_desc& desc = *pla_cube_desc();
        const std::vector<int>& columns = pla_reader().column_signal;
        for (int i = 0; i < group->outputs; ++i) {
            eqn_record* r = eqn_record_new(1);
            head_free(r->heads[0]);
            r->heads[0] = head_copy(group->heads[i]);
            // The inputs of the group are the mapped columns.
            r->vector->count = 0;
            for (std::size_t k = 0; k < columns.size() && k < static_cast<std::size_t>(term_positions); ++k)
                r->vector->signal[r->vector->count++] = static_cast<std::int16_t>(columns[k]);
            int count = 0;
            pla_group_to_eqns(*pla, desc, r, i, count);
            attach_assignments(r);
            put_equation(r);
            eqn_record_free(r);
        }
        pla.reset();
        eqn_record_free(group);
    }
}
