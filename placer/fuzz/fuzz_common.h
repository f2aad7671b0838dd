// Fuzz targets of placer's readers share one set-up: a fresh run state
// with the sample database open, the console and the report discarded,
// the input given as the open design (or placement) file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "placer/dumps.h"
#include "placer/msg.h"
#include "placer/passes.h"
#include "placer/reports.h"
#include "placer/state.h"
#include "placer/symtab.h"
#include "placer/tables.h"

namespace placer::fuzz {

inline std::FILE* memory_file(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::tmpfile();
    if (f && size) std::fwrite(data, 1, size, f);
    if (f) std::rewind(f);
    return f;
}

inline std::FILE* null_out() {
    static std::FILE* f = std::fopen("/dev/null", "w");
    return f;
}

inline void fresh(const char* db_path) {
    reset_run_state();
    reset_pass_table();
    R.console = null_out();
    R.db.reset(std::fopen(db_path, "rb"));
    R.report.reset(std::tmpfile());
    Sym_init();
}

// Runs f; an end of the run (a corrupt design, the error limit) is an answer.
template <typename F>
void answer(F f) {
    try {
        f();
    } catch (const run_exit&) {
    }
}

// A design reader on the input as the design file, then the table
// building, partition, fit and reports that run on what it read.
inline void read_design_and_fit(const char* db_path, const std::uint8_t* data, std::size_t size, bool pla) {
    fresh(db_path);
    R.design.reset(memory_file(data, size));
    R.pla_mode = pla;
    answer([pla] {
        if (pla) Rd_pla();
        else Rd_tre();
        R.design.reset();
        Pass_a();
        Bld_tables();
        if (R.util != not_set) Partition();
        Dev_utl();
        Fit(0, 0);
        Phys_sig();
        Disp_sdb();
    });
    reset_run_state();
}

}  // namespace placer::fuzz
