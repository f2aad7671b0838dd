// Serial ports as the DOS serial device gave them: opened by an open
// string ("COM1: 2400,E,7,1,CS,DS,CD"), with the count of characters
// waiting, reads and single-character writes. COM1 and COM2 stand for the
// device paths in KAVRIN_COM1 and KAVRIN_COM2 (default /dev/ttyS0 and
// /dev/ttyS1). Flow control is the program's own: the kernel's XON/XOFF
// and hardware handshake are off.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <termios.h>

// The five values of an open string.
struct serial_settings {
    int port = 1;        // 1 for COM1, 2 for COM2
    int baud = 2400;
    char parity = 'E';   // N, E, O, M or S
    int data_bits = 7;   // 5 to 8
    int stop_bits = 1;   // 1 or 2
};

// Reads an open string: the port name (blind to case, "COM1:" or
// "COM2:"), then the baud rate, parity letter, data bits and stop bits
// separated by commas, blanks allowed around each item, then any of the
// options CS, DS, CD (each may carry a number, which is ignored here).
// False with a reason naming what was refused.
bool serial_parse_open_string(std::string_view text, serial_settings& out, std::string& reason);

// The device path COM1 or COM2 stands for.
std::string serial_device_path(int port);

// Sets the line flags of the settings into t: raw mode, the speed, the
// character size, parity and stop bits, CLOCAL|CREAD, no hardware or
// kernel software flow control. False with a reason for a value that has
// no termios form here.
bool serial_termios(const serial_settings& s, termios& t, std::string& reason);

// A failure of the open port: hang-up, end of input, an I/O error.
struct serial_fault {
    std::string what;
};

// Waits until a descriptor can take a write, at most timeout_ms (0: just
// looks). True when it can.
bool os_wait_writable(int fd, int timeout_ms);

class serial_port {
public:
    serial_port() = default;
    ~serial_port();
    serial_port(const serial_port&) = delete;
    serial_port& operator=(const serial_port&) = delete;

    // Opens the device of an open string. Never waits for carrier.
    // Refuses what is not a terminal. False with a reason.
    bool open(std::string_view open_string, std::string& reason);
    // Opens a device path directly with the given settings (tests).
    bool open_path(const std::string& path, const serial_settings& s, std::string& reason);
    void close();
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Characters waiting to be read; throws serial_fault on hang-up or
    // an error of the device.
    std::size_t waiting();
    // Reads up to max characters without waiting; an empty answer when
    // none are there. Throws serial_fault.
    std::string read(std::size_t max);
    // Writes one character; false when the device has no room now (the
    // caller waits for room). Throws serial_fault.
    bool write(unsigned char c);

private:
    int fd_ = -1;
    std::string path_;
};
