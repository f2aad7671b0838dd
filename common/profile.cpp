#include "common/profile.h"

namespace {
struct profile_state {
    program_id program = program_id::condense;
    exit_cleanup_fn cleanup = nullptr;
};
profile_state& state() {
    static profile_state s;
    return s;
}
} // namespace

void common_set_program(program_id id) { state().program = id; }
program_id common_program() { return state().program; }
void common_set_exit_cleanup(exit_cleanup_fn fn) { state().cleanup = fn; }
void common_run_exit_cleanup() {
    if (exit_cleanup_fn fn = state().cleanup) {
        state().cleanup = nullptr; // at most once, even if the cleanup itself ends the run
        fn();
    }
}
