/*
 * Reads single keys from standard input, taking a terminal out of line mode for just that read,
 * and ends the process on request.
 */
#include "platform/console.h"

#include <cstdio>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

int os_key_read() {
    std::fflush(stdout);
    std::fflush(stderr);
    const int fd = STDIN_FILENO;
    termios saved;
    const bool terminal = ::isatty(fd) && ::tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &raw);
    }
    unsigned char c = 0;
    const ssize_t got = ::read(fd, &c, 1);
    if (terminal) ::tcsetattr(fd, TCSANOW, &saved);
    return got == 1 ? c : os_key_esc;
}

void os_warm_restart(int exit_code) {
    std::fflush(nullptr);
    // _Exit runs no exit handlers and need not flush streams, hence the flush before it.
    std::_Exit(exit_code);
}
