// Runs the unburnx program in a fresh temporary directory with KAVRIN at
// the sample installation (or as a test sets it), and gives its console
// text and exit code.
#pragma once

#include "unburn/tests/run_dir.h"

using ux_result = run_result;

struct ux_dir : run_dir {
    ux_dir() : run_dir(UNBURNX_EXE, "unburnx_test") {}
};

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
