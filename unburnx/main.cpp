/*
 * Sets the program identity and hands the arguments to zmalloc_args before unburnx_run, whose
 * result becomes the exit code.
 */
#include "common/heap.h"
#include "common/profile.h"
#include "unburnx/unburnx.h"

int main(int argc, char** argv) {
    common_set_program(program_id::unburnx);
    zmalloc_args(argc, argv);
    return unburnx_run(argc, argv);
}
