/*
 * Checks the serial-port layer from the text of an open string down to the bytes on the line.
 * Table-driven tests cover parsing that string into serial_settings and turning the settings into
 * termios flags, and another test covers the choice of device path from KAVRIN_COM1 and
 * KAVRIN_COM2. The last tests open ports for real, with a pseudo-terminal pair standing in for the
 * hardware. The environment variables belong to the whole process, so tests that set them unset
 * them again before they finish.
 */
#include "platform/serial.h"

#include <cstdlib>
#include <memory>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

// One row of the parsing table. A row with ok set is compared through want, a refused row only
// through reason.
struct open_case {
    const char* text;
    bool ok;
    serial_settings want;  // when ok
    const char* reason;    // a piece of the reason when refused
};

TEST(SerialOpenString, ReadsTheSettingsLineAndItsOptions) {
    // The accepted rows show that letter case and blanks do not matter: "com2:75,n,8,1" gives port
    // 2 and parity 'N'. CS, DS and CD may carry a number, as in CD100, while RTS is refused. The
    // baud rate 99999999999 does not fit in 32 bits and must be refused, not wrapped.
    const open_case cases[] = {
        {"COM1: 2400,E,7,1,CS,DS,CD", true, {1, 2400, 'E', 7, 1}, ""},
        {"COM2: 1200 ,O, 7 , 2 ,CS,DS,CD", true, {2, 1200, 'O', 7, 2}, ""},
        {"com2:75,n,8,1", true, {2, 75, 'N', 8, 1}, ""},
        {"  Com1:4800,s,5,2,CS0,DS,CD100", true, {1, 4800, 'S', 5, 2}, ""},
        {"COM1: 9600,M,6,1", true, {1, 9600, 'M', 6, 1}, ""},  // refused later, by serial_termios
        {"COM3: 2400,E,7,1", false, {}, "COM1: or COM2:"},
        {"COM1 2400,E,7,1", false, {}, "COM1: or COM2:"},
        {"", false, {}, "COM1: or COM2:"},
        {"COM1: 2400,E,7", false, {}, "fewer than four"},
        {"COM1: 24x0,E,7,1", false, {}, "baud rate \"24x0\""},
        {"COM1: ,E,7,1", false, {}, "baud rate"},
        {"COM1: 2400,EV,7,1", false, {}, "parity \"EV\""},
        {"COM1: 2400,X,7,1", false, {}, "parity \"X\""},
        {"COM1: 2400,E,seven,1", false, {}, "data bits"},
        {"COM1: 2400,E,7,", false, {}, "stop bits"},
        {"COM1: 2400,E,7,1,RTS", false, {}, "device option \"RTS\""},
        {"COM1: 99999999999,E,7,1", false, {}, "baud rate"},
    };
    for (const auto& c : cases) {
        serial_settings s;
        std::string reason;
        EXPECT_EQ(serial_parse_open_string(c.text, s, reason), c.ok) << c.text << " / " << reason;
        if (c.ok) {
            EXPECT_EQ(s.port, c.want.port) << c.text;
            EXPECT_EQ(s.baud, c.want.baud) << c.text;
            EXPECT_EQ(s.parity, c.want.parity) << c.text;
            EXPECT_EQ(s.data_bits, c.want.data_bits) << c.text;
            EXPECT_EQ(s.stop_bits, c.want.stop_bits) << c.text;
        } else {
            // Only a piece of the reason is compared, so its wording may change around the quoted
            // field.
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.text << " / " << reason;
        }
    }
}

TEST(SerialTermios, SetsSpeedFramingAndNoFlowControl) {
    struct flag_case {
        serial_settings s;
        speed_t speed;
        tcflag_t framing;  // CSIZE, parity and stop bits
    };
    // Mark and space parity both need CMSPAR, a Linux flag; PARODD then selects mark, and its
    // absence selects space. So 'M' expects PARENB, PARODD and CMSPAR, and 'S' the same without
    // PARODD.
    const flag_case cases[] = {
        {{1, 2400, 'E', 7, 1}, B2400, CS7 | PARENB},
        {{1, 75, 'O', 8, 2}, B75, CS8 | PARENB | PARODD | CSTOPB},
        {{1, 110, 'M', 5, 1}, B110, CS5 | PARENB | PARODD | CMSPAR},
        {{1, 1800, 'S', 6, 1}, B1800, CS6 | PARENB | CMSPAR},
        {{2, 4800, 'N', 8, 1}, B4800, CS8},
        {{2, 150, 'N', 7, 1}, B150, CS7},
        {{2, 300, 'N', 7, 1}, B300, CS7},
        {{2, 600, 'N', 7, 1}, B600, CS7},
        {{2, 1200, 'N', 7, 1}, B1200, CS7},
    };
    const tcflag_t framing_bits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    for (const auto& c : cases) {
        // Flow control, line editing, echo and signals start switched on, so the checks below pass
        // only if serial_termios clears them itself.
        termios t{};
        t.c_iflag = IXON | IXOFF | IXANY | ICRNL;
        t.c_cflag = CRTSCTS | HUPCL;
        t.c_lflag = ICANON | ECHO | ISIG;
        std::string reason;
        ASSERT_TRUE(serial_termios(c.s, t, reason)) << reason;
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        // Comparing under the whole mask also catches a framing bit that is set but not wanted,
        // such as a stray CSTOPB.
        EXPECT_EQ(t.c_cflag & framing_bits, c.framing) << c.s.baud;
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL), 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
    }
    // Each row spoils one field of 2400,E,7,1, and the reason must name the bad value.
    const std::pair<serial_settings, const char*> refused[] = {
        {{1, 9600, 'E', 7, 1}, "baud rate 9600"},
        {{1, 2400, 'E', 4, 1}, "4 data bits"},
        {{1, 2400, 'E', 9, 1}, "9 data bits"},
        {{1, 2400, 'E', 7, 3}, "3 stop bits"},
        {{1, 2400, 'E', 7, 0}, "0 stop bits"},
    };
    for (const auto& [s, why] : refused) {
        termios t{};
        std::string reason;
        EXPECT_FALSE(serial_termios(s, t, reason));
        EXPECT_NE(reason.find(why), std::string::npos) << reason;
    }
}

TEST(SerialDevicePath, ComesFromTheEnvironmentOrTheDefaults) {
    ::unsetenv("KAVRIN_COM1");
    ::setenv("KAVRIN_COM2", "", 1);
    // A variable that is unset and one that is set but empty both lead to the default device.
    EXPECT_EQ(serial_device_path(1), "/dev/ttyS0");
    EXPECT_EQ(serial_device_path(2), "/dev/ttyS1");
    ::setenv("KAVRIN_COM1", "/dev/ttyUSB0", 1);
    ::setenv("KAVRIN_COM2", "/dev/pts/9", 1);
    EXPECT_EQ(serial_device_path(1), "/dev/ttyUSB0");
    EXPECT_EQ(serial_device_path(2), "/dev/pts/9");
    ::unsetenv("KAVRIN_COM1");
    ::unsetenv("KAVRIN_COM2");
}

// A pseudo-terminal pair: the test holds the programmer's end.
struct pty_pair {
    // Stays -1 when posix_openpt fails, which the destructor takes as nothing to close.
    int master = -1;
    std::string slave;
    // A constructor can't return a result, so a failed step leaves slave empty; tests assert on
    // that before using the pair. The slave can be opened only after grantpt and unlockpt.
    pty_pair() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        slave = ::ptsname(master);
    }
    // Closing the master is also how a test hangs up on the port.
    ~pty_pair() {
        if (master >= 0) ::close(master);
    }
    // Collects bytes until at least n have come. It may return more, since one read takes up to
    // 256, or fewer after two seconds of silence.
    std::string take(std::size_t n) {
        std::string out;
        while (out.size() < n) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            char buf[256];
            const ssize_t got = ::read(master, buf, sizeof buf);
            if (got <= 0) break;
            out.append(buf, static_cast<std::size_t>(got));
        }
        return out;
    }
};

// Polls for at most 200 rounds of up to 10 ms each, because bytes written to the master may reach
// the port in pieces.
bool wait_for(serial_port& port, std::size_t n) {
    for (int i = 0; i < 200; ++i) {
        if (port.waiting() >= n) return true;
        pollfd p{port.fd(), POLLIN, 0};
        ::poll(&p, 1, 10);
    }
    return false;
}

TEST(SerialPort, CarriesBytesBothWaysOnAPseudoTerminal) {
    pty_pair pty;
    ASSERT_FALSE(pty.slave.empty());
    ::setenv("KAVRIN_COM2", pty.slave.c_str(), 1);
    serial_port port;
    std::string reason;
    ASSERT_TRUE(port.open("COM2: 1200 ,O, 7 , 2 ,CS,DS,CD", reason)) << reason;
    ::unsetenv("KAVRIN_COM2");
    EXPECT_EQ(port.path(), pty.slave);
    EXPECT_EQ(port.waiting(), 0u);
    // A read with nothing waiting returns empty at once instead of blocking.
    EXPECT_EQ(port.read(10), "");

    // Every byte value arrives unchanged: raw mode, no kernel flow control.
    std::string all;
    // The run includes 0x11 and 0x13, which IXON would swallow, and 0x0d, which ICRNL would turn
    // into 0x0a.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    ASSERT_EQ(::write(pty.master, all.data(), all.size()), 256);
    ASSERT_TRUE(wait_for(port, 256));
    EXPECT_EQ(port.waiting(), 256u);
    std::string got = port.read(100);
    EXPECT_EQ(got.size(), 100u);
    // Asking for more than is waiting returns the rest: 100 bytes first, then the remaining 156 of
    // 256.
    got += port.read(500);
    EXPECT_EQ(got, all);

    // The literal is split before "A" because A is a hex digit and would otherwise join the \x1a
    // escape. Output processing could turn the line feed into two bytes, so six must arrive
    // exactly.
    for (unsigned char c : std::string("\x13\x11\r\n\x1a" "A")) EXPECT_TRUE(port.write(c));
    EXPECT_EQ(pty.take(6), std::string("\x13\x11\r\n\x1a" "A"));
}

TEST(SerialPort, ReportsTheProgrammerHangingUpAsAFault) {
    // Held by pointer so that the master can be closed in the middle of the test while the port
    // stays open.
    auto pty = std::make_unique<pty_pair>();
    ASSERT_FALSE(pty->slave.empty());
    serial_port port;
    std::string reason;
    ASSERT_TRUE(port.open_path(pty->slave, {1, 2400, 'E', 7, 1}, reason)) << reason;
    pty.reset();
    EXPECT_THROW(port.waiting(), serial_fault);
    EXPECT_THROW(port.read(1), serial_fault);
}

TEST(SerialPort, RefusesWhatIsNotASerialDeviceOrCannotBeOpened) {
    serial_port port;
    std::string reason;
    EXPECT_FALSE(port.open_path("/dev/null", {1, 2400, 'E', 7, 1}, reason));
    EXPECT_NE(reason.find("/dev/null: not a serial device"), std::string::npos) << reason;
    EXPECT_FALSE(port.open_path("/nonexistent/tty", {1, 2400, 'E', 7, 1}, reason));
    EXPECT_NE(reason.find("/nonexistent/tty: "), std::string::npos) << reason;
    ::setenv("KAVRIN_COM1", "/nonexistent/tty", 1);
    // The device does not exist, yet the reason names the data bits: the settings are checked
    // before the device is opened. The next call has good settings and so fails on the path.
    EXPECT_FALSE(port.open("COM1: 2400,E,4,1,CS,DS,CD", reason));
    EXPECT_NE(reason.find("4 data bits"), std::string::npos) << reason;
    EXPECT_FALSE(port.open("COM1: 2400,E,7,1", reason));
    EXPECT_NE(reason.find("/nonexistent/tty"), std::string::npos) << reason;
    ::unsetenv("KAVRIN_COM1");
    EXPECT_FALSE(port.is_open());
}

} // namespace
