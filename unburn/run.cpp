/*
 * Runs the program from options to exit code. unburn_run has take_options choose names and mode,
 * then disassemble_file loads the map and writes either a design with optional simulation or a
 * rewritten map. Both work on the one state held by ub_run. Closing lines, output settling and
 * cleanup follow even when an earlier step unwinds.
 */
#include "unburn/unburn.h"

#include "common/log.h"
#include "common/msg.h"
#include "common/options.h"
#include "common/text.h"
#include "common/unwind.h"
#include "common/zalloc.h"

namespace {

constexpr const char* program_name = "UNBURN";
constexpr const char* message_file = "UNBURN.MSG";

const frame_closing closing{450, 240, 500, 600, 850};
const frame_closing closing_rewrite{451, 240, 501, 600, 850};

// Every name the run reads or writes; a written name equal to any other is
// refused before anything is created.
bool names_clash();
void check_names() {
    if (names_clash()) throw main_unwind{};
}

void take_options(int argc, char** argv) {
    ub_run_state& r = ub_run();
    set_valid_options({"-in", "-log", "-jdm", "-pl2", "-dev", "-sim"});
    parse_options(argc, argv);
    if (option_given("-log")) r.log = option_file_name("-log", "UNBURN", ".log");
    msg_open_file(message_file);
    if (option_given("-in")) {
        r.input = option_file_name("-in", "kavrin2", ".jed");
        // The default output names below are built from this base, so the input has to be handled
        // first.
        r.base = frame_base_name(r.input);
    }
    if (option_given("-jdm")) {
        r.jdm = option_file_name("-jdm", r.base, ".jdm");
        // The mode decides which output is opened and which closing is written; with -jdm given,
        // -pl2 is not looked at and r.pl2 stays empty.
        r.mode = 'r';
    } else {
        r.pl2 = option_file_name("-pl2", r.base, ".pl2");
        r.mode = 'd';
    }
    if (option_given("-dev")) {
        const std::string* v = option_value("-dev");
        // Without a value the device stays empty, and read_jedec then takes it from the map's
        // header.
        r.device = v ? *v : std::string();
        // The final letter is dropped, so KVL610H becomes KVL610 and 610H becomes 610.
        if (equal_blind(r.device, "KVL610H") || equal_blind(r.device, "610H")) r.device.pop_back();
    }
    // Names are compared before anything is created: a log that would
    // clash is never opened, the banner then goes to the console.
    bool clash = false;
    try {
        check_names();
        // A device equal to a file name also counts as a clash. The empty test matters because one
        // of the two output names is empty and would match a device that was not given.
        for (const std::string* other : {&r.log, &r.input, &r.jdm, &r.pl2})
            if (!r.device.empty() && equal_blind(r.device, *other)) clash = true;
    } catch (const main_unwind&) {
        clash = true;
        // nothing was reported yet: the message goes out after the banner
    }
    log_open(clash ? std::string() : r.log, program_name);
    fatal_if(clash, 1500);
    fatal_if(option_unmatched(), 1500);
    fatal_if(!option_given("-in"), 1500);
    if (option_given("-sim")) r.sim = true;
}

// Whether two names of the run stand for one file.
bool names_clash() {
    // The flag is true for names the run writes and false for those it only reads. Just the output
    // of the current mode is listed.
    ub_run_state& r = ub_run();
    std::vector<frame_name> names;
    names.push_back({r.input, false});
    names.push_back({data_file_path(message_file), false});
    names.push_back({data_file_path("KVLPDF.PDF"), false});
    names.push_back({r.log, true});
    names.push_back({r.mode == 'r' ? r.jdm : r.pl2, true});
    return frame_names_clash(names);
}

} // namespace

ub_run_state& ub_run() {
    static ub_run_state s;
    return s;
}

int unburn_run(int argc, char** argv) {
    ub_run_state& r = ub_run();
    int close_result = 0;
    try {
        take_options(argc, argv);
        disassemble_file();
    } catch (const main_unwind&) {
    } catch (const phase_unwind&) {
    }
    // The closing can unwind too, so it has its own try block; otherwise the settling and freeing
    // below would be skipped.
    try {
        if (r.mode == 'r') frame_write_closing(closing_rewrite, r.input, r.jdm);
        else frame_write_closing(closing, r.input, r.pl2);
    } catch (const main_unwind&) {
    } catch (const phase_unwind&) {
    }
    close_result = frame_settle_outputs(r.jdm_out, r.pl2_out);
    ub_free_device();
    std::fflush(log_stream());
    return frame_exit_code(close_result);
}

void disassemble_file() {
    ub_run_state& r = ub_run();
    r.in.name = r.input;
    fatal_if(!jed_load(r.in, r.input), 110, r.input);
    r.input_open = true;
    if (r.mode == 'r') {
        fatal_if(!r.jdm_out.open(r.jdm), 170, r.jdm);
    } else {
        fatal_if(!r.pl2_out.open(r.pl2), 180, r.pl2);
    }
    read_jedec();
    // Errors that did not unwind are caught here: the output is already open, but nothing is
    // written from a map that was read with errors.
    if (msg_error_count() != 0) return;
    if (r.mode == 'd') {
        write_design();
        write_simulation();
    } else {
        rewrite_jedec();
    }
}

// Puts the shared state back to its starting values so that another run can begin in the same
// process. The simulation state is not touched here, since write_simulation clears its own.
void unburn_reset() {
    ub_free_device();
    ub_run_state& r = ub_run();
    r.jdm_out.discard();
    r.pl2_out.discard();
    r.mode = 'd';
    r.sim = false;
    r.device.clear();
    r.input.clear();
    r.jdm.clear();
    r.pl2.clear();
    r.log.clear();
    r.base.clear();
    r.in = jed_input{};
    r.input_open = false;
    ub_reader() = ub_reader_state{};
    ub_device().kept_name.clear();
    ub_device().variant = 0;
    ub_device().window.clear();
    ub_device().has_window = false;
    ub_layout() = ub_layout_state{};
    ub_names() = ub_names_state{};
    msg_reset();
    options_reset();
    zalloc_reset();
}
