/*
 * Takes the program from its arguments to the screen's main loop. A first run builds its state
 * from the options; a later one restores it from the swap file and loads its input again. Until
 * the screen is built, the chain reports to quiet_ui, which draws nothing. A failure on the way
 * ends with code 1.
 */
#include "zlmjoin/run.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "common/heap.h"
#include "common/profile.h"
#include "platform/console.h"
#include "platform/process.h"
#include "zlmjoin/chain.h"
#include "zlmjoin/choice.h"
#include "zlmjoin/merge.h"
#include "zlmjoin/options.h"
#include "zlmjoin/paths.h"
#include "zlmjoin/screens.h"
#include "zlmjoin/swap.h"

namespace {

// Before the screen exists the chain shows nothing.
struct quiet_ui : zj_ui {
    void message(int, int, const std::vector<msg_value>&) override {}
    void status_message(int) override {}
    // There is nobody to ask yet, so a question raised by process_input counts as confirmed.
    bool ask_yes_no(const std::string&) override { return true; }
    void show_log(const std::string&) override {}
    void show_status() override {}
};

int usage() {
    std::fputs(usage_text().c_str(), stdout);
    return 1;
}

int run(int argc, char** argv) {
    common_set_program(program_id::zlmjoin);
    zmalloc_args(argc, argv);
    if (argc < 2) return usage();
    zj_state& s = zj();
    if (!scan_options(std::vector<std::string>(argv + 1, argv + argc), s.opt)) return usage();
    resolve_paths(s, std::getenv("KAVRIN"));
    quiet_ui quiet;
    if (s.opt.first) {
        s.paths.work_dir = os_current_dir();
        // On a first run, restart reads the existing output file in through the same path as an
        // input file.
        if (s.opt.restart) process_input(s, quiet, s.opt.output);
        add_combined(s, s.opt.output);
    } else {
        try {
            read_swap(s, s.paths.swap);
        } catch (const swap_damaged& e) {
            std::fprintf(stderr, "\nzlmjoin: damaged swap file %s: %s\n", s.paths.swap.c_str(), e.what.c_str());
            return 1;
        }
        resolve_paths(s, std::getenv("KAVRIN")); // the restored editor
    }
    // Must come before the directory check, which prints text 81.
    msgin(s.paths.zlmjoin_msg);
    if (!s.opt.first && change_dir(s.paths.work_dir) != 0) {
        // The work files stay for another try; nothing is handed over.
        std::printf("%s %s\n", msg_text(81).c_str(), s.paths.work_dir.c_str());
        std::fflush(stdout);
        os_key_read();
        return 1;
    }
    s.output_shown = s.opt.output;
    kvlin(s.paths.parse_msg);
    zj_screen screen(s);
    screen.build();
    if (!s.opt.first) {
        // The merge follows only a successful load; the restart request is cleared either way.
        if (load_input(s, screen, s.input_name) == 0 && s.opt.restart) merge_input(s, screen);
        s.opt.restart = false;
        screen.show_status();
    }
    screen.main_loop();
    return 0;
}

} // namespace

int zlmjoin_main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("\nzlmjoin: out of memory\n", stderr);
        return 1;
    }
}
