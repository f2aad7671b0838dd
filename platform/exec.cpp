/*
 * Hands the process over to another program through execvp, after turning backslashes in its path
 * into slashes.
 */
#include "platform/exec.h"

#include <cstdio>
#include <unistd.h>

#include "platform/files.h"

int os_exec_replace(const std::string& program, const std::vector<std::string>& args) {
    if (program.empty()) return -1;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // A successful exec discards stdio buffers, so pending output must go out first.
    std::fflush(nullptr);
    const std::string path = os_dos_path(program);
    ::execvp(path.c_str(), argv.data());
    return -1;
}
