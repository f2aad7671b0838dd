/*
 * Sets up program identity and arguments, then returns unburn_run's result.
 */
#include "common/heap.h"
#include "common/profile.h"
#include "unburn/unburn.h"

int main(int argc, char** argv) {
    common_set_program(program_id::unburn);
    zmalloc_args(argc, argv);
    return unburn_run(argc, argv);
}
