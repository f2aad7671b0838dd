// Fuzz target of the PLA reader of pla-to-tre runs: the input is a PLA
// file, read group by group as the drivers read it, each group's covers
// turned into the equation's term lists; once as a plain run and once
// with -mo (one multiple-output group, one equation per output).
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/log.h"
#include "condense/args.h"
#include "condense/design.h"
#include "condense/devices.h"
#include "condense/equation.h"
#include "condense/fuzz/fuzz_support.h"
#include "condense/kit_glue.h"
#include "condense/pla_reader.h"
#include "condense/pla_to_tree.h"
#include "condense/run.h"
#include "condense/terms.h"
#include "ptree/ptree.h"

namespace {

void fresh_state() {
    msg_reset();
    run_opts_reset();
    design_reset();
    family_reset();
    ptre_finish();
    pla_reader_reset();
    run_carried() = carried_step{};
    kit_glue_init();
}

// Reads every group as a driver would, turning each into term lists.
void read_all(std::FILE* in, bool mo) {
    for (int call = 0; call < 100000; ++call) {
        eqn_record* r = eqn_record_new(1);
        pla_ptr pla;
        fuzz::guarded([&] {
            pla = pla_read_group(r, in);
            if (!pla) return;
            const cube_desc& desc = *pla_cube_desc();
            int count = 0;
            if (!mo) {
                pla_group_to_eqns(*pla, desc, r, 0, count);
                return;
            }
            const std::vector<int>& columns = pla_reader().column_signal;
            for (int i = 0; i < r->outputs; ++i) {
                eqn_record* one = eqn_record_new(1);
                head_free(one->heads[0]);
                one->heads[0] = head_copy(r->heads[i]);
                one->vector->count = 0;
                for (std::size_t k = 0; k < columns.size() && k < static_cast<std::size_t>(term_positions); ++k)
                    one->vector->signal[one->vector->count++] = static_cast<std::int16_t>(columns[k]);
                fuzz::guarded([&] { pla_group_to_eqns(*pla, desc, one, i, count); });
                eqn_record_free(one);
            }
        });
        pla.reset();
        eqn_record_free(r);
        if (msg_state() == state_fatal || pla_read_end() == pla_end::file_end) return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = fuzz::put("KAVRIN2.PLA", {reinterpret_cast<const char*>(data), size});
    for (const bool mo : {false, true}) {
        fresh_state();
        const std::uint32_t before = zalloc_total();
        msg_open_file("CONDENSE.MSG");
        run_options& o = run_opts();
        o.input_kind = kind_pla;
        o.output_kind = kind_tre;
        o.input = file;
        o.mo = mo;
        fuzz::guarded([] { sop_init(); });
        if (std::FILE* in = std::fopen(file.c_str(), "r")) {
            read_all(in, mo);
            std::fclose(in);
        }
        msg_close_file();
        fresh_state();
        term_pool_drain();
        fuzz::expect_total(before, "PLA reader");
    }
    return 0;
}
