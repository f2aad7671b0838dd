// The writers of mode d and the rewrite of mode r.
#include "unburnx/decode.h"
#include "unburnx/unburnx.h"

std::vector<signal_name_rec>& ux_signal_names() {
    static std::vector<signal_name_rec> names;
    return names;
}

void read_plc_file() {}
void write_header() {}
void write_declarations() {}
void write_equations() {}
void write_simulation() {}
void ux_rewrite_jedec() {}
