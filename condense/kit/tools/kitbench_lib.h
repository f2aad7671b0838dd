// kitbench: runs one operation of the minimizer kit on a file and reports
// its time and peak memory on the error stream.
//
//   kitbench complement FILE   the complement of the ON-set cover of a
//                              one-output PLA file with binary inputs,
//                              written to standard output as a PLA file
//
// The bench of the sum-of-products expansion joins as a second subcommand.
#pragma once

#include <cstdio>
#include <string>

#include "condense/kit/pla.h"

// The ON-set cover of a one-output PLA file as the kit reads it.
struct kitbench_input {
    cube_desc desc;
    pla_ptr pla; // pla->F holds the ON-set, empty when the file has no rows
};

// Reads a PLA file: ".i", ".o 1", ".type", ".p", ".e" or ".end", comment
// lines, rows through the kit's row reading; other keywords are passed
// over, ".mv" and ".kiss" refused. False with a text in `error` for a file
// it cannot take; notes for the user go to `notes`.
bool kitbench_read(std::FILE* in, const std::string& name, kitbench_input& input, std::string& error,
                   std::string& notes);

// The cover as a PLA file: ".i", ".o 1", ".p", one row per cube, ".e".
void kitbench_write(std::FILE* out, const cube_desc& d, const cover& c);

// The whole tool: 0 done, 1 a failure, 2 a wrong command line.
int kitbench_main(int argc, char** argv, std::FILE* out, std::FILE* err);
