/*
 * Loads whole files into a string, walks that string as lines and words, and saves text by way of
 * a temporary name. Lines and words are views into the caller's text, so it must stay alive and
 * unchanged while they are in use.
 */
#include "zlmjoin/textfile.h"

#include <cstdio>

#include "platform/files.h"

bool read_binary_file(const std::string& path, std::string& bytes) {
    bytes.clear();
    file_ptr f = os_open_input(path, "rb");
    if (!f) return false;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.append(buf, n);
    // fread returns 0 both at the end and on an error; on an error, bytes keeps what was read
    // before it.
    const bool ok = !std::ferror(f.get());
    return ok;
}

bool read_text_file(const std::string& path, std::string& text) {
    if (!read_binary_file(path, text)) return false;
    return true;
}

void for_each_line(std::string_view text, const std::function<void(std::string_view)>& fn) {
    if (const std::size_t z = text.find('\x1a'); z != std::string_view::npos) text = text.substr(0, z);
    std::size_t i = 0;
    while (i < text.size()) {
        // "a\n\nb\n" yields "a", "" and "b": a final line end adds no empty line.
        std::size_t j = text.find('\n', i);
        std::string_view line = text.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        fn(line);
        if (j == std::string_view::npos) break;
        i = j + 1;
    }
}

std::vector<std::string_view> split_words(std::string_view line, std::size_t max) {
    std::vector<std::string_view> w;
    std::size_t i = 0;
    // Words past max are dropped, not joined to the last one.
    while (i < line.size() && w.size() < max) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        w.push_back(line.substr(i, j - i));
        i = j;
    }
    return w;
}

bool write_text_beside(const std::string& path, const std::string& text) {
    const std::string part = path + ".part";
    file_ptr f = os_create(part, "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f.get()) == text.size();
    // The close stands first in the && so that it runs even after a short write.
    ok = os_close(f) && ok;
    if (ok) ok = os_rename(part, path, false);
    if (!ok) os_remove(part);
    return ok;
}
