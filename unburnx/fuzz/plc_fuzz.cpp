// Fuzz target of the placement-file reader: any text gives records, never
// a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "unburnx/unburnx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int pins : {0, 44, 214}) {
        for (const signal_name_rec& r : plc_records(text, pins))
            if (r.name.size() > 24) __builtin_trap();
    }
    return 0;
}
