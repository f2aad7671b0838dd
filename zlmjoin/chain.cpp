/*
 * Passes the run from one process to the next. A checked input name goes to the parser, which
 * takes the place of this process; the parse tree is read back by load_input, which then looks for
 * conflicts. The end of the run gives way to the shell in the same manner. Nothing in memory
 * outlives a replacement, so the state has to be in the swap file first.
 */
#include "zlmjoin/chain.h"

#include <cctype>
#include <cstdlib>

#include "common/text.h"
#include "platform/files.h"
#include "platform/process.h"
#include "zlmjoin/conflicts.h"
#include "zlmjoin/paths.h"
#include "zlmjoin/rdtre.h"
#include "zlmjoin/swap.h"

namespace {

// An empty string passes, which is what lets a name go without an extension. The u < 128 test
// keeps a locale's own letters out.
bool name_chars(const std::string& s) {
    for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!(c == ' ' || c == '_' || (u < 128 && std::isalnum(u)))) return false;
    }
    return true;
}

} // namespace

bool plain_file_name(const std::string& name) {
    if (name.find_first_of(":/\\") != std::string::npos) return false;
    const std::size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    // Everything after the first dot counts as the extension, so "a.b.c" gives "b.c" and its
    // second dot fails name_chars.
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (trim_blanks(base).empty()) return false;
    return name_chars(base) && name_chars(ext);
}

std::vector<std::string> parser_args(const zj_state& s, const std::string& name) {
    return {s.paths.syntree, s.opt.kludge ? "AUTO" : "Auto", "0", "11", name, "KAVRIN2.TRE", "!!", "0", "!!",
            "200", "0", "200"};
}

std::vector<std::string> shell_args(const zj_state& s) { return {s.paths.kavrin, s.opt.retc}; }

int process_input(zj_state& s, zj_ui& ui, const std::string& name) {
    // The input is emptied before the name is checked, so a refused or declined name does not
    // bring the old input back.
    empty_input(s);
    const bool screen = s.flags.screen_built;
    if (!plain_file_name(name)) {
        if (screen) ui.message(2, 52);
        return 1;
    }
    const std::size_t dot = name.find('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (trim_blanks(ext).empty() || equal_blind(ext, "sch")) {
        if (screen) ui.message(2, 53);
        return 4;
    }
    if (screen && in_combined(s, name)) {
        if (!ui.ask_yes_no(msg_text(54))) return 2;
    }
    s.input_name = name;
    if (write_swap(s, s.paths.swap) != 0) {
        // Without the swap file the next process could not go on.
        if (screen) ui.message(2, 60, {s.paths.swap});
        return 3;
    }
    const std::vector<std::string> args = parser_args(s, name);
    // Control comes back from here when the replacement failed, so what follows is the failure
    // path.
    ui.exec_guard([&] { os_exec_replace(s.paths.syntree, args); });
    if (screen) ui.message(2, 56);
    return 3;
}

int load_input(zj_state& s, zj_ui& ui, const std::string& name) {
    const bool screen = s.flags.screen_built;
    if (s.opt.log) {
        if (screen) {
            ui.show_log(s.opt.logfile);
            ui.message(2, 31);
        }
        empty_input(s);
        return 1;
    }
    if (screen) ui.status_message(58);
    const int rc = rdtre(s, "KAVRIN2.TRE");
    if (rc != 0) {
        // On this result the input is emptied; after any other failure it stays as rdtre left it.
        if (rc == rdtre_bad_signal) empty_input(s);
        if (screen) ui.message(2, 59);
        return 2;
    }
    s.next_name = name;
    s.flags.input_loaded = true;
    detect_conflicts(s);
    return 0;
}

void run_editor(zj_state& s, zj_ui& ui, const std::string& file) {
    const std::vector<std::string> args = {s.paths.editor, file};
    ui.child_guard([&] { return os_run_wait(args); });
}

void cleanup_exit(zj_state& s, zj_ui& ui) {
    // The options and paths are still read below, so free_all must leave them alone.
    free_all(s);
    if (s.opt.retc_known && !s.opt.null_flag) {
        os_remove(s.paths.swap);
        os_remove(join_path(s.paths.work_dir.empty() ? os_current_dir() : s.paths.work_dir, "KAVRIN2.TRE"));
        const std::vector<std::string> args = shell_args(s);
        // If the shell cannot be started, control falls through to the plain exit.
        ui.exec_guard([&] { os_exec_replace(s.paths.kavrin, args); });
    }
    ui.close_help();
    std::exit(0);
}
