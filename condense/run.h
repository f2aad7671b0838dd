// The run of condense around one conversion: setup, conversion, finish,
// with the run's recovery point, the closing messages and the summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

int condense_run(int argc, char** argv);
void run_setup(int argc, char** argv);
void run_convert();
int run_finish();
void open_log_banner();
void check_direction_opts();
void finish_step_report(const std::string& file_text);

// Values carried from the tre-to-pla run of a MINIMIZE step in the PLA
// file ("#DVQ MEMORY", "#DVQ FILENAME"); the PLA reader sets them.
struct carried_step {
    std::optional<std::uint32_t> memory;
    std::optional<std::string> file_name;
};
carried_step& run_carried();

// Exit code of a run's state.
int condense_exit_code(int state);
