/*
 * Carries one run from the command line to the exit code. The options fill a shared run state,
 * from which disassemble_file loads the map, opens the single output of the chosen mode and has
 * read_jedec fill the reader state. A map read without errors is then written out as a header,
 * declarations, equations and simulation, or rewritten as a JEDEC file. Because run, reader and
 * decoder state outlive a run, unburnx_reset must come between two runs in one process.
 */
#include "unburnx/unburnx.h"

#include <cstdlib>

#include "common/log.h"
#include "common/msg.h"
#include "common/options.h"
#include "common/text.h"
#include "common/unwind.h"
#include "common/zalloc.h"
#include "unburnx/decode.h"

namespace {

constexpr const char* program_name = "UNBURNX";
constexpr const char* message_file = "UNBURNX.MSG";

const frame_closing closing{450, 240, 500, 600, 850};
const frame_closing closing_rewrite{451, 240, 501, 600, 850};

// Every name the run reads or writes; a written name equal to any other,
// by text or as a file on disk, is refused before anything is created.
bool names_clash() {
    ux_run_state& r = ux_run();
    std::vector<frame_name> names;
    names.push_back({r.input, false});
    names.push_back({data_file_path(message_file), false});
    names.push_back({cpld_pdf_path(), false});
    if (r.plc_wanted) names.push_back({r.plc, false});
    names.push_back({r.log, true});
    // Only the output of the current mode is created, so only that one is listed as written.
    names.push_back({r.mode == 'r' ? r.jdm : r.pl2, true});
    if (frame_names_clash(names)) return true;
    // The device name is an option value like the others.
    for (const std::string* other : {&r.log, &r.input, &r.jdm, &r.pl2, &r.plc})
        if (!r.device.empty() && equal_blind(r.device, *other)) return true;
    return false;
}

// The order matters: -in is taken before the outputs and -plc because its base name is their
// default, and the mode must be known before names_clash picks the output to test.
void take_options(int argc, char** argv) {
    ux_run_state& r = ux_run();
    set_valid_options({"-in", "-log", "-jdm", "-pl2", "-dev", "-plc", "-stg"});
    parse_options(argc, argv);
    if (option_given("-log")) r.log = option_file_name("-log", "UNBURNX", ".log");
    msg_open_file(message_file);
    if (option_given("-in")) {
        r.input = option_file_name("-in", "kavrin2", ".jed");
        r.base = frame_base_name(r.input);
    }
    if (option_given("-dev")) {
        const std::string* v = option_value("-dev");
        // An empty device name makes read_jedec take the device word from the map instead.
        r.device = v ? *v : std::string();
    }
    // Giving -jdm selects the rewrite mode, and -pl2 is then not looked at.
    if (option_given("-jdm")) {
        r.jdm = option_file_name("-jdm", r.base, ".jdm");
        r.mode = 'r';
    } else {
        r.pl2 = option_file_name("-pl2", r.base, ".pl2");
        r.mode = 'd';
    }
    if (option_given("-plc")) {
        r.plc = option_file_name("-plc", r.base, ".plc");
        r.plc_wanted = true;
    }
    r.stg = option_given("-stg");
    // A log that would clash is never opened: the banner and the message
    // then go to the console.
    const bool clash = names_clash();
    log_open(clash ? std::string() : r.log, program_name);
    // These checks wait until log_open has run, so that their message has somewhere to go.
    fatal_if(clash, 1500);
    fatal_if(option_unmatched(), 1500);
    fatal_if(!option_given("-in"), 1500);
}

} // namespace

ux_run_state& ux_run() {
    static ux_run_state s;
    return s;
}

// Empty when KAVRIN is not set; load_device tests the variable itself before it opens this path.
std::string cpld_pdf_path() {
    if (!std::getenv("KAVRIN")) return std::string();
    return data_file_path("UNBURNX.PDF");
}

// The inner handlers let a run that was cut short still reach its closing messages and settle its
// outputs. An immediate_stop, such as scan_int throws on a malformed note number, passes them all:
// outputs are discarded, no closing is written and the result is 1.
int unburnx_run(int argc, char** argv) {
    ux_run_state& r = ux_run();
    int close_result = 0;
    try {
        try {
            take_options(argc, argv);
            disassemble_file();
        } catch (const main_unwind&) {
        } catch (const phase_unwind&) {
        }
        try {
            // The closing has its own try because writing it can unwind as well, and the outputs
            // must still be settled afterwards.
            if (r.mode == 'r') frame_write_closing(closing_rewrite, r.input, r.jdm);
            else frame_write_closing(closing, r.input, r.pl2);
        } catch (const main_unwind&) {
        } catch (const phase_unwind&) {
        }
    } catch (const immediate_stop&) {
        r.jdm_out.discard();
        r.pl2_out.discard();
        ux_free_device();
        std::fflush(log_stream());
        std::fflush(stdout);
        return 1;
    }
    close_result = frame_settle_outputs(r.jdm_out, r.pl2_out);
    ux_free_device();
    std::fflush(log_stream());
    return frame_exit_code(close_result);
}

void disassemble_file() {
    ux_run_state& r = ux_run();
    r.in.name = r.input;
    // The input is loaded before an output is opened, so a map that can't be read leaves no output
    // begun.
    fatal_if(!jed_load(r.in, r.input), 110, r.input);
    if (r.mode == 'r') {
        fatal_if(!r.jdm_out.open(r.jdm), 170, r.jdm);
    } else {
        fatal_if(!r.pl2_out.open(r.pl2), 180, r.pl2);
    }
    read_jedec();
    // read_jedec swallows a phase_unwind, so the error count is what tells a failed read from a
    // good one.
    if (msg_error_count() != 0) return;
    if (r.mode == 'd') {
        if (r.plc_wanted) read_plc_file();
        // Names from N notes take the place of the placement file's.
        if (!ux_reader().note_names.empty()) ux_signal_names() = ux_reader().note_names;
        write_header();
        write_declarations();
        write_equations();
        if (!ux_reader().no_vector) write_simulation();
    } else {
        ux_rewrite_jedec();
    }
}

void unburnx_reset() {
    // The device must be freed while the reader state still holds its pointer, which the
    // assignment further down overwrites.
    ux_free_device();
    ux_run_state& r = ux_run();
    r.jdm_out.discard();
    r.pl2_out.discard();
    r.mode = 'd';
    r.plc_wanted = r.stg = false;
    r.device.clear();
    r.input.clear();
    r.jdm.clear();
    r.pl2.clear();
    r.plc.clear();
    r.log.clear();
    r.base.clear();
    r.in = jed_input{};
    ux_reader() = ux_reader_state{};
    ux_signal_names().clear();
    ux_sim_reset();
    decoder_reset();
    msg_reset();
    options_reset();
    zalloc_reset();
}
