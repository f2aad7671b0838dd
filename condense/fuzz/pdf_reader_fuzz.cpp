// Fuzz target of the simple-device database reader: the first line of the
// input is the device name to look up, the rest is KVLPDF.PDF. The device
// read is walked through its cell and bank queries and released.
#include <cstdint>
#include <string>

#include "condense/fuzz/fuzz_support.h"
#include "devdb/pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string wanted(fuzz::first_line(bytes));
    fuzz::put("dat/KVLPDF.PDF", bytes);
    msg_reset();
    const std::uint32_t before = zalloc_total();
    fuzz::guarded([&] {
        std::string name = wanted;
        pdf_result r = read_pdf(name, wanted);
        if (r.status == 0) {
            for (int cell = -1; cell < 40; ++cell) pdf_find_cell(cell);
            for (int set = 0; set < 4; ++set) pdf_bank_add(set, 1, set + 12);
        }
        pdf_free(r.device, r.array);
    });
    fuzz::expect_total(before, "device database reader");
    return 0;
}
