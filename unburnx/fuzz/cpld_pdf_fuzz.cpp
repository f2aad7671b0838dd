// Fuzz target of the device database reader: any text, read for a device
// of the sample names, gives a status and never a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/msg.h"
#include "common/profile.h"
#include "common/unwind.h"
#include "common/zalloc.h"
#include "unburnx/cpld_pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    common_set_program(program_id::unburnx);
    std::FILE* f = std::tmpfile();
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    for (const char* name : {"VEXATST", "VEXA215", "VEXA220"}) {
        std::rewind(f);
        cpld_pdf_set_file(f);
        cpld_device_rec* d = nullptr;
        try {
            d = read_cpld_pdf(name);
        } catch (const main_unwind&) {
            // a request beyond the counted limit ends the run
        }
        if (d && (d->status > pdf_status_error)) __builtin_trap();
        free_device_rec(d);
    }
    cpld_pdf_set_file(nullptr);
    std::fclose(f);
    msg_reset();
    return 0;
}
