// The splice over any bytes. The input is the first file; its first half
// is the second file and, for an odd size, its second half the third. The
// output must be the first file's lines before its first section-start
// line, then the third file, then the second, each up to its first Ctrl-Z.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graft/graft.h"

namespace {

file_ptr file_of(const std::string& bytes) {
    file_ptr f(std::tmpfile());
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    std::rewind(f.get());
    return f;
}

std::string up_to_ctrl_z(std::string s) {
    if (const std::size_t z = s.find('\x1a'); z != std::string::npos) s.resize(z);
    return s;
}

std::string head_of(const std::string& text) {
    std::string head;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        if (is_section_start(line)) break;
        head += line;
        at = end;
    }
    return head;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string first(reinterpret_cast<const char*>(data), size);
    const std::string second = first.substr(0, size / 2);
    const bool with_third = size % 2 == 1;
    const std::string third = with_third ? first.substr(size / 2) : std::string();

    char* buffer = nullptr;
    std::size_t length = 0;
    graft_files files;
    files.first = file_of(first);
    files.second = file_of(second);
    if (with_third) files.third = file_of(third);
    files.output.reset(open_memstream(&buffer, &length));
    if (!files.output) std::abort();
    const int code = splice(files);
    const std::string output(buffer ? buffer : "", length);
    std::free(buffer);

    const std::string expected = head_of(up_to_ctrl_z(first)) + up_to_ctrl_z(third) + up_to_ctrl_z(second);
    if (code != graft_done || output != expected) std::abort();
    return 0;
}
