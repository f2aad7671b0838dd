/*
 * Runs passes by number through a table of names and callables that share one signature. The table
 * is filled on the first call. Its rows have to stay in the order of pass_id, because the id is
 * the index.
 */
#include "placer/passes.h"

namespace placer {

std::array<pass_entry, pass_count> pass_table;

void reset_pass_table() {
    // Wraps a pass without parameters so that it accepts and drops both numbers.
    auto plain = [](void (*f)()) { return [f](int, int) { f(); }; };
    pass_table = {{
        {"Rd_tre", plain(Rd_tre)},
        {"Rd_pla", plain(Rd_pla)},
        {"Rd_plc", plain(Rd_plc)},
        {"Prt_rpt", plain(Prt_rpt)},
        {"Pass_a", plain(Pass_a)},
        {"Pass_b", plain(Pass_b)},
        {"Pass_c", plain(Pass_c)},
        {"Pass_d", plain(Pass_d)},
        {"Pass_e", plain(Pass_e)},
        {"Partition", plain(Partition)},
        {"Repartition", plain(Repartition)},
        {"Fit", [](int e, int a) { Fit(e, a); }},
        {"Pass_f", plain(Pass_f)},
        {"Pass_h", plain(Pass_h)},
        {"Wr_xpt", plain(Wr_xpt)},
        {"Pass_g", plain(Pass_g)},
        {"Wr_jed", plain(Wr_jed)},
    }};
}

void call_pass(pass_id id, int e, int a) {
    // An entry without a callable means the table is unfilled; the reset writes all rows at once.
    if (!pass_table[id].run) reset_pass_table();
    pass_table[id].run(e, a);
}

}  // namespace placer
