// Fuzz target of the capability databases VEXAPDF.PDF and KVLEXMIN.PDF:
// the first line of the input is the device name to look up, the rest is
// the database, read as each of the two. The device read answers every
// capability query for its cells before it is released.
#include <cstdint>
#include <string>

#include "condense/capdb.h"
#include "condense/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string wanted(fuzz::first_line(bytes));
    fuzz::put("dat/VEXAPDF.PDF", bytes);
    fuzz::put("dat/KVLEXMIN.PDF", bytes);
    static constexpr int codes[] = {5, 55, 60, 65, 110, 115, 140, 290, 370, 375, 380, 7};
    for (const int database : {vpdf_kvlexmin, vpdf_vexapdf}) {
        msg_reset();
        const std::uint32_t before = zalloc_total();
        fuzz::guarded([&] {
            if (vpdf_load(wanted, database) != 0) return;
            const int pins = vpdf_pin_count();
            for (int cell = -1; cell <= 140; ++cell) {
                for (const int code : codes) vpdf_cell_attr(code, cell, 0xFF);
                std::int16_t first = 0, second = 0;
                vpdf_pin_pair(cell, first, second);
                vpdf_cell_find(cell);
            }
            (void)pins;
        });
        vpdf_unload();
        fuzz::expect_total(before, "capability database reader");
    }
    return 0;
}
