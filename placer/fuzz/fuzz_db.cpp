// Fuzz target: any bytes as the fitter device database: keyed messages,
// the help section and the device lines are looked up in it.
#include "placer/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace placer;
    reset_run_state();
    R.console = fuzz::null_out();
    R.report.reset(std::tmpfile());
    R.verbosity = 1;
    Sym_init();
    R.db.reset(fuzz::memory_file(data, size));
    fuzz::answer([] {
        Msg("OUT.FILE", "Design Doc is ", "X.Rpt");
        Msg("RD.ERR", "a", "b");
        Msg("RD.ERR", "a", "b");
        find_device_code(231);
        find_device_name("VEXA236");
        Msg("NO.SUCH", "", "");
    });
    fuzz::answer([] { Show_help(); });
    reset_run_state();
    return 0;
}
