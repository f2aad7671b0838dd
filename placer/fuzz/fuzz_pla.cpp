// Fuzz target: the design reader Rd_pla on any bytes, then the table
// building, partition, fit and reports that run on what it read.
#include "placer/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    placer::fuzz::read_design_and_fit(FUZZ_DB, data, size, true);
    return 0;
}
