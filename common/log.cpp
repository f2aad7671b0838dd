/*
 * Finds and opens the program's data files and directs log output to a file or to stdout. The open
 * log file and its name are kept in one shared state; log_stream picks the target from it on each
 * call, so a stream obtained earlier must not be used after the log is closed.
 */
#include "common/log.h"

#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "common/msg.h"

namespace {

struct log_state_t {
    file_ptr file; // the log file, when one is open
    std::string name;
};

log_state_t& st() {
    static log_state_t s;
    return s;
}

constexpr const char* maker_notice = "Copyright (c) DVQ CAD Software.  All rights reserved.";

} // namespace

std::string data_file_path(std::string_view name) {
    const char* root = std::getenv("KAVRIN");
    // Without the variable the name is used as given. With a root of /k, parse.msg becomes
    // /k/dat/parse.msg, provided os_dos_path leaves both unchanged.
    if (!root) return std::string(name);
    std::string path = os_dos_path(root);
    if (!path.empty() && path.back() != '/') path += '/';
    path += "dat/";
    path += os_dos_path(name);
    return path;
}

file_ptr open_data_file(std::string_view name) {
    const std::string path = data_file_path(name);
    // The path buffer is taken from the checking heap, so a heap that has
    // nothing left ends the program here as it always did.
    void* buffer = zmalloc(path.size() + 1);
    if (!buffer) {
        std::fputs("\n %% OUT OF MEMORY.\n %% PROGRAM ABNORMALLY TERMINATED.\n", stdout);
        std::fflush(stdout);
        std::exit(1);
    }
    // The buffer is never filled; only the success of the allocation counts.
    zmalloc_free(buffer);
    return os_open_input(path, "rb");
}

std::FILE* log_stream() { return st().file ? st().file.get() : stdout; }

void log_set_console() {
    log_state_t& s = st();
    if (s.file) os_close(s.file);
}

void log_open(const std::string& log_name, std::string_view program_name) {
    log_state_t& s = st();
    if (!log_name.empty()) {
        // Kept so that log_close can name the file if closing it fails.
        s.name = log_name;
        s.file = os_create(log_name, "w");
        if (!s.file) {
            // With no log file to write to, the banner goes to stdout ahead of the fatal message.
            print_banner(stdout, program_name);
            msg_report(sev_fatal, 40, log_name);
        }
    }
    print_banner(log_stream(), program_name);
    if (msg_file_failed()) msg_report(sev_fatal, 0, msg_file_name());
}

void log_close() {
    log_state_t& s = st();
    if (!s.file) return;
    if (!os_close(s.file)) msg_report(sev_fatal, 50, s.name);
}

void print_banner(std::FILE* stream, std::string_view program_name) {
    std::string text = "KAVRIN4  ";
    text += program_name;
    text += "   - MARKET RELEASE 1.5 (7-10-92)\n";
    text += maker_notice;
    text += "\n\n";
    std::fwrite(text.data(), 1, text.size(), stream);
    // Flushed for stdout only, so that the banner shows at once.
    if (stream == stdout) std::fflush(stream);
}
