// The chain of processes: handing an input over to the parser, loading
// what it left behind, the editor, and the end of the run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "zlmjoin/messages.h"
#include "zlmjoin/state.h"

// What the chain needs from the screen. Before the screen is built the
// chain shows nothing (the results alone tell a failure).
struct zj_ui {
    virtual ~zj_ui() = default;
    // show_message: wait mode 0 returns at once, 1 beeps and waits for a
    // key, 2 first discards pending keys.
    virtual void message(int wait, int number, const std::vector<msg_value>& values = {}) = 0;
    virtual void status_message(int number) = 0;
    virtual bool ask_yes_no(const std::string& question) = 0;
    // The parser's log, read only, in a window titled by message 57.
    virtual void show_log(const std::string& path) = 0;
    virtual void show_status() = 0;
    // Gives the terminal back around an image replacement (it returns only
    // when the replacement failed) and around a child program.
    virtual void exec_guard(const std::function<void()>& replace) { replace(); }
    virtual int child_guard(const std::function<int()>& run) { return run(); }
    virtual void close_help() {}
};

// A plain file name: no drive, no directory, a base name and an extension
// of blank, A-Z, a-z, '_' and 0-9.
bool plain_file_name(const std::string& name);

// 0 never (the process is replaced), 1 bad name, 2 declined re-use, 3 the
// swap file or the parser failed, 4 no extension or ".sch".
int process_input(zj_state& s, zj_ui& ui, const std::string& name);
// 0 loaded, 1 the parser's log was shown, 2 the parse tree was not read.
int load_input(zj_state& s, zj_ui& ui, const std::string& name);
// Runs the editor on a file and waits for it.
void run_editor(zj_state& s, zj_ui& ui, const std::string& file);
// The argument vectors of the two image replacements.
std::vector<std::string> parser_args(const zj_state& s, const std::string& name);
std::vector<std::string> shell_args(const zj_state& s);
// Frees everything, deletes the work files and replaces the process with
// the shell when a retC is known and -n is not set; else exits with 0.
[[noreturn]] void cleanup_exit(zj_state& s, zj_ui& ui);
