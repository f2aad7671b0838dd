#include "graft/graft.h"

#include <array>
#include <cstdio>

#include "platform/identity.h"

namespace {

constexpr int ctrl_z = 0x1a;

// One input read line by line, the line end kept as it is in the file. A
// Ctrl-Z ends the input, as on the DOS text files these designs come from.
struct line_source {
    std::FILE* in;
    bool ended = false;

    // The next line, its line end included (a last line may have none);
    // false at the end of the input or after a read error.
    bool next(std::string& line, bool& failed) {
        line.clear();
        if (ended) return false;
        int c;
        while ((c = std::getc(in)) != EOF) {
            if (c == ctrl_z) {
                ended = true;
                break;
            }
            line.push_back(static_cast<char>(c));
            if (c == '\n') return true;
        }
        ended = true;
        if (std::ferror(in)) {
            failed = true;
            return false;
        }
        return !line.empty();
    }
};

void write_line(graft_files& files, const std::string& line) {
    if (std::fwrite(line.data(), 1, line.size(), files.output.get()) != line.size()) files.failed = true;
}

void copy_whole(std::FILE* in, graft_files& files) {
    line_source source{in};
    std::string line;
    while (!files.failed && source.next(line, files.failed)) write_line(files, line);
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool begins_blind(std::string_view text, std::string_view keyword) {
    if (text.size() < keyword.size()) return false;
    for (std::size_t i = 0; i < keyword.size(); ++i)
        if (upper(text[i]) != keyword[i]) return false;
    return true;
}

// An input of this name opened for reading; none for an absent name or a
// folder.
file_ptr open_input(const std::optional<std::string>& name) {
    if (!name) return nullptr;
    file_ptr f = os_open_input(*name, "rb");
    if (f && os_is_folder(f.get())) f.reset();
    return f;
}

} // namespace

bool blank_char(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool is_section_start(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size() && blank_char(line[start])) ++start;
    if (start == line.size()) return false;
    const char first = upper(line[start]);
    if (first != 'E' && first != 'S') return false;
    std::size_t end = start;
    while (end < line.size() && !blank_char(line[end])) ++end;
    const std::string_view word = line.substr(start, end - start);
    return begins_blind(word, "STATE") || begins_blind(word, "EQUATIONS") || begins_blind(word, "SIM");
}

std::string make_tmp_name(std::string_view first_name) {
    std::string name = os_dos_path(first_name);
    const std::size_t slash = name.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (const std::size_t dot = name.find('.', base); dot != std::string::npos) name.resize(dot);
    return name + ".tmp";
}

void copy_head(graft_files& files) {
    line_source source{files.first.get()};
    std::string line;
    while (!files.failed && source.next(line, files.failed)) {
        if (is_section_start(line)) return;
        write_line(files, line);
    }
}

int close_file(file_ptr& f) { return os_close(f) ? graft_done : graft_failed; }

int splice(graft_files& files) {
    copy_head(files);
    if (files.third && !files.failed) copy_whole(files.third.get(), files);
    if (!files.failed) copy_whole(files.second.get(), files);
    if (files.output && std::ferror(files.output.get())) files.failed = true;
    for (file_ptr* f : {&files.first, &files.output, &files.second, &files.third})
        if (close_file(*f) != graft_done) return graft_failed;
    return files.failed ? graft_failed : graft_done;
}

int open_all(const std::optional<std::string>& first, const std::optional<std::string>& second,
             const std::optional<std::string>& third) {
    graft_files files;
    if (!(files.first = open_input(first))) return graft_no_first;
    const std::string output_name = make_tmp_name(*first);
    if (!(files.second = open_input(second))) return graft_no_second;
    // The third file is opened before the output exists, so that a third
    // file that cannot be opened leaves no output behind.
    if (third && !(files.third = open_input(third))) return graft_no_third;

    // The output is opened without truncating it and compared with every
    // input by identity, so that an output which is an input (under
    // another name, a link or another case) is left untouched.
    files.output = os_open_output_unchanged(output_name);
    if (!files.output) return graft_no_output;
    const std::optional<file_identity> out_id = os_identity(files.output.get());
    if (!out_id) return graft_no_output;
    for (const file_ptr* in : {&files.first, &files.second, &files.third})
        if (*in && os_identity(in->get()) == out_id) return graft_no_output;
    if (!os_truncate_output(files.output.get())) return graft_no_output;
    return splice(files);
}

int graft_run(int argc, char** argv) {
    std::array<std::optional<std::string>, 3> names;
    for (int i = 1; i < argc && i <= 3; ++i) names[i - 1] = argv[i];
    return open_all(names[0], names[1], names[2]);
}
