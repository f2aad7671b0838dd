/*
 * Carries out one condense conversion, from the command line to the final message state. Setup
 * parses the options and opens the message file, log and work files; the conversion then goes from
 * parse tree to PLA or back, chosen by the input kind. condense_run catches the unwinds of both,
 * so the finish also runs after a fatal message and settles the work files before it closes the
 * log and message file. The steps share the run options and the message state, which the finish
 * returns and condense_exit_code maps to an exit code.
 */
#include "condense/run.h"

#include "common/log.h"
#include "common/msg.h"
#include "common/profile.h"
#include "common/unwind.h"
#include "common/zalloc.h"
#include "condense/args.h"
#include "condense/design.h"
#include "condense/equation.h"
#include "condense/tree_writer.h"
#include "condense/devices.h"
#include "condense/drivers.h"
#include "condense/workfiles.h"

namespace {
constexpr const char* program_tag = "CONDENSE";
constexpr const char* step_name = "MINIMIZE";
} // namespace

// Both values stay empty until something assigns them, and finish_step_report takes empty as
// nothing carried.
carried_step& run_carried() {
    static carried_step c;
    return c;
}

// The codes are not in order of severity: warnings give 2, while errors and every other state give
// 1.
int condense_exit_code(int state) {
    switch (state) {
    case state_none: return 0;
    case state_warnings: return 2;
    default: return 1;
    }
}

int condense_run(int argc, char** argv) {
    try {
        run_setup(argc, argv);
        run_convert();
    } catch (const main_unwind&) {
        // A fatal message, or the hand-over of the aux parse tree: the
        // finish settles the work files either way.
    } catch (const phase_unwind&) {
        // No reading phase left an error unwinding; treat it as the end of the run.
    }
    return run_finish();
}

void open_log_banner() {
    const run_options& o = run_opts();
    if (!o.min) {
        log_open(o.log, program_tag);
    } else if (o.input_kind == kind_tre) {
        log_open(o.log, step_name);
    } else if (msg_file_failed()) {
        // The second run of the step writes no banner, but a missing message
        // file must not go unnoticed.
        msg_report(sev_fatal, 0, msg_file_name());
    }
}

void run_setup(int argc, char** argv) {
    // A parse tree too large to read ends the program inside the library;
    // the work files go first.
    common_set_exit_cleanup(work_files_discard);
    parse_args(argc, argv, program_tag);
    msg_open_file("CONDENSE.MSG");
    open_log_banner();
    // Faults found by parse_args wait in the options' error list until the message file and log
    // are open.
    report_arg_errors();
    check_direction_opts();
    open_work_files();
    family_names_store();
    sop_init();
}

// A tre input cannot be written as tre or blif, nor a pla input as pla or blif. The aux options
// are tied to the direction: -auxi is fatal for tre to pla, -auxo for pla to tre.
void check_direction_opts() {
    const run_options& o = run_opts();
    const int in = o.input_kind, out = o.output_kind;
    fatal_if(in == kind_blif, 111);
    if (in == kind_tre) {
        fatal_if(out == kind_tre, 109);
        fatal_if(out == kind_pla && o.auxi, 101, 12);
        fatal_if(out == kind_blif, 101, 11);
    } else if (in == kind_pla) {
        fatal_if(out == kind_tre && o.auxo, 101, 13);
        fatal_if(out == kind_pla, 101, 10);
        fatal_if(out == kind_blif, 101, 11);
    }
}

void run_convert() {
    const run_options& o = run_opts();
    if (o.input_kind == kind_tre) {
        load_design();
        if (o.mo) tre_to_pla_mo();
        else tre_to_pla();
        return;
    }
    const int n = o.mo ? pla_to_tre_mo() : pla_to_tre();
    // With -auxi a count of zero is not fatal here; the count goes on to tre_merge_aux.
    if (o.auxi) {
        tre_merge_aux(n);
    } else {
        fatal_if(n == 0, 810, o.input);
        tre_put_end();
    }
}

int run_finish() {
    const run_options& o = run_opts();
    try {
        close_work_files();
        settle_work_files();
        std::string design_text = "NULL";
        // A failed run and a -min run skip the file names, so the summary receives "NULL" as its
        // file text.
        if (msg_error_count() == 0 && msg_state() != state_fatal && !o.min) {
            design_text = o.input.empty() ? "NULL" : o.input;
            msg_print(801, design_text);
            if (o.auxi && !o.aux_input.empty()) {
                // An input KAVRIN2.TRE with aux input KAVRIN2.aux gives "KAVRIN2.TRE+KAVRIN2.aux".
                design_text += "+" + o.aux_input;
                msg_print(802, o.aux_input);
            }
            msg_print(803, o.output.empty() ? std::string("NULL") : o.output);
            if (o.auxo && !o.aux_output.empty()) msg_print(804, o.aux_output);
        }
        finish_step_report(design_text);
        log_close();
        msg_close_file();
    } catch (const main_unwind&) {
    } catch (const phase_unwind&) {
    }
    return msg_state();
}

void finish_step_report(const std::string& file_text) {
    const run_options& o = run_opts();
    if (!o.min) {
        msg_summary(step_name, file_text);
        return;
    }
    const carried_step& c = run_carried();
    if (c.memory) zalloc_raise_peak(*c.memory);
    const std::string name = c.file_name ? *c.file_name : file_text;
    // Under -min the tre run prints a summary only when it failed, since the pla run prints one
    // for the step in any case.
    if (msg_error_count() > 0 || msg_state() == state_fatal || o.input_kind == kind_pla) msg_summary(step_name, name);
    msg_newline();
}
