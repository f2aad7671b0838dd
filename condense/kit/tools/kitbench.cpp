/*
 * Hands the command line and the standard streams to kitbench_main and returns its code.
 */
#include <cstdio>

#include "condense/kit/tools/kitbench_lib.h"

int main(int argc, char** argv) { return kitbench_main(argc, argv, stdout, stderr); }
