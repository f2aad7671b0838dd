/*
 * Asks fstat about the open stream, not its name, so the answer stays true when the name is later
 * given to another file. An output is opened, compared with the inputs and only then truncated.
 */
#include "platform/identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<file_identity> os_identity(std::FILE* f) {
    struct stat st;
    if (!f || ::fstat(::fileno(f), &st) != 0) return std::nullopt;
    return file_identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool os_is_folder(std::FILE* f) {
    struct stat st;
    return f && ::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

file_ptr os_open_output_unchanged(const std::string& name) {
    const std::string path = os_dos_path(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    // fdopen owns the descriptor only when it succeeds, so a failure closes it here.
    if (!f) ::close(fd);
    return file_ptr(f);
}

bool os_truncate_output(std::FILE* f) {
    struct stat st;
    if (!f || ::fstat(::fileno(f), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) return true;
    return ::ftruncate(::fileno(f), 0) == 0;
}
