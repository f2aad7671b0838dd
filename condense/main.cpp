/*
 * Names the program, passes the arguments to the heap, then runs condense and returns its exit
 * code.
 */
#include <cstdlib>

#include "common/heap.h"
#include "common/profile.h"
#include "condense/run.h"

int main(int argc, char** argv) {
    common_set_program(program_id::condense);
    zmalloc_args(argc, argv);
    return condense_exit_code(condense_run(argc, argv));
}
