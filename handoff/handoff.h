// handoff: a terminal to the device programmer on a serial port, the
// sending of a file with the programmer's XON/XOFF flow control, the
// capture of received text, and the setup of the line settings.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "handoff/display.h"
#include "handoff/settings.h"
#include "platform/files.h"

// The port as the program uses it. Faults are thrown as serial_fault.
class port_io {
public:
    virtual ~port_io() = default;
    virtual std::size_t waiting() = 0;
    virtual std::string read(std::size_t max) = 0;
    // False when there is no room now.
    virtual bool write(unsigned char c) = 0;
    virtual int fd() const = 0;
    // The device path, for the identity check of the capture file.
    virtual std::string device() const = 0;
};

// Opens the port of an open string; null with a reason on failure.
using port_opener = std::function<std::unique_ptr<port_io>(const std::string& open_string, std::string& reason)>;

// The serial port of the platform.
std::unique_ptr<port_io> open_serial_port(const std::string& open_string, std::string& reason);

// The lengths of the program's pauses (the setup's are half as long).
struct handoff_pauses {
    int long_ms = 500;
    int short_ms = 250;
};

class handoff_app {
public:
    handoff_app(hand_display& d, port_opener opener, handoff_pauses pauses = {});
    // Runs the program to its end; the exit code.
    int run();
    // A message for the standard error once the screen is restored.
    const std::string& final_message() const { return final_message_; }

    // The state the tests look at.
    const std::string& send_name() const { return send_name_; }
    const std::string& settings_line() const { return settings_line_; }
    bool view() const { return view_; }
    bool capt() const { return capt_; }

    // Parts of the program the tests drive alone.
    void status_line();
    void send_file();
    void setup_form();

private:
    struct restart_request {};
    struct quit_request {};
    struct trap_error {
        std::string what;
    };

    bool start_up();
    bool load_settings(std::string& failure);
    void resume_terminal();
    void terminal();
    void report_error(const std::string& what);
    void release_xoff();
    void quit_msg();

    void read_keys();
    void take_keys();
    void act(int key);
    int wait_key();
    std::string ask_line();
    void put_port(unsigned char c);
    std::string take_port(std::size_t n);
    void show_received(const std::string& chunk);
    void com_event();
    void take_event_chunk(const std::string& chunk);

    void view_toggle();
    void capt_toggle();
    void capture_failed(const std::string& what);
    std::string capture_conflict(const std::string& name) const;
    void ask_file();
    void list_jedec_files();
    void frame();

    bool edit_settings(setup_values& v);
    void show_field(int field, const setup_values& v);
    void message_line(const std::string& text);
    std::string setup_question(const std::string& text);
    void pause(int ms);

    hand_display& d_;
    tty_screen scr_;
    port_opener opener_;
    handoff_pauses pauses_;
    std::unique_ptr<port_io> port_;
    std::deque<int> keys_;

    std::string send_name_;
    bool view_ = false;
    bool capt_ = false;
    bool xoff_sent_ = false;
    std::string settings_line_;
    std::string capture_name_;
    file_ptr capture_;

    bool sending_ = false;    // a send runs: F1 does nothing, arrivals are port events
    bool paused_ = false;     // the programmer asked the send to pause
    int traps_off_ = 0;       // in the setup and in questions the trapped keys do nothing
    std::size_t shown_width_[5] = {};
    std::chrono::steady_clock::time_point last_error_{};
    bool had_error_ = false;
    std::string final_message_;
};
