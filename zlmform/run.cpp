#include "zlmform/run.h"

#include <cstdio>

#include "platform/files.h"
#include "textwin/keys.h"
#include "zlmform/forms.h"

namespace {

void report(const std::string& text, const std::string& name) {
    std::fputs((text + name + "\n\n").c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

int zlmform_start(const std::vector<std::string>& args) {
    zf_reset();
    zlmform_state& s = zf();
    s.cfg = parse_command_line(args);
    const run_config& cfg = s.cfg;

    // The output must not be one of the files the run reads.
    if (os_same_file(cfg.output, cfg.help_file) || os_same_file(cfg.output, cfg.list_file)) {
        report("Output file is an input file: ", cfg.output);
        return 1;
    }
    // Both data files are read before the screen is taken, so that a
    // failure leaves the terminal as it was.
    std::optional<tw::memfile> help = tw::memfile::load(cfg.help_file, 300, 80);
    if (!help) {
        report("Unable to read file: ", cfg.help_file);
        return 1;
    }
    std::optional<tw::memfile> lists = tw::memfile::load(cfg.list_file, 300, 13);
    if (!lists) {
        report("Unable to read file: ", cfg.list_file);
        return 1;
    }
    s.help = std::move(*help);
    s.lists = std::move(*lists);
    return 0;
}

run_outcome zlmform_forms() {
    zlmform_state& s = zf();
    const run_config& cfg = s.cfg;
    run_outcome out;
    header_values initial;
    initial.chip_name = default_chip_name(cfg.output);
    s.save_name = cfg.output;
    if (cfg.mode == form_mode::ctl) {
        read_ctl(cfg.output, initial);
        // A save rewrites the file that was read, under the name it was found.
        if (os_exists(cfg.output)) s.save_name = os_find_input(cfg.output);
    }

    bool saved = false;
    {
        tw::set_help_file(&s.help, " HELP ");
        s.background = std::make_unique<tw::window>(cfg.top_row, 0, 25, 80);
        s.background->show();
        if (cfg.mode == form_mode::design) define_table(s);
        define_header(s, initial);
        if (cfg.mode == form_mode::design) s.saved_f2 = tw::form_keys().bind(tw::key::f2, kdlist1);

        s.header_win->show();
        tw::fm_upd(*s.header);
        if (s.table) {
            s.table_win->show();
            tw::fm_upd(*s.table);
        }
        try {
            saved = form_loop(s);
        } catch (const tw::keys_exhausted&) {
            // The keyboard's input ended: the run ends as after an abort.
            saved = false;
        }
        if (cfg.mode == form_mode::design) tw::form_keys().bind(tw::key::f2, s.saved_f2 ? s.saved_f2 : tw::fk_choose);
        tw::message_clear();
        tw::status_clear();
        take_down_forms(s);
        tw::set_help_file(nullptr);
    }
    if (cfg.mode == form_mode::design && cfg.output_given && saved) {
        out.hand_over = true;
        out.program = cfg.next_program;
        out.output = cfg.output;
    }
    return out;
}
