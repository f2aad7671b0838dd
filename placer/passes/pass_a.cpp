#include "placer/passes.h"

namespace placer {

// The device figures, the pin table and block 1 of the cell tables from
// the device line: cells 1 to H with pterms product terms, one switch
// matrix link to the same cell of block 1, no output-enable group; cells
// 1 to iocells with a pin. Pins are numbered from 2, block by block.
void Pass_a() {
    if (!R.have_dev) return;
    const device_line& d = R.dev;
    R.n_blocks = static_cast<std::int16_t>(d.blocks);
    R.highest_cell = static_cast<std::int16_t>(d.cells);
    R.device_code = static_cast<std::int16_t>(d.code);
    R.pin_count = static_cast<std::int16_t>(d.pins);
    R.io_pin_total = static_cast<std::int16_t>(d.blocks * d.iocells);
    for (int b = 1; b <= d.blocks; ++b)
        for (int c = 1; c <= d.iocells; ++c) {
            int pin = 1 + (b - 1) * d.iocells + c;
            if (pin > d.pins || pin > 84) continue;
            R.pin_table[static_cast<std::size_t>(pin)] = {static_cast<std::int8_t>(b), static_cast<std::int8_t>(c)};
        }
    for (int c = 1; c <= d.cells; ++c) {
        fo_entry& f = R.fo[1][static_cast<std::size_t>(c)];
        f.pterms = static_cast<std::int8_t>(d.pterms);
        f.oe_group = not_set;
        sm_entry& s = R.sm[1][static_cast<std::size_t>(c)];
        s.links.assign(120, cell_link{});
        s.links[0] = cell_link{1, static_cast<std::int8_t>(c)};
        s.n_links = 1;
        if (c <= d.iocells && 1 + c <= d.pins) R.pc[1][static_cast<std::size_t>(c)].pin = static_cast<std::int8_t>(1 + c);
    }
}

}  // namespace placer
