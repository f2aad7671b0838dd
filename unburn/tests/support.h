// Runs the unburn program in a fresh temporary directory with KAVRIN at
// the sample installation, and gives its console text and exit code.
#pragma once

#include "unburn/tests/run_dir.h"

using ub_result = run_result;

struct ub_dir : run_dir {
    ub_dir() : run_dir(UNBURN_EXE, "unburn_test") {}
};
