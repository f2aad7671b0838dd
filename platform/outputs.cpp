/*
 * Compares device and inode through stat, which follows links, so a link and its target count as
 * the same file.
 */
#include "platform/outputs.h"

#include <sys/stat.h>

#include "platform/files.h"

bool os_output_is(const std::string& output, const std::string& other) {
    struct stat so, sx;
    if (::stat(os_dos_path(output).c_str(), &so) != 0) return false;
    if (::stat(os_find_input(other).c_str(), &sx) != 0) return false;
    return so.st_dev == sx.st_dev && so.st_ino == sx.st_ino;
}
