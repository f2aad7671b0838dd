// Fuzz target: the design reader Rd_tre on any bytes, then the table
// building, partition, fit and reports that run on what it read.
#include "placer/fuzz/fuzz_common.h"
#include "placer/dumps.h"
#include "placer/reports.h"
#include "placer/tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace placer;
    fuzz::fresh(FUZZ_DB);
    R.design.reset(fuzz::memory_file(data, size));
    R.pla_mode = false;
    fuzz::answer([] {
        Rd_tre();
        R.design.reset();
        Pass_a();
        Bld_tables();
        if (R.util != not_set) Partition();
        Dev_utl();
        Fit(0, 0);
        Phys_sig();
        Disp_sdb();
    });
    reset_run_state();
    return 0;
}
