// The SIMULATION segment from the map's test vectors.
#include "common/msg.h"
#include "unburn/unburn.h"

void write_simulation() {
    if (!ub_run().sim || ub_reader().no_vector) return;
}
