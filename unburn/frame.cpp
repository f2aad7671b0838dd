/*
 * Guards a run's output files and reports how the run ended. Output goes to a partial file beside
 * the final name, and keep renames it into place while discard removes it. frame_run_failed reads
 * the shared message state and is the one test that settling, the closing messages and the exit
 * code rely on. The result of frame_settle_outputs feeds frame_exit_code, which ranks a failed
 * close above a failed run.
 */
#include "unburn/frame.h"

#include "common/msg.h"
#include "common/options.h"
#include "common/text.h"
#include "platform/outputs.h"

bool frame_names_clash(const std::vector<frame_name>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Only written names start a comparison, so two inputs may be the same file.
        if (!names[i].written || names[i].name.empty()) continue;
        for (std::size_t j = 0; j < names.size(); ++j) {
            if (i == j || names[j].name.empty()) continue;
            if (equal_blind(names[i].name, names[j].name) || os_output_is(names[i].name, names[j].name)) return true;
        }
    }
    return false;
}

bool frame_output::open(const std::string& name) {
    // Clears away an earlier partial file before its name is replaced.
    discard();
    name_ = name;
    partial_ = name + ".$$$";
    file_ = os_create(partial_, "wb");
    return static_cast<bool>(file_);
}

int frame_output::keep() {
    if (!file_) return 0;
    const bool closed = os_close(file_);
    if (!closed || !os_rename(partial_, name_, false)) {
        os_remove(partial_);
        // An empty partial_ tells discard that there is nothing left to remove.
        partial_.clear();
        return 255;
    }
    partial_.clear();
    return 0;
}

void frame_output::discard() {
    if (file_) os_close(file_);
    if (!partial_.empty()) os_remove(partial_);
    partial_.clear();
}

void frame_write_closing(const frame_closing& n, const std::string& input, const std::string& output) {
    if (frame_run_failed()) {
        msg_print(n.failed);
        msg_print(n.failed_follow, input);
    } else {
        msg_print(n.done, output);
        msg_print(n.done_follow, input);
    }
    msg_print(n.counts, static_cast<int>(msg_error_count()), static_cast<int>(msg_warning_count()));
}

bool frame_run_failed() {
    const int s = msg_state();
    return s == state_errors || s == state_fatal || msg_error_count() != 0;
}

int frame_settle_outputs(frame_output& first, frame_output& second) {
    if (frame_run_failed()) {
        first.discard();
        second.discard();
        return 0;
    }
    int close_result = first.keep();
    // The second output is put in place even if the first failed, and its own failure code wins.
    const int c = second.keep();
    if (c != 0) close_result = c;
    return close_result;
}

int frame_exit_code(int close_result) {
    if (close_result != 0) return 255;
    return frame_run_failed() ? 1 : 0;
}

std::string frame_base_name(const std::string& input) {
    const std::size_t dot = find_ext_dot(input);
    return dot == 0 ? input : input.substr(0, dot);
}

std::string frame_upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}
