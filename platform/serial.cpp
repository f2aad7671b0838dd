/*
 * Turns an open string into settings, the settings into termios flags, and applies those to a
 * non-blocking terminal descriptor. The settings are checked before the device is touched, and the
 * flags are read back afterwards to see what the driver took. Once open, the port never blocks: no
 * data gives an empty read, a full device gives a false write, and a broken line throws
 * serial_fault. A caller that must wait for room can pass fd() to os_wait_writable.
 */
#include "platform/serial.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool read_number(std::string_view item, int& out) {
    item = trim(item);
    // Six digits keep the value at 999999 or less, so the sum cannot overflow an int. A sign is
    // refused like any other non-digit, and out stays untouched on failure.
    if (item.empty() || item.size() > 6) return false;
    int v = 0;
    for (char c : item) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

struct speed_entry {
    int baud;
    speed_t code;
};
constexpr speed_entry speeds[] = {{75, B75},     {110, B110},   {150, B150},   {300, B300},  {600, B600},
                                  {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}};

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

} // namespace

bool serial_parse_open_string(std::string_view text, serial_settings& out, std::string& reason) {
    std::string_view rest = trim(text);
    if (rest.size() < 5 || std::toupper(static_cast<unsigned char>(rest[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(rest[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(rest[2])) != 'M' || (rest[3] != '1' && rest[3] != '2') ||
        rest[4] != ':') {
        reason = "no port COM1: or COM2: at the start of " + quoted(text);
        return false;
    }
    serial_settings s;
    s.port = rest[3] - '0';
    rest.remove_prefix(5);

    // Cuts four items off the front. "COM1: 2400,E,7,1,CS" gives " 2400", "E", "7" and "1" and
    // leaves "CS" in rest for the option loop. A missing comma is accepted only after the fourth
    // item, where it means that no options follow.
    std::string_view items[4];
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = rest.find(',');
        items[i] = rest.substr(0, comma);
        if (comma == std::string_view::npos) {
            if (i < 3) {
                reason = "fewer than four settings in " + quoted(text);
                return false;
            }
            rest = {};
        } else {
            rest.remove_prefix(comma + 1);
        }
    }
    if (!read_number(items[0], s.baud)) {
        reason = "baud rate " + quoted(trim(items[0])) + " is not a number";
        return false;
    }
    const std::string_view par = trim(items[1]);
    if (par.size() != 1) {
        reason = "parity " + quoted(par) + " is not one letter";
        return false;
    }
    s.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(par[0])));
    if (std::strchr("NEOMS", s.parity) == nullptr) {
        reason = "parity " + quoted(par) + " is not one of N, E, O, M, S";
        return false;
    }
    if (!read_number(items[2], s.data_bits)) {
        reason = "data bits " + quoted(trim(items[2])) + " is not a number";
        return false;
    }
    if (!read_number(items[3], s.stop_bits)) {
        reason = "stop bits " + quoted(trim(items[3])) + " is not a number";
        return false;
    }
    // The device options that may follow.
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view opt = trim(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        // An empty item, as between two commas or after a last one, is passed over.
        if (opt.empty()) continue;
        std::string name;
        // The first two characters are the name and what remains must be a number: "cs500" splits
        // into "CS" and 500, while a lone "C" is refused.
        for (std::size_t i = 0; i < opt.size() && i < 2; ++i)
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(opt[i])));
        int ignored = 0;
        if ((name != "CS" && name != "DS" && name != "CD") ||
            (opt.size() > 2 && !read_number(opt.substr(2), ignored))) {
            reason = "device option " + quoted(opt) + " is not CS, DS or CD";
            return false;
        }
    }
    // Written only after the whole string is accepted, so a refusal leaves the caller's settings
    // as they were. Ranges such as 5 to 8 data bits are checked later, in serial_termios.
    out = s;
    return true;
}

std::string serial_device_path(int port) {
    const char* name = port == 2 ? "KAVRIN_COM2" : "KAVRIN_COM1";
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset.
    if (value && *value) return value;
    return port == 2 ? "/dev/ttyS1" : "/dev/ttyS0";
}

// Every value is checked before t is changed, so a refusal leaves t alone. Fields not named here
// keep what the caller put in, which lets open_path start from the device's current state.
bool serial_termios(const serial_settings& s, termios& t, std::string& reason) {
    speed_t speed = 0;
    bool found = false;
    for (const auto& e : speeds)
        if (e.baud == s.baud) {
            speed = e.code;
            found = true;
        }
    if (!found) {
        reason = "baud rate " + std::to_string(s.baud) + " is not one of 75 to 4800";
        return false;
    }
    tcflag_t size = 0;
    switch (s.data_bits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default:
        reason = std::to_string(s.data_bits) + " data bits are not 5 to 8";
        return false;
    }
    if (s.stop_bits != 1 && s.stop_bits != 2) {
        reason = std::to_string(s.stop_bits) + " stop bits are not 1 or 2";
        return false;
    }
    // CMSPAR turns parity into a fixed bit: with PARODD it is always 1 (mark), without it always 0
    // (space).
    tcflag_t parity = 0;
    switch (s.parity) {
    case 'N': break;
    case 'E': parity = PARENB; break;
    case 'O': parity = PARENB | PARODD; break;
    case 'M': parity = PARENB | PARODD | CMSPAR; break;
    case 'S': parity = PARENB | CMSPAR; break;
    default:
        reason = std::string("parity ") + s.parity + " is not one of N, E, O, M, S";
        return false;
    }
    ::cfmakeraw(&t);
    t.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | IXANY));
    // cfmakeraw has just chosen CS8, and the size codes share bits, so the field must be cleared
    // first: CS7 merged into CS8 would still be CS8.
    t.c_cflag &= static_cast<tcflag_t>(~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS));
    // CLOCAL ignores the modem control lines and CREAD turns the receiver on.
    t.c_cflag |= size | parity | CLOCAL | CREAD;
    if (s.stop_bits == 2) t.c_cflag |= CSTOPB;
    t.c_cc[VMIN] = 1;  // with O_NONBLOCK: no data reads as EAGAIN, a hang-up as 0
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    return true;
}

serial_port::~serial_port() { close(); }

void serial_port::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool serial_port::open(std::string_view open_string, std::string& reason) {
    serial_settings s;
    if (!serial_parse_open_string(open_string, s, reason)) return false;
    return open_path(serial_device_path(s.port), s, reason);
}

bool serial_port::open_path(const std::string& path, const serial_settings& s, std::string& reason) {
    // The old device is given up even if the new one then fails. A malformed open string is
    // refused earlier, in open(), and leaves an open port as it is.
    close();
    // A trial run on a blank termios, so that unusable settings are refused before the device is
    // opened.
    termios want{};
    if (!serial_termios(s, want, reason)) return false;
    // O_NONBLOCK keeps the open from waiting for carrier and stays in force for read and write;
    // O_NOCTTY keeps the line from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = path + ": " + std::strerror(errno);
        return false;
    }
    termios now{};
    if (!::isatty(fd) || ::tcgetattr(fd, &now) != 0) {
        reason = path + ": not a serial device";
        ::close(fd);
        return false;
    }
    // Keep what the raw settings do not name (the line discipline's
    // control characters), then set everything in one change.
    termios t = now;
    std::string ignored;
    // The same settings passed the trial above, so the result needs no check.
    serial_termios(s, t, ignored);
    const int rc = ::tcsetattr(fd, TCSANOW, &t);
    // Saved now because the tcgetattr below may overwrite errno.
    const int set_errno = errno;
    // tcsetattr reports success when even one of the changes was made, so only reading the flags
    // back shows whether all were.
    termios got{};
    if (::tcgetattr(fd, &got) != 0) {
        reason = path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // A pseudo-terminal keeps its own character framing (and the C
    // library may answer EINVAL for it): accept when all the rest took.
    const tcflag_t framing = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    // Speeds are compared through the accessors, so their bits are masked out of c_cflag along
    // with the framing bits.
    const bool took = ::cfgetospeed(&got) == ::cfgetospeed(&t) && ::cfgetispeed(&got) == ::cfgetispeed(&t) &&
                      got.c_iflag == t.c_iflag && got.c_oflag == t.c_oflag && got.c_lflag == t.c_lflag &&
                      (got.c_cflag & ~framing & ~static_cast<tcflag_t>(CBAUD | CIBAUD)) ==
                          (t.c_cflag & ~framing & ~static_cast<tcflag_t>(CBAUD | CIBAUD));
    // EINVAL by itself is no refusal as long as the flags read back agree.
    if ((rc != 0 && set_errno != EINVAL) || !took) {
        reason = path + ": the line settings were refused" +
                 (rc != 0 ? std::string(" (") + std::strerror(set_errno) + ")" : std::string());
        ::close(fd);
        return false;
    }
    // The members are set only on full success; each failure above closes the local descriptor
    // itself.
    fd_ = fd;
    path_ = path;
    return true;
}

std::size_t serial_port::waiting() {
    if (fd_ < 0) throw serial_fault{"port not open"};
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) != 0)
        throw serial_fault{path_ + (errno == EIO ? ": hang-up or I/O error" : ": " + std::string(std::strerror(errno)))};
    // Waiting characters are reported before a hang-up is looked for, so the last input can still
    // be read.
    if (n > 0) return static_cast<std::size_t>(n);
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) {
        // poll reports these conditions without being asked for them, and they tell a dead line
        // from a quiet one.
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) throw serial_fault{path_ + ": hang-up or I/O error"};
    }
    return 0;
}

std::string serial_port::read(std::size_t max) {
    if (fd_ < 0) throw serial_fault{"port not open"};
    std::string out(max, '\0');
    if (max == 0) return {};
    for (;;) {
        const ssize_t got = ::read(fd_, out.data(), max);
        if (got > 0) {
            out.resize(static_cast<std::size_t>(got));
            return out;
        }
        // A quiet line gives EAGAIN, so zero bytes can only mean that the line has ended.
        if (got == 0) throw serial_fault{path_ + ": end of input"};
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return {};
        if (errno == EIO) throw serial_fault{path_ + ": hang-up or I/O error"};
        throw serial_fault{path_ + ": " + std::strerror(errno)};
    }
}

bool serial_port::write(unsigned char c) {
    if (fd_ < 0) throw serial_fault{"port not open"};
    for (;;) {
        const ssize_t put = ::write(fd_, &c, 1);
        if (put == 1) return true;
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && errno == EAGAIN) return false;
        // A write of zero bytes sets no errno, so EIO stands in for it.
        throw serial_fault{path_ + ": " + std::strerror(put < 0 ? errno : EIO)};
    }
}

bool os_wait_writable(int fd, int timeout_ms) {
    pollfd p{fd, POLLOUT, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeout_ms);
        if (n < 0 && errno == EINTR) continue;
        // A hang-up or error also ends the wait with true, so that the next write meets the fault
        // and reports it.
        return n > 0 && (p.revents & (POLLOUT | POLLHUP | POLLERR));
    }
}
