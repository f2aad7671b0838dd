/*
 * Wraps POSIX file access for names typed the DOS way, with backslashes and in either case. Names
 * of existing files go through os_find_input, which looks for the entry on disk that fits; names
 * to be created only have their slashes turned and keep their case. Streams travel as file_ptr,
 * whose closer ignores errors, so a writer that must know whether its data arrived ends with
 * os_close.
 */
#include "platform/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

void file_closer::operator()(std::FILE* f) const {
    // The standard streams can sit in a file_ptr without being closed when it goes.
    if (f && f != stdout && f != stderr && f != stdin) std::fclose(f);
}

std::string os_dos_path(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

namespace {

bool same_blind(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: tolower is undefined for negative char values, which bytes above 127 can
    // be.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool exists_exact(const std::string& path) {
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link counts as existing even when its target
    // is gone.
    return ::lstat(path.c_str(), &st) == 0;
}

// The one entry of a directory whose name matches blind to case; empty
// when there is none or more than one.
std::string unique_blind_entry(const std::string& dir, std::string_view name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    int count = 0;
    while (dirent* e = ::readdir(d)) {
        if (same_blind(e->d_name, name)) {
            found = e->d_name;
            ++count;
        }
    }
    ::closedir(d);
    // With both A.TXT and a.txt present, a request for A.txt finds nothing rather than picking
    // one.
    return count == 1 ? found : std::string();
}

} // namespace

// For DATA\x.txt with data/X.TXT on disk, DATA becomes data, then x.txt is looked up inside it and
// the answer is data/X.TXT. A name that exists as typed is returned before any directory is
// searched.
std::string os_find_input(const std::string& given) {
    const std::string name = os_dos_path(given);
    if (name.empty() || exists_exact(name)) return name;

    // Walk the components, keeping each that exists as typed and
    // replacing each that does not by its unique case-blind match.
    std::string built;
    std::size_t pos = 0;
    if (name[0] == '/') {
        built = "/";
        pos = 1;
    }
    while (pos <= name.size()) {
        std::size_t slash = name.find('/', pos);
        if (slash == std::string::npos) slash = name.size();
        std::string part = name.substr(pos, slash - pos);
        // Doubled slashes and a slash at the end give empty parts, which are skipped.
        if (!part.empty()) {
            std::string dir = built;
            std::string candidate = dir + part;
            if (!exists_exact(candidate)) {
                std::string match = unique_blind_entry(dir, part);
                // One part without a unique match gives back the whole name as typed, not a
                // half-corrected path.
                if (match.empty()) return name;
                candidate = dir + match;
            }
            built = candidate;
            if (slash < name.size()) built += '/';
        }
        pos = slash + 1;
    }
    return built;
}

file_ptr os_open_input(const std::string& name, const char* mode) {
    file_ptr f(std::fopen(os_find_input(name).c_str(), mode));
    struct stat st;
    // fopen can open a directory for reading, with the failure showing up only at the first read;
    // here it becomes an open error.
    if (f && ::fstat(::fileno(f.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
        f.reset();
        // Set after the reset, because closing the stream may change errno.
        errno = EISDIR;
    }
    return f;
}

file_ptr os_create(const std::string& name, const char* mode) {
    return file_ptr(std::fopen(os_dos_path(name).c_str(), mode));
}

// Removes an existing entry and makes a new file instead of truncating the old one, so other hard
// links to the old file keep their contents. A symbolic link is itself replaced and its target
// left alone.
file_ptr os_create_fresh(const std::string& name, const char* mode) {
    const std::string path = os_dos_path(name);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return {};
        }
        if (::unlink(path.c_str()) != 0) return {};
    }
    // O_EXCL makes the open fail if the name has come back since the unlink. The descriptor is
    // write-only, so mode has to be a writing mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return {};
    std::FILE* f = ::fdopen(fd, mode);
    if (!f) {
        ::close(fd);
        return {};
    }
    return file_ptr(f);
}

bool os_read_all(std::FILE* f, std::size_t limit, std::string& text) {
    text.clear();
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Tested before the append, so text stays within the limit. With a limit of 5000 and a
        // file of 6000 bytes, the second chunk is refused and text keeps the first 4096.
        if (text.size() + got > limit) return false;
        text.append(chunk, got);
    }
    return true;
}

bool os_close(file_ptr& f) {
    // Released first, so that the closer does not close the stream a second time.
    std::FILE* raw = f.release();
    if (!raw) return true;
    if (raw == stdout || raw == stderr) return std::fflush(raw) == 0;
    // fclose writes out what is still buffered, so a full disk may show only in this result.
    return std::fclose(raw) == 0;
}

bool os_exists(const std::string& name) {
    struct stat st;
    return ::stat(os_find_input(name).c_str(), &st) == 0;
}

bool os_remove(const std::string& name) {
    return std::remove(os_find_input(name).c_str()) == 0;
}

bool os_rename(const std::string& from, const std::string& to, bool refuse_existing) {
    const std::string src = os_find_input(from);
    const std::string dst = os_dos_path(to);
    if (refuse_existing) {
        // link() fails when the target exists, so no other writer can slip in
        // between a test and the rename.
        if (::link(src.c_str(), dst.c_str()) != 0) {
            if (errno == EEXIST) return false;
            // File systems without hard links: test, then rename.
            struct stat st;
            if (::stat(dst.c_str(), &st) == 0) return false;
            return std::rename(src.c_str(), dst.c_str()) == 0;
        }
        // After link() the file has both names; dropping the old one completes the rename.
        return ::unlink(src.c_str()) == 0;
    }
    return std::rename(src.c_str(), dst.c_str()) == 0;
}

bool os_same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (::stat(os_find_input(a).c_str(), &sa) != 0) return false;
    if (::stat(os_find_input(b).c_str(), &sb) != 0) return false;
    // Device and inode together identify a file, so two hard links, or a link and its target,
    // count as the same. A name that cannot be looked up gives false above.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::uint64_t os_free_space(const std::string& directory) {
    struct statvfs vs;
    const std::string dir = directory.empty() ? "." : os_dos_path(directory);
    if (::statvfs(dir.c_str(), &vs) != 0) return 0;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize; the cast makes the
    // product 64 bits wide.
    return static_cast<std::uint64_t>(vs.f_bavail) * vs.f_frsize;
}

bool os_wild_match(std::string_view pattern, std::string_view name) {
    // Iterative match with one backtrack point for the last '*'.
    std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star first stands for nothing; mark remembers where its run began in the name.
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last star takes one more character and matching restarts behind
            // it. For *ab against aab, the b fails on the second a, the star takes the first a,
            // and ab then matches.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Pattern left over means no match. The dot in *.* is literal, so README does not fit it.
    return p == pattern.size();
}

std::vector<std::string> os_find_files(const std::string& given) {
    const std::string pattern = os_dos_path(given);
    const std::size_t slash = pattern.rfind('/');
    const std::string dir_part = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    const std::string name_part = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    // The corrected directory serves the search only; the results carry the directory as typed.
    const std::string dir = dir_part.empty() ? "." : os_find_input(dir_part);

    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        std::string entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        if (!os_wild_match(name_part, entry)) continue;
        struct stat st;
        // stat follows links, so a link to a regular file is listed, while directories and
        // dangling links are left out.
        if (::stat((dir + "/" + entry).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(dir_part + entry);
    }
    ::closedir(d);
    // readdir promises no order; sorting by bytes makes the result repeatable, with capitals ahead
    // of small letters.
    std::sort(names.begin(), names.end());
    return names;
}
