// The program that carries the shared services. A few rules differ per
// program (the Z5 count adjustment, the allocation limit, the heap
// switches, how system errors end the run); each program names itself
// once, first thing in main.
#pragma once

#include <cstdint>

enum class program_id { condense, unburn, unburnx, zlmjoin };

void common_set_program(program_id id);
program_id common_program();

// Hook run just before the program ends on its own from inside a library
// (for instance the parse-tree reader's runaway-file exit), so that the
// program can remove its work files first. Empty by default.
using exit_cleanup_fn = void (*)();
void common_set_exit_cleanup(exit_cleanup_fn fn);
void common_run_exit_cleanup();
