// The run frame that unburn and unburnx share: the check that no name the
// run writes is a name it reads (or another name it writes), outputs that
// are written beside their names and put in place only when the run
// succeeds, the closing messages and the exit rule.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"

// One name of a run: its text and whether the run writes it.
struct frame_name {
    std::string name;
    bool written = false;
};

// True when a written name is the same file as another name of the list,
// by text (blind to case, as DOS names are) or by identity on disk.
bool frame_names_clash(const std::vector<frame_name>& names);

// An output written beside its name ("<name>.$$$") and renamed into place
// by keep(); discard() (or destruction) removes what was written, so an
// existing file of that name is never touched by a failed run.
class frame_output {
public:
    frame_output() = default;
    frame_output(const frame_output&) = delete;
    frame_output& operator=(const frame_output&) = delete;
    ~frame_output() { discard(); }

    bool open(const std::string& name); // false when it cannot be created
    bool is_open() const { return static_cast<bool>(file_); }
    std::FILE* get() const { return file_.get(); }
    const std::string& name() const { return name_; }
    // Closes and renames into place: 0, or 255 when closing or renaming fails.
    int keep();
    void discard();

private:
    std::string name_, partial_;
    file_ptr file_;
};

// The closing messages: after errors `failed` (then `failed_follow` with the
// input name), else `done` with the output name (then `done_follow` with
// the input name); last `counts` with the error and warning counts. They
// are printed without counting.
struct frame_closing {
    int failed = 0, failed_follow = 0, done = 0, done_follow = 0, counts = 0;
};
void frame_write_closing(const frame_closing& numbers, const std::string& input, const std::string& output);

// True when the run counts as failed: errors, a fatal message or a system
// error (worst state 1 or 3).
bool frame_run_failed();

// Settles a run's outputs: after a failed run both are discarded, else both
// are put in place. Answers the close result (0, or the failed close's).
int frame_settle_outputs(frame_output& first, frame_output& second);

// The exit code: 255 when closing an output failed, 1 after a failed run,
// 0 after success or warnings only.
int frame_exit_code(int close_result);

// The base name of an input: the name up to its last '.', the whole name
// when it has none or its only '.' is its first character.
std::string frame_base_name(const std::string& input);

// Text of a name with every letter upper-cased (a to z only).
std::string frame_upper(std::string text);
