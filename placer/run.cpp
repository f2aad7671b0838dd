/*
 * Drives one run from the argument list to the exit code. run resets the shared state R, then
 * main_steps sets the options, opens the design and calls the passes in a fixed order. The passes
 * report back through R, and main_steps reads errors, fits, stop, percent and util between calls
 * to choose the next step. A run ends through Quit, whose exception run catches to close the files
 * and hand back the code.
 */
#include "placer/run.h"

#include <cctype>
#include <cstdlib>

#include "placer/db.h"
#include "placer/msg.h"
#include "placer/naming.h"
#include "placer/passes.h"
#include "placer/reports.h"
#include "placer/symtab.h"
#include "placer/tables.h"
#include "platform/files.h"

namespace placer {

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void read_args(const std::vector<std::string>& args) {
    // An option in last place has no number behind it and gets none.
    auto number_after = [&](std::size_t i) { return i + 1 < args.size() ? Str_int(args[i + 1]) : static_cast<int>(none); };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string o = upper(args[i]);
        if (o == "-D") R.verbosity = static_cast<std::int16_t>(number_after(i));
        else if (o == "-X") R.trace = static_cast<std::uint16_t>(number_after(i));
        else if (o == "-A") R.pla_mode = true;
        else if (o == "-P") R.pause = true;
        else if (o == "-U") R.unplace = true;
        else if (o == "-E") {
            R.expand_small = true;
            R.pass_counter = static_cast<std::int16_t>(number_after(i));
        } else if (o == "-F") R.max_packing = true;
        else if (o == "-C") R.keep_case = true;
        else if (o == "-Q") R.verbosity = -8;
        else if (o == "-H") Show_help();
        else if (o == "-G") R.expand_all = true;
        else if (o == "-W") R.opt_w = true;
        else if (o == "-Y") R.opt_y = true;
        else if (o == "-Z") {
            R.opt_z = true;
            R.z_value = static_cast<std::int16_t>(number_after(i));
        }
        if (args[i].size() > 2) R.design_arg = args[i].substr(0, 255);
    }
    // main_steps uses this as the repeat count. Without -E, none becomes 0, which fitting reads as
    // one single fit; -E 0 becomes none, which selects the series of fits without repeats; -E 3
    // stays 3.
    if (R.pass_counter == none) R.pass_counter = 0;
    else if (R.pass_counter == 0) R.pass_counter = none;
}

// The defaults must be set before read_args, which writes only the options it finds.
void Init_run(const std::vector<std::string>& args) {
    R.verbosity = 0;
    R.trace = 0;
    R.last_explained = 0;
    R.base_name.clear();
    R.z_value = not_set;
    locate_db();
    R.plc = os_open_input("Placer.PLC", "r");
    R.plc_present = static_cast<bool>(R.plc);
    R.pla_mode = R.pause = R.unplace = R.max_packing = R.expand_small = R.expand_all = R.keep_case = R.opt_w = R.opt_y = R.opt_z = false;
    R.design_arg.clear();
    R.pass_counter = none;
    if (args.empty()) Show_help();
    read_args(args);
}

void fitting() {
    if (R.repeat >= 1) {
        Msg("RPC.MSG", "Repeat Count:", Int_str(R.repeat));
        if (R.repeat > 9) {
            Msg("RPC.MSG", "Repeat Count Too Large (9 Used)", "");
            R.repeat = 9;
        }
    }
    // The two numbers stand where the single fit below passes expand_small and expand_all. They
    // are tried as 0 0, 1 0, 0 1 and 1 1 until the design fits, and the last two also need stop to
    // be clear.
    if (R.repeat > 0 || R.repeat == none) {
        call_pass(p_Fit, 0, 0);
        R.pass_counter = 0;
        if (!R.fits) Phys_sig();
        if (!R.fits) call_pass(p_Fit, 1, 0);
        if (!R.fits && !R.stop) call_pass(p_Fit, 0, 1);
        if (!R.fits && !R.stop) call_pass(p_Fit, 1, 1);
        R.pass_counter = R.repeat;
        // At most repeat-count calls, whatever the fit leaves in the counter.
        for (int calls = 0; calls < R.repeat && R.pass_counter > 0 && !R.stop && !R.fits; ++calls) {
            call_pass(p_Fit, 0, 0);
            // With a repeat count of 5 to 9 and -Y, a repeat that did not fit is followed by a new
            // partition.
            if (R.repeat > 4 && !R.fits && R.opt_y && R.pass_counter > 0) {
                call_pass(p_Repartition);
                Dev_utl();
            }
        }
    } else {
        call_pass(p_Fit, R.expand_small ? 1 : 0, R.expand_all ? 1 : 0);
        R.pass_counter = -1;
    }
    int cpb = cells_per_block();
    for (int i = 1; i <= R.last_sym; ++i) {
        sym* s = Idx_sym(i);
        // Add_Sym starts ref_word at 31 or less, so an untouched one never passes the test against
        // number + 32. One that passes is read as 100 plus the number of the symbol whose place is
        // copied.
        if (!s || s->kind != 6 || s->cell >= 0 || s->ref_word <= s->number + 32) continue;
        if (sym* t = Idx_sym(s->ref_word - 100)) {
            s->block = t->block;
            s->cell = t->cell;
            // Reverses the cell branch of Pin_loc: with 16 cells per block, block 2 and cell 3
            // give 3 + 16 + 1 = 20.
            s->value = static_cast<std::int16_t>(s->cell + (s->block - 1) * cpb + 1);
        }
    }
    R.pass_counter = 1;
}

int main_steps(const std::vector<std::string>& args) {
    Init_run(args);
    Sym_init();
    if (R.verbosity >= -4) banner_console();
    Open_design();
    banner_report();
    // The count from -E is saved first, because pass_counter is set anew for the passes.
    R.repeat = R.pass_counter;
    R.pass_counter = 1;
    call_pass(R.pla_mode ? p_Rd_pla : p_Rd_tre);
    R.design.reset();
    call_pass(p_Rd_plc);
    R.plc.reset();
    // Errors up to this point end the run with -2 before any table is built. The counter can be
    // negative, so its absolute value is printed.
    if (R.errors != 0) {
        call_pass(p_Prt_rpt);
        Msg("OUT.FILE", "Design Doc is ", report_as_created());
        Msg("ABORT", Int_str(std::abs(static_cast<int>(R.errors))), Int_str(R.warnings));
        Quit(-2);
    }
    call_pass(p_Pass_a);
    report_frame();
    if (R.opt_w) {
        Msg("DFBK.RT", "", "");
        Msg("BLNK.LN", "", "");
    }
    if (R.opt_z) {
        Msg("DFLT.OE", R.z_value == 0 ? "Low" : R.z_value == 1 ? "High" : "", "");
        Msg("BLNK.LN", "", "");
    }
    Bld_tables();
    call_pass(p_Pass_b);
    call_pass(p_Pass_c);
    if (R.verbosity >= 0 && R.errors == 0) call_pass(p_Pass_d);
    call_pass(p_Pass_e);
    if (R.util == not_set) Msg("SML.DSG", "", "");
    else call_pass(p_Partition);
    R.pass_counter = 1;
    Dev_utl();
    if (R.opt_y && !R.fits) {
        if (R.verbosity >= 0) con("\n");
        if (R.errors != 0) Msg("ST-STS", Int_str(std::abs(static_cast<int>(R.errors))), Int_str(R.warnings));
        // The errors so far have been reported and are dropped, since fitting is entered only with
        // a count of zero.
        R.errors = 0;
        call_pass(p_Repartition);
        Dev_utl();
    }
    if (R.fits && R.errors == 0 && R.util >= 0) fitting();
    // Evaluated afresh at each call, because the passes in between share R and may change fits or
    // percent.
    auto fitted = [] { return R.fits == 1 && R.percent > 95; };
    bool was_fitted = fitted();
    if (was_fitted) {
        call_pass(p_Pass_f);
        if (R.verbosity > 2 && !R.fits) call_pass(p_Wr_xpt);
        if (R.verbosity >= 0) {
            rpt("\n");
            call_pass(p_Prt_rpt);
            rpt("\n");
        }
        if (R.verbosity > 0) call_pass(p_Pass_g);
        if (R.fits) {
            if (R.jedec_switch > 0) call_pass(p_Wr_jed);
            else Msg("JED.OFF", "", "");
        }
        if (fitted()) call_pass(p_Pass_h);
        R.fuse_plot_name = R.base_name + ".xpt";
        if (R.verbosity > 1 && R.fits) Msg("OUT.FILE", " Fuse Plot is ", R.fuse_plot_name);
    } else {
        Flags_used(0);
        call_pass(p_Prt_rpt);
    }
    Msg("OUT.FILE", "Design Doc is ", report_as_created());
    bool now_fitted = fitted();
    if (!now_fitted) {
        if (R.selector == 1) Msg("BLK.MSG", " (too low) ", "");
        else if (R.selector == 2) Msg("BLK.MSG", " (Utilizations)", "");
        else if (R.selector >= 3) Msg("BLK.MSG", " (too high) ", Int_str(R.selector));
        if (R.pt_flag) Msg("PT.EXPN", "", "");
    }
    Msg("BLNK.LN", "", "");
    // A design that does not fit while stop is set aborts with -2 when no repeats were asked for.
    // With a repeat count of 3, pass_counter at 1 and no -F, it ends as FAILED with exit code 1
    // instead.
    bool abort = R.errors < 0 || (!R.fits && R.stop && (R.repeat <= 0 || R.pass_counter != 1 || R.max_packing));
    std::string errs = Int_str(std::abs(static_cast<int>(R.errors))), warns = Int_str(R.warnings);
    if (abort) {
        Msg("ABORT", errs, warns);
    } else {
        Msg("STATUS", errs, warns);
        if (now_fitted) Msg("SUCCES", R.design_name, "");
        else Msg("FAILED", R.design_name, Int_str(R.failures));
    }
    Msg("BLNK.LN", "", "");
    if (R.verbosity > 1 && now_fitted) {
        file_ptr old = std::move(R.report);
        os_close(old);
        // Opening with w would empty the file, so no plot is written when its name leads to the
        // design file. Otherwise the plot takes the place of the report in R, and rpt writes to
        // it.
        if (!(os_exists(R.fuse_plot_name) && os_same_file(R.fuse_plot_name, R.design_file))) {
            R.report = os_create(R.fuse_plot_name, "w");
            if (!R.report) output_failed(R.fuse_plot_name);
            call_pass(p_Wr_xpt);
        }
    }
    if (R.verbosity > 3) con(rj(R.progress, 5) + "\n");
    if (abort) Quit(-2);
    if (now_fitted) Quit(0);
    Quit(1);
}

}  // namespace

int run(const std::vector<std::string>& args) {
    reset_run_state_keep_io();
    if (!pass_table[0].run) reset_pass_table();
    try {
        main_steps(args);
    } catch (const run_exit& e) {
        // R outlives the run, so without these resets the files would stay open until the next
        // one.
        R.design.reset();
        R.plc.reset();
        R.db.reset();
        R.report.reset();
        std::fflush(R.console);
        return e.code;
    }
    return 0;
}

}  // namespace placer
