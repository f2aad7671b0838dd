/*
 * Opens a run's input streams and temporary output files, and at the end turns the temporaries
 * into the named outputs or deletes them. One static state, reached through st(), holds the five
 * streams: open_work_files fills it, the accessors hand the streams out and close_work_files
 * closes them. settle_work_files then works by file name, so the streams must be closed and
 * flushed before it runs; the opened flags, which outlive a close, tell it which files this run
 * made. put_head_in_front belongs between opening and closing, since it closes and reopens the
 * tree stream.
 */
#include "condense/workfiles.h"

#include <vector>

#include "common/msg.h"
#include "common/text.h"
#include "common/unwind.h"
#include "condense/args.h"
#include "platform/files.h"
#include "ptree/ptree.h"

namespace {

struct work_stream {
    file_ptr file;
    bool opened = false; // stays set after a close
    bool is_stdout = false;
};

struct work_state_t {
    work_stream tre_out, pla_out, tre_in, pla_in, head;
    std::string tre_in_name;
};

work_state_t& st() {
    static work_state_t s;
    return s;
}

// A work file may not be one of the run's inputs, by its name blind to
// case or as the same file on disk (a link to it); checked for every work
// file before any is created.
void check_work_names(const std::vector<const char*>& work, const std::vector<std::string>& inputs) {
    // Creating a work file replaces what stands under its name, so a clash would destroy the input
    // before it is read. An input called temp.tre is refused too, even where the file system tells
    // it from TEMP.TRE. Empty input names are passed over.
    for (const char* w : work)
        for (const std::string& in : inputs)
            fatal_if(!in.empty() && (equal_blind(w, in) || os_same_file(w, in)), 502, w);
}

// The flag is set only past the check, so the clean-up does not delete a file this run failed to
// create.
void open_out(work_stream& w, const char* name) {
    w.file = os_create_fresh(name, "w");
    fatal_if(!w.file, 502, name);
    w.opened = true;
}

void open_in(work_stream& w, const std::string& name, const char* mode) {
    w.file = os_open_input(name, mode);
    fatal_if(!w.file, 501, name);
    w.opened = true;
}

// A stream that was never opened counts as closed well, so callers need not ask which streams the
// run used. Standard output is only borrowed: it is let go and flushed, and stays open for the
// process.
bool close_stream(work_stream& w) {
    if (!w.file) return true;
    if (w.is_stdout) {
        w.file.release();
        return std::fflush(stdout) == 0;
    }
    return os_close(w.file);
}

// Copies every byte of one stream to another; false on any read or write
// failure.
bool copy_stream(std::FILE* in, std::FILE* out) {
    char chunk[8192];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        if (std::fwrite(chunk, 1, got, out) != got) return false;
    // fread gives 0 both at the end and on an error; ferror tells them apart. A file of 10000
    // bytes passes as chunks of 8192 and 1808, then 0.
    return !std::ferror(in);
}

// Gives 1 when done, 0 when reading, writing or closing failed, and -1 when either file could not
// be opened.
int copy_into(const std::string& from, const std::string& to, const char* mode) {
    file_ptr in = os_open_input(from, "rb");
    if (!in) return -1;
    // A copy's target is made fresh, so a link standing there is replaced
    // rather than written through; an append goes to a file of our own.
    file_ptr out = mode[0] == 'a' ? os_create(to, mode) : os_create_fresh(to, mode);
    if (!out) return -1;
    const bool copied = copy_stream(in.get(), out.get());
    // The target is closed even after a failed copy, and the result counts: buffered bytes may
    // fail to reach the disk only here.
    const bool closed = os_close(out);
    return copied && closed ? 1 : 0;
}

void delete_or_fail(const char* name) { fatal_if(!file_delete(name), 505); }

} // namespace

void work_files_reset() {
    work_state_t& s = st();
    // Closing comes first so that a borrowed stdout has been let go before the state is
    // overwritten.
    close_stream(s.tre_out);
    close_stream(s.pla_out);
    close_stream(s.tre_in);
    close_stream(s.pla_in);
    close_stream(s.head);
    s = work_state_t{};
}

void work_files_discard() {
    work_state_t& s = st();
    struct entry {
        work_stream& stream;
        const char* name;
    } files[] = {{s.tre_out, temp_tre_name}, {s.pla_out, temp_pla_name}, {s.head, temp_head_name}};
    for (entry& f : files) {
        // A tree stream on stdout has no file behind it, so a TEMP.TRE found on disk is not this
        // run's to delete.
        if (!f.stream.opened || f.stream.is_stdout) continue;
        close_stream(f.stream);
        file_delete(f.name);
    }
}

std::FILE* tre_out() { return st().tre_out.file.get(); }
std::FILE* pla_out() { return st().pla_out.file.get(); }
std::FILE* pla_in() { return st().pla_in.file.get(); }
std::FILE* head_out() { return st().head.file.get(); }
std::FILE* tre_in() { return st().tre_in.file.get(); }
const std::string& tre_in_name() { return st().tre_in_name; }

void open_work_files() {
    work_state_t& s = st();
    const run_options& o = run_opts();
    std::vector<const char*> work;
    // A PLA run with debug writes its tree to stdout, so TEMP.TRE is neither checked nor created.
    if (!(o.input_kind == kind_pla && o.debug)) work.push_back(temp_tre_name);
    work.push_back(temp_pla_name);
    if (o.input_kind == kind_pla && o.p >= 1) work.push_back(temp_head_name);
    std::vector<std::string> inputs{o.input};
    if (o.input_kind == kind_pla && o.auxi) inputs.push_back(o.aux_input);
    check_work_names(work, inputs);
    if (o.input_kind == kind_pla && o.debug) {
        s.tre_out.file.reset(stdout);
        s.tre_out.is_stdout = true;
        s.tre_out.opened = true;
    } else {
        open_out(s.tre_out, temp_tre_name);
    }
    open_out(s.pla_out, temp_pla_name);

    if (o.input_kind == kind_tre) {
        open_in(s.tre_in, o.input, "r");
        s.tre_in_name = o.input;
        fatal_if(ptre_set_file(o.input) != 0, 501, o.input);
    } else if (o.input_kind == kind_pla) {
        // Not opened through open_in, because a missing PLA file is fatal only when there is no
        // aux input to fall back on.
        s.pla_in.file = os_open_input(o.input, "r");
        if (!s.pla_in.file) {
            fatal_if(!o.auxi, 501, o.input);
            // Without its PLA input the run hands the aux parse tree on as
            // its result.
            warn_if(true, 506, o.input);
            file_ptr aux = os_open_input(o.aux_input, "rb");
            fatal_if(!aux, 501, o.aux_input);
            fatal_if(!copy_stream(aux.get(), s.tre_out.file.get()), 505);
            throw main_unwind{2};
        }
        s.pla_in.opened = true;
        if (o.auxi) {
            open_in(s.tre_in, o.aux_input, "r");
            s.tre_in_name = o.aux_input;
            fatal_if(ptre_set_file(o.aux_input) != 0, 501, o.aux_input);
        }
        if (o.p >= 1) {
            s.head.file = os_create_fresh(temp_head_name, "w");
            fatal_if(!s.head.file, 501, temp_head_name);
            s.head.opened = true;
        }
    }
}

void close_work_files() {
    work_state_t& s = st();
    const run_options& o = run_opts();
    if (o.input_kind == kind_pla) fatal_if(!close_stream(s.pla_in), 503, o.input);
    // tre_in_name is still empty if no parse tree was opened, hence the fallback to the input's
    // name.
    fatal_if(!close_stream(s.tre_in), 503, s.tre_in_name.empty() ? o.input : s.tre_in_name);
    fatal_if(!close_stream(s.tre_out), 504, temp_tre_name);
    fatal_if(!close_stream(s.pla_out), 504, temp_pla_name);
    fatal_if(!close_stream(s.head), 504, temp_head_name);
}

void settle_work_files() {
    work_state_t& s = st();
    const run_options& o = run_opts();
    // A run that ended with errors, or with a system error that counts
    // none, leaves every output untouched.
    if (msg_error_count() > 0 || msg_state() == state_fatal) {
        if (s.tre_out.opened && !s.tre_out.is_stdout) delete_or_fail(temp_tre_name);
        if (s.pla_out.opened) delete_or_fail(temp_pla_name);
        // The head file may be gone although its flag is set: put_head_in_front renames it to
        // TEMP.TRE.
        if (s.head.opened && file_exists(temp_head_name)) delete_or_fail(temp_head_name);
        return;
    }
    if (!s.tre_out.opened || !s.pla_out.opened) return;
    // The two kinds of run mirror each other: a TRE run delivers TEMP.PLA, with TEMP.TRE as
    // optional aux output, while a PLA run delivers TEMP.TRE and drops TEMP.PLA.
    if (o.input_kind == kind_tre) {
        fatal_if(copy_text_file(temp_pla_name, o.output) != 1, 505);
        delete_or_fail(temp_pla_name);
        if (o.auxo) {
            if (file_exists(o.aux_output)) delete_or_fail(o.aux_output.c_str());
            fatal_if(copy_text_file(temp_tre_name, o.aux_output) != 1, 505);
        }
        delete_or_fail(temp_tre_name);
    } else if (o.input_kind == kind_pla) {
        fatal_if(copy_text_file(temp_tre_name, o.output) != 1, 505);
        delete_or_fail(temp_tre_name);
        delete_or_fail(temp_pla_name);
        // The inputs are deleted only after the output stands under its final name, so a failed
        // copy leaves them in place.
        if (o.min) {
            if (file_exists(o.input)) delete_or_fail(o.input.c_str());
            if (o.auxi && file_exists(o.aux_input)) delete_or_fail(o.aux_input.c_str());
        }
    }
    if (s.head.opened && file_exists(temp_head_name)) delete_or_fail(temp_head_name);
}

void put_head_in_front() {
    work_state_t& s = st();
    fatal_if(!close_stream(s.tre_out), 504, temp_tre_name);
    fatal_if(!close_stream(s.head), 504, temp_head_name);
    // The tree is appended to the head file, which then takes over the name TEMP.TRE; both streams
    // had to be closed first so that their buffered text is on disk.
    fatal_if(file_append(temp_tre_name, temp_head_name) != 1, 505);
    fatal_if(!file_delete(temp_tre_name), 505);
    fatal_if(!file_rename(temp_head_name, temp_tre_name), 505);
    // Mode r+ keeps the joined contents, where w would empty the file, but it starts at the front;
    // the seek below moves to the end for the next records.
    s.tre_out.file = os_open_input(temp_tre_name, "r+");
    fatal_if(!s.tre_out.file, 502, temp_tre_name);
    std::fseek(s.tre_out.file.get(), 0, SEEK_END);
}

int copy_text_file(const std::string& from, const std::string& to) {
    // The output is written beside its name and put in place at once, so a
    // copy that fails never leaves a half-written output behind.
    const std::string partial = to + ".$$$";
    const int copied = copy_into(from, partial, "wb");
    if (copied == 1 && os_rename(partial, to, false)) return 1;
    os_remove(partial);
    // A failed rename gives 0 like a failed copy, while -1 still says that a file could not be
    // opened.
    return copied == 1 ? 0 : copied;
}

int file_copy(const std::string& from, const std::string& to) {
    if (from == to) return 0;
    return copy_into(from, to, "wb") == 1 ? 1 : 0;
}

int file_append(const std::string& from, const std::string& to) { return copy_into(from, to, "ab") == 1 ? 1 : 0; }

bool file_rename(const std::string& from, const std::string& to) {
    if (from == to || !file_exists(from)) return false;
    return os_rename(from, to, true);
}

bool file_delete(const std::string& name) { return os_remove(name); }

// Existing here means that the file can be opened for reading, so an unreadable file counts as
// absent.
bool file_exists(const std::string& name) {
    file_ptr f = os_open_input(name, "r");
    return f && os_close(f);
}
