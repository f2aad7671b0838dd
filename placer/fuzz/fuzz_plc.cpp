// Fuzz target: any bytes as the placement file Placer.PLC.
#include "placer/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace placer;
    fuzz::fresh(FUZZ_DB);
    R.plc.reset(fuzz::memory_file(data, size));
    fuzz::answer([] { Rd_plc(); });
    reset_run_state();
    return 0;
}
