// Fuzz target of the device database TVQPDF.PDF: the first line of the
// input is the device name to look up, the rest is the database. The
// device read is walked through every list and query before it is
// released.
#include <cstdint>
#include <string>

#include "condense/fuzz/fuzz_support.h"
#include "condense/tvqdb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string wanted(fuzz::first_line(bytes));
    fuzz::put("dat/TVQPDF.PDF", bytes);
    msg_reset();
    const std::uint32_t before = zalloc_total();
    tvq_device* device = nullptr;
    fuzz::guarded([&] {
        const tvq_result r = tvqpdf_load(wanted);
        device = r.device;
        if (r.status != 0) return;
        for (const char letter : std::string("JKLMNOPRX")) tvq_select(letter);
        tvq_select('K');
        for (int i = 0; i < 100000 && tvq_next_cell() != 0; ++i) {
        }
        tvq_select('P');
        for (int i = 0; i < 100000 && tvq_next_p() != 0; ++i) {
        }
        tvq_select('L');
        for (int i = 0; i < 100000 && tvq_next_l() != 0; ++i) {
        }
        for (int v = -1; v < 40; ++v) {
            tvq_select('K');
            if (tvq_find_cell(v))
                for (const int code : {24, 25, 59, 60, 61, 63, 65, 67, 1}) tvq_cell_value(code);
            tvq_find_term(v);
        }
        tvq_header_value();
    });
    tvq_free(device);
    fuzz::expect_total(before, "TVQPDF.PDF reader");
    return 0;
}
