// The map copied to the .jdm output with a fresh fuse checksum, its test
// vectors renumbered and a fresh transmission checksum (unburn/jedrewrite.h).
#include "unburn/jedrewrite.h"
#include "unburn/unburn.h"

void rewrite_jedec() {
    ub_run_state& run = ub_run();
    jed_rewrite(run.in, run.jdm_out.get(), ub_reader().computed);
}
