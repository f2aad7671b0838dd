/*
 * Wraps the POSIX process calls and turns their failures into plain values: an empty string,
 * nullopt, a null stream, false or -1. The three ways to start a program share one argument
 * builder and flush stdio first, because exec throws away unwritten buffers. Two replace the
 * process and return only on failure; the third forks and waits.
 */
#include "platform/process.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The pointers borrow the strings of args, which must outlive the vector and stay unchanged until
// exec. The closing null ends the list, as exec requires.
std::vector<char*> argv_of(const std::vector<std::string>& args) {
    std::vector<char*> v;
    v.reserve(args.size() + 1);
    for (const std::string& a : args) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    return v;
}

} // namespace

std::string os_self_path() {
    std::string buf(4096, '\0');
    // readlink writes no terminator; the returned length alone says where the path ends.
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    buf.resize(static_cast<std::size_t>(n));
    return buf;
}

std::optional<std::string> os_env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

void os_set_env(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
void os_unset_env(const char* name) { ::unsetenv(name); }

file_ptr os_create_new(const std::string& name, const char* mode) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return file_ptr{};
    std::FILE* f = ::fdopen(fd, mode);
    // O_EXCL proved that this call made the file, so removing it on failure destroys nothing
    // older.
    if (!f) {
        ::close(fd);
        ::unlink(name.c_str());
        return file_ptr{};
    }
    return file_ptr{f};
}

long long os_file_size(const std::string& name) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

int os_exec_replace(const std::string& path, const std::vector<std::string>& args) {
    if (path.empty() || args.empty()) return -1;
    std::vector<char*> v = argv_of(args);
    std::fflush(nullptr);
    ::execv(path.c_str(), v.data());
    return -1;
}

int os_exec_search(const std::string& program, const std::vector<std::string>& args) {
    if (program.empty() || args.empty()) return -1;
    std::vector<char*> v = argv_of(args);
    std::fflush(nullptr);
    // Only this variant converts '\'; os_run_wait takes args[0] as it stands.
    const std::string path = os_dos_path(program);
    ::execvp(path.c_str(), v.data());
    return -1;
}

int os_run_wait(const std::vector<std::string>& args) {
    if (args.empty()) return -1;
    std::vector<char*> v = argv_of(args);
    // Flushing before the fork puts the parent's earlier output ahead of the child's.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::execvp(v[0], v.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, which is then resumed so that the child is still reaped.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A child whose exec failed reports 127 here; one killed by a signal gives -1.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

std::string os_current_dir() {
    std::vector<char> buf(PATH_MAX + 1);
    if (!::getcwd(buf.data(), buf.size())) return {};
    return buf.data();
}

bool os_change_dir(const std::string& dir) { return !dir.empty() && ::chdir(dir.c_str()) == 0; }

bool os_is_dir(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool os_is_file(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string os_full_path(const std::string& path) {
    // With a null buffer realpath allocates the result, hence the free below.
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return path;
    std::string s = r;
    std::free(r);
    return s;
}
