/*
 * Runs a terminal between the keyboard, the text screen and a serial port, with file sending,
 * capture to a file and a settings form on function keys. run opens the port through start_up and
 * then keeps terminal going; terminal has no normal return, and exceptions carry restarts, errors
 * and the exit back to run. Function keys act inside take_keys, which the terminal loop and the
 * waits of a send both call, so a form can open in the middle of a send. sending_, paused_ and
 * traps_off_ tell that nested code what it may do, and xoff_sent_ records that the other side
 * still has to be released.
 */
#include "handoff/handoff.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/serial.h"

namespace {

constexpr const char* status_text = "F1-Send file  F2-SETUP  F3-VIEW  F4-CAPT  F9-New Filename  F10-Exit";
constexpr int message_row = 18;
constexpr int message_col = 14;
// Keys typed past this length are dropped without echo, so the line and the screen stay in step.
constexpr std::size_t answer_max = 255;

// Puts a serial_port behind the port_io interface, so that the app can run on any port its opener
// supplies. The member is public because open_serial_port has to open it before the link is handed
// over.
class serial_link : public port_io {
public:
    std::size_t waiting() override { return port.waiting(); }
    std::string read(std::size_t max) override { return port.read(max); }
    bool write(unsigned char c) override { return port.write(c); }
    int fd() const override { return port.fd(); }
    std::string device() const override { return port.path(); }
    serial_port port;
};

// The line is 1 + 50 + 1 = 52 cells; drawn at column 9 it covers columns 9 to 60.
std::string frame_line(unsigned char left, unsigned char fill, unsigned char right) {
    std::string s(1, static_cast<char>(left));
    s.append(50, static_cast<char>(fill));
    s += static_cast<char>(right);
    return s;
}
const std::string frame_top = frame_line(201, 205, 187);
const std::string frame_rule = frame_line(200, 196, 188);
const std::string frame_side = frame_line(186, ' ', 186);

// Callers set errno to 0 before the operation, so 0 here means that it failed without giving a
// cause; EIO then stands in, since the text for 0 would read as success.
std::string reason_of(int e) { return std::strerror(e ? e : EIO); }

// Must agree with the cases in act: a key listed only here would be taken from the queue and
// dropped there.
bool is_trapped(int key) {
    return key == key_f1 || key == key_f2 || key == key_f3 || key == key_f4 || key == key_f5 || key == key_f9 ||
           key == key_f10;
}

// Sets a flag for the life of a scope.
struct flag_scope {
    bool& flag;
    explicit flag_scope(bool& f) : flag(f) { flag = true; }
    // Clears the flag rather than restoring its earlier value, so two scopes on one flag must not
    // nest. It runs on exceptions too.
    ~flag_scope() { flag = false; }
};
// A count, because the scopes nest: setup_form raises it to 1, ask_line inside it to 2 and back to
// 1, so the traps stay off until the form itself ends.
struct count_scope {
    int& count;
    explicit count_scope(int& c) : count(c) { ++count; }
    ~count_scope() { --count; }
};

} // namespace

std::unique_ptr<port_io> open_serial_port(const std::string& open_string, std::string& reason) {
    auto link = std::make_unique<serial_link>();
    if (!link->port.open(open_string, reason)) return nullptr;
    return link;
}

// Opens nothing: the opener is only kept, and start_up calls it once the settings are known.
handoff_app::handoff_app(hand_display& d, port_opener opener, handoff_pauses pauses)
    : d_(d), scr_(d), opener_(std::move(opener)), pauses_(pauses) {}

// ---------------------------------------------------------------- screen

void handoff_app::pause(int ms) {
    // Whatever was drawn before the pause has to be visible during it, so the screen is shown
    // first.
    scr_.show();
    d_.pause_ms(ms);
}

// Clears the whole screen, so messages meant to stay must be printed after it. The tags are drawn
// from view_ and capt_, which callers therefore set beforehand.
void handoff_app::status_line() {
    scr_.clear();
    scr_.write_at(status_row, 1, status_text);
    scr_.write_at(status_row, 70, view_ ? "VIEW" : "    ");
    scr_.write_at(status_row, 75, capt_ ? "CAPT" : "    ");
    scr_.locate(1, 1);
}

// Draws two boxes, rows 4 to 15 and rows 16 to 19, and leaves the cursor at row 10, column 12,
// inside the upper one, where the callers print their question.
void handoff_app::frame() {
    int row = 4;
    scr_.write_at(row++, 9, frame_top);
    scr_.write_at(row++, 9, frame_rule);
    for (int i = 0; i < 9; ++i) scr_.write_at(row++, 9, frame_side);
    scr_.write_at(row++, 9, frame_rule);
    scr_.write_at(row++, 9, frame_top);
    for (int i = 0; i < 2; ++i) scr_.write_at(row++, 9, frame_side);
    scr_.write_at(row, 9, frame_rule);
    scr_.write_at(8, 14, "KAVRIN COMMUNICATION PROGRAM ........");
    scr_.locate(10, 12);
}

// ------------------------------------------------------------------ keys

// Queues the keys that came, in the order typed.
void handoff_app::read_keys() {
    for (int k; (k = d_.read_key()) != 0;) keys_.push_back(k);
}

// Reads the keys that came. While the terminal or a send runs, the
// trapped keys act at once, in the order typed; the other keys wait in
// order for the terminal loop.
void handoff_app::take_keys() {
    read_keys();
    // With the traps off, the keys just read stay queued and none of them acts.
    if (traps_off_ > 0) return;
    for (;;) {
        // The search starts again from the front each time, because act can read more keys and
        // change the queue, which would leave an old iterator unusable. With x, F3, y, F4 queued,
        // F3 and F4 act and x, y remain.
        auto it = keys_.begin();
        while (it != keys_.end() && !is_trapped(*it)) ++it;
        if (it == keys_.end()) break;
        const int key = *it;
        // Removed before it acts: act may throw, and the key would otherwise still be queued and
        // act again after the restart.
        keys_.erase(it);
        act(key);
    }
}

void handoff_app::act(int key) {
    switch (key) {
    case key_f1:
        // A send cannot start inside another; F1 during a send is dropped.
        if (!sending_) send_file();
        break;
    case key_f2: setup_form(); break;
    case key_f3: view_toggle(); break;
    case key_f4: capt_toggle(); break;
    // F5 and F10 leave by exception, which unwinds a running send and the terminal loop up to run.
    case key_f5: throw restart_request{};
    case key_f9: ask_file(); break;
    case key_f10: throw quit_request{};
    default: break;
    }
}

// The next key, waiting for it; the trapped keys are left alone here.
// A keyboard that has ended ends the program.
int handoff_app::wait_key() {
    for (;;) {
        // The queue is used up before the end of the keyboard is looked at, so keys that came
        // before the end still count.
        read_keys();
        if (!keys_.empty()) {
            const int k = keys_.front();
            keys_.pop_front();
            return k;
        }
        if (d_.keys_ended()) throw quit_request{};
        scr_.show();
        d_.wait(-1, false, -1);
    }
}

// A question's answer: "? ", then a typed line with echo and Backspace up
// to Enter; a comma ends the answer.
std::string handoff_app::ask_line() {
    count_scope quiet(traps_off_);
    scr_.print("? ");
    std::string line;
    for (;;) {
        const int k = wait_key();
        if (k == key_enter) break;
        if (k == key_backspace) {
            // Backspace on an empty answer does nothing, which protects the "? " prompt from being
            // erased.
            if (!line.empty()) {
                line.pop_back();
                // At column 1 the last character stands at the end of
                // the row above (the answer went on past the row end).
                if (scr_.col() == 1 && scr_.row() > 1)
                    scr_.locate(scr_.row() - 1, screen_cols);
                else
                    scr_.put(ch_left);
                // write_at leaves the cursor where it is, so the blank erases the old character
                // and the next one typed takes its place.
                scr_.write_at(scr_.row(), scr_.col(), " ");
            }
            continue;
        }
        // Drops function keys, whose codes are negative, as well as control characters and 127,
        // before they reach the line.
        if (k < 32 || k > 255 || k == 127 || line.size() >= answer_max) continue;
        line += static_cast<char>(k);
        scr_.put(static_cast<unsigned char>(k));
    }
    scr_.newline();
    // The comma cut comes before the trimming: " a.jed ,x" becomes " a.jed " and then "a.jed". An
    // answer of blanks only ends up empty, which the callers treat as no answer.
    const std::size_t comma = line.find(',');
    if (comma != std::string::npos) line.resize(comma);
    std::size_t a = 0;
    while (a < line.size() && line[a] == ' ') ++a;
    std::size_t b = line.size();
    while (b > a && line[b - 1] == ' ') --b;
    return line.substr(a, b - a);
}

// ------------------------------------------------------------------ port

// One character to the port; while there is no room, the trapped keys
// are taken, and during a send the arrivals as well.
void handoff_app::put_port(unsigned char c) {
    // The byte is tried again until the port accepts it. A key taken during the wait may throw,
    // and then the byte is not sent. During a send com_event may in turn block here until an XON
    // arrives.
    while (!port_->write(c)) {
        scr_.show();
        d_.wait(port_->fd(), true, -1);
        take_keys();
        if (sending_) com_event();
    }
}

std::string handoff_app::take_port(std::size_t n) {
    std::string chunk;
    // One read may give less than was asked for, so reading goes on up to n; an empty read ends it
    // early, and the chunk is then shorter than n.
    while (chunk.size() < n) {
        const std::string got = port_->read(n - chunk.size());
        if (got.empty()) break;
        chunk += got;
    }
    return chunk;
}

void handoff_app::show_received(const std::string& chunk) {
    const std::string shown = received_filter(chunk);
    scr_.print(shown);
    if (!capt_ || !capture_) return;
    // The capture gets the filtered text passed through capture_bytes, not the raw bytes from the
    // port.
    const std::string bytes = capture_bytes(shown);
    errno = 0;
    // Flushing after each chunk brings a write failure to light here, while the chunk is being
    // handled, instead of at the close. After a failure the capture is off but the terminal goes
    // on.
    if (std::fwrite(bytes.data(), 1, bytes.size(), capture_.get()) != bytes.size() ||
        std::fflush(capture_.get()) != 0)
        capture_failed(capture_name_ + ": " + reason_of(errno));
}

// Arrivals while a file is sent: shown; the last of XOFF and XON taken
// decides whether the send pauses.
void handoff_app::take_event_chunk(const std::string& chunk) {
    // These arrivals go to the screen only; unlike in show_received, nothing is written to the
    // capture file.
    scr_.print(received_filter(chunk));
    // The raw chunk is scanned, not the filtered text. XOFF, XON, XOFF in one chunk leaves the
    // send paused.
    for (char c : chunk) {
        if (c == static_cast<char>(ch_xoff)) paused_ = true;
        if (c == static_cast<char>(ch_xon)) paused_ = false;
    }
}

void handoff_app::com_event() {
    if (const std::size_t n = port_->waiting(); n > 0) take_event_chunk(take_port(n));
    // Holds the send until an XON arrives. Keys are still taken on each round, so F5 and F10 can
    // end a send whose other side never answers.
    while (paused_) {
        scr_.show();
        d_.wait(port_->fd(), false, -1);
        take_keys();
        if (const std::size_t n = port_->waiting(); n > 0) take_event_chunk(take_port(n));
    }
}

void handoff_app::release_xoff() {
    if (!xoff_sent_ || !port_) return;
    // Cleared before the write, so that a port that fails is not tried again.
    xoff_sent_ = false;
    try {
        // One direct try instead of put_port, which would wait and take keys: run calls this from
        // its handlers, and a restart_request thrown there would escape run altogether.
        port_->write(ch_xon);
    } catch (const serial_fault&) {
        // The port is gone: nothing is waiting for the XON any more.
    }
}

// -------------------------------------------------------------- terminal

void handoff_app::terminal() {
    // Each pass sends at most one queued key and then shows all arrivals, so a long run of typed
    // keys does not hold back the display.
    for (;;) {
        take_keys();
        if (!keys_.empty()) {
            const int k = keys_.front();
            keys_.pop_front();
            // Function keys without an action have negative codes and are dropped; the port gets
            // only 1 to 255.
            if (k > 0 && k < 256) put_port(static_cast<unsigned char>(k));
        }
        std::size_t n = port_->waiting();
        if (n == 0) {
            // Waits only when no key is queued; otherwise typed keys would sit until the next
            // event. An ended keyboard ends the program only once the queue and the port are both
            // empty.
            if (keys_.empty()) {
                if (d_.keys_ended()) throw quit_request{};
                scr_.show();
                d_.wait(port_->fd(), false, -1);
            }
            continue;
        }
        while (n > 0) {
            // With 300 bytes waiting, XOFF goes out and the 300 are shown; if 40 more have come by
            // then, they are shown without another XOFF, and the XON follows once nothing is
            // waiting.
            if (n > 128) {
                // Set before the write, because put_port may throw while waiting; release_xoff
                // then still sends the XON.
                xoff_sent_ = true;
                put_port(ch_xoff);
            }
            show_received(take_port(n));
            take_keys();
            n = port_->waiting();
        }
        if (xoff_sent_) {
            xoff_sent_ = false;
            put_port(ch_xon);
        }
    }
}

// The way in at the start and after F5. After an error run calls terminal directly, so
// "Proceed..." is not printed.
void handoff_app::resume_terminal() {
    if (scr_.col() != 1) scr_.newline();
    scr_.print("Proceed...");
    scr_.newline();
    xoff_sent_ = false;
    terminal();
}

// The error trap: the bell and one line naming what failed, then the
// terminal starts again, at most once a second: a report that comes
// sooner waits out the second first, only reading keys (they act in the
// terminal after it).
void handoff_app::report_error(const std::string& what) {
    const auto now = std::chrono::steady_clock::now();
    // For a last report at 10.0 s and an error at 10.3 s, the new report waits until 11.0 s.
    // had_error_ keeps the first report from being held back.
    const auto hold_until = last_error_ + std::chrono::seconds(1);
    if (had_error_ && now < hold_until) {
        for (auto t = now; t < hold_until; t = std::chrono::steady_clock::now()) {
            scr_.show();
            // The cast rounds down, so the last fraction of a millisecond would give a timeout of
            // 0 and a busy loop; the added 1 prevents that.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(hold_until - t).count();
            if (d_.wait(-1, false, static_cast<int>(left) + 1) != hand_display::woke::key) continue;
            // Keys wait for the terminal, so that the report is made.
            read_keys();
            // With the keyboard ended there is no more key to wait for; the hold is cut short and
            // the report is still made.
            if (d_.keys_ended()) break;
        }
    }
    scr_.bell();
    if (scr_.col() != 1) scr_.newline();
    scr_.print("ERROR: " + what);
    scr_.newline();
    had_error_ = true;
    // Taken anew instead of reusing now, so the second counts from this report and not from the
    // start of the hold.
    last_error_ = std::chrono::steady_clock::now();
}

// ---------------------------------------------------------------- sending

void handoff_app::send_file() {
    // On the last scrolling row the messages below would scroll the screen, so it is cleared
    // first.
    if (scr_.row() == text_rows) status_line();
    if (send_name_.empty()) {
        ask_file();
        // Still no name after the question: F1 is given up without an error.
        if (send_name_.empty()) return;
    }
    errno = 0;
    file_ptr f = os_open_input(send_name_, "rb");
    // Thrown before sending_ is set; run reports it and starts the terminal again.
    if (!f) throw trap_error{send_name_ + ": " + reason_of(errno)};
    scr_.locate(scr_.row(), 1);
    scr_.newline();
    scr_.print(" Transmitting...");
    scr_.bell();
    scr_.newline();
    {
        // Put_port and act both look at this flag. The scope ends before the closing message, and
        // also when an exception leaves the loop.
        flag_scope sending(sending_);
        paused_ = false;
        // The reason of a failed read is kept at once: the port and the
        // keyboard set errno of their own before it is reported.
        int read_errno = 0;
        auto next_byte = [&] {
            errno = 0;
            const int got = std::fgetc(f.get());
            if (got == EOF) read_errno = errno;
            return got;
        };
        // Reads one byte ahead, since only the byte after it shows whether an end mark is the last
        // one. For A, B, mark: A and B are sent, then the mark meets EOF and ends the loop. A mark
        // with more bytes behind it is sent like any other.
        int c = next_byte();
        while (c != EOF) {
            const int next = next_byte();
            if (c == ch_eof && next == EOF) break;  // the text's end mark is not sent
            take_keys();
            // Arrivals are handled before the byte goes out, so an XOFF already received holds
            // back this byte.
            com_event();
            put_port(static_cast<unsigned char>(c));
            // Carriage return already ends the line on this screen, while a line feed would be
            // drawn as a cell of its own.
            if (view_ && c != ch_lf) scr_.put(static_cast<unsigned char>(c));
            c = next;
        }
        // fgetc gives EOF both at the end and on a failure; only ferror tells them apart.
        if (std::ferror(f.get())) throw trap_error{send_name_ + ": " + reason_of(read_errno)};
        paused_ = false;
    }
    scr_.newline();
    f.reset();
    scr_.print(" End Transmision...");
    scr_.bell();
}

// ---------------------------------------------------------- view, capture

void handoff_app::view_toggle() {
    view_ = !view_;
    scr_.write_at(status_row, 70, view_ ? "VIEW" : "    ");
    // Moves the cursor to the start of its row, so text that follows overwrites that row.
    scr_.locate(scr_.row(), 1);
}

// Returns the complaint, or an empty string when the name may be used. Creating the capture
// empties an existing file, so the settings file, the name file, the file to send and the port's
// device are refused. The test is for the same file, not for equal spelling.
std::string handoff_app::capture_conflict(const std::string& name) const {
    std::vector<std::string> inputs = {handoff_dat, zzz_inp};
    if (!send_name_.empty()) inputs.push_back(send_name_);
    if (port_) inputs.push_back(port_->device());
    for (const auto& in : inputs)
        if (os_same_file(name, os_find_input(in))) return name + ": is " + in;
    return {};
}

void handoff_app::capture_failed(const std::string& what) {
    if (capture_) {
        // Moved out first, so capture_ is empty whatever the close gives.
        file_ptr f = std::move(capture_);
        os_close(f);
    }
    // Must come before status_line, which draws the CAPT tag from it; the message comes after,
    // because status_line clears the screen.
    capt_ = false;
    status_line();
    scr_.bell();
    scr_.print("ERROR: " + what);
    scr_.newline();
}

void handoff_app::capt_toggle() {
    if (capt_) {
        capt_ = false;
        if (capture_) {
            file_ptr f = std::move(capture_);
            // Closing can still fail on buffered data, and then the capture is reported as failed
            // even though it was being switched off.
            if (!os_close(f)) {
                capture_failed(capture_name_ + ": " + reason_of(errno));
                return;
            }
        }
        scr_.write_at(status_row, 75, "    ");
        scr_.locate(scr_.row(), 1);
        return;
    }
    // Set early so that the tag shows during the question. Each way out below without an open file
    // has to clear it again, here or through capture_failed.
    capt_ = true;
    status_line();
    frame();
    scr_.print("DATA CAPTURE: IBM Filename");
    const std::string name = ask_line();
    if (name.empty()) {
        capt_ = false;
        status_line();
        return;
    }
    // Has to precede os_create, which would already have emptied the file.
    if (const std::string conflict = capture_conflict(name); !conflict.empty()) {
        capture_failed(conflict);
        return;
    }
    errno = 0;
    capture_ = os_create(name, "wb");
    if (!capture_) {
        capture_failed(name + ": " + reason_of(errno));
        return;
    }
    capture_name_ = name;
    status_line();
}

// ------------------------------------------------------- the file to send

void handoff_app::list_jedec_files() {
    const std::vector<std::string> names = os_find_files("*.J*");
    if (names.empty()) {
        scr_.locate(scr_.row(), 11);
        scr_.bell();
        scr_.print("No Jedec files found on default disk");
        scr_.newline();
        return;
    }
    constexpr int column = 16;
    for (const auto& name : names) {
        // Names take whole columns of 16 with at least one blank after them: 12 characters take 16
        // cells, 16 characters take 32. From column 65 a width of 16 still fits (64 + 16 = 80),
        // while 32 starts a new row.
        const int width = static_cast<int>((name.size() / column + 1) * column);
        if (scr_.col() != 1 && scr_.col() - 1 + width > screen_cols) scr_.newline();
        scr_.print(name);
        // A name of 12 characters gets 4 blanks. The filling stops at the last column, so that the
        // blanks do not wrap and leave an empty row.
        const int end = scr_.col() - 1 + static_cast<int>(column - name.size() % column);
        while (scr_.col() - 1 < end && scr_.col() < screen_cols) scr_.put(' ');
    }
    if (scr_.col() != 1) scr_.newline();
}

void handoff_app::ask_file() {
    for (;;) {
        status_line();
        frame();
        scr_.newline();
        list_jedec_files();
        scr_.locate(20, 12);
        scr_.print("File to Transmit to Programmer: ");
        const std::string name = ask_line();
        if (name.empty()) {
            // An empty answer also forgets the earlier name, so the next F1 asks again.
            send_name_.clear();
            break;
        }
        // Opened only to see that it can be; send_file opens the file again by name.
        file_ptr test = os_open_input(name, "rb");
        if (test) {
            send_name_ = name;
            break;
        }
        scr_.locate(scr_.row(), 11);
        scr_.bell();
        scr_.print("Filename error");
        // The next round clears the screen, so the message needs this time to be read.
        pause(pauses_.long_ms);
    }
    status_line();
}

// ------------------------------------------------------------- settings

bool handoff_app::load_settings(std::string& failure) {
    // A second round happens only after the default file was written, and it reads that file like
    // any other.
    for (;;) {
        // During a capture the settings already held are kept, and the frame is not drawn over the
        // screen.
        if (capt_) return true;
        frame();
        std::string line, reason;
        bool missing = false;
        if (read_first_line(handoff_dat, line, reason, missing)) {
            settings_line_ = line;
            return true;
        }
        // Only a missing file is replaced by the defaults; one that exists but cannot be read is
        // reported and left as it is.
        if (!missing) {
            failure = reason;
            return false;
        }
        scr_.locate(scr_.row(), 11);
        scr_.bell();
        scr_.print("HANDOFF.DAT not found - Using Default Parameters");
        pause(pauses_.long_ms);
        if (!write_replacing(handoff_dat, std::string(default_settings) + "\r\n", reason)) {
            failure = reason;
            return false;
        }
    }
}

void handoff_app::message_line(const std::string& text) {
    // Blanks columns 14 to 56, inside the frame, so a shorter message leaves no rest of a longer
    // one. The illegal-combination message fills these 43 cells exactly.
    scr_.write_at(message_row, message_col, std::string(43, ' '));
    scr_.locate(message_row, message_col);
    scr_.print(text);
}

std::string handoff_app::setup_question(const std::string& text) {
    // Leaves the message before this one readable for a moment.
    pause(pauses_.short_ms);
    message_line(text);
    return ask_line();
}

void handoff_app::show_field(int field, const setup_values& v) {
    static constexpr int rows[] = {12, 13, 14, 15, 16};
    static constexpr int cols[] = {41, 40, 41, 40, 40};
    std::string text;
    switch (field) {
    case 0: text = v.port; break;
    case 1: text = shown_number(v.baud); break;
    case 2: text = v.parity; break;
    case 3: text = shown_number(v.data_bits); break;
    default: text = shown_number(v.stop_bits); break;
    }
    // A number is printed with a blank after it; a shown value covers the
    // one before it whole.
    std::string cover = text + (field == 0 || field == 2 ? "" : " ");
    // The width is kept before the padding is added: a text of 4 cells over one of 6 gets 2
    // blanks, and 4 is stored for the next time.
    const std::size_t width = cover.size();
    if (cover.size() < shown_width_[field]) cover.append(shown_width_[field] - cover.size(), ' ');
    shown_width_[field] = width;
    scr_.write_at(rows[field], cols[field], cover);
}

// The five fields in turn; false when the combination rule refused them.
bool handoff_app::edit_settings(setup_values& v) {
    for (int field = 0; field < 5; ++field) {
        const int row = 12 + field;
        for (;;) {
            show_field(field, v);
            scr_.write_at(row, 21, "o");
            scr_.locate(row, 21);
            const int k = wait_key();
            if (k == key_enter) break;
            // Function keys change nothing here; any key other than these and Enter steps the
            // value, not just the space bar.
            if (is_trapped(k)) continue;
            switch (field) {
            case 0: v.port = next_port(v.port); break;
            case 1: v.baud = next_baud(v.baud); break;
            case 2: v.parity = next_parity(v.parity); break;
            case 3: v.data_bits = next_data_bits(v.data_bits); break;
            default: v.stop_bits = next_stop_bits(v.stop_bits); break;
            }
        }
        scr_.write_at(row, 21, " ");
        // Parity is kept as its letter (the word stays shown).
        if (field == 2) v.parity = parity_letter(v.parity);
    }
    // On a refusal v keeps the refused values, so the next round starts from them and not from the
    // saved ones.
    if (!combination_refused(v)) return true;
    pause(pauses_.short_ms);
    message_line("Illegal Combination of Data/Parity-bits !!!");
    scr_.bell();
    return false;
}

void handoff_app::setup_form() {
    if (capt_) {
        scr_.bell();
        scr_.print("Disbled due to CAPT");
        scr_.newline();
        return;
    }
    count_scope quiet(traps_off_);
    scr_.clear();
    scr_.write_at(5, 9, frame_top);
    scr_.write_at(6, 9, frame_rule);
    for (int row = 7; row <= 22; ++row) scr_.write_at(row, 9, frame_side);
    scr_.write_at(23, 9, frame_rule);
    scr_.write_at(9, 12, "    SETUP PROGRAM FOR KAVRIN COMMUNICATION..");
    scr_.write_at(10, 12, "         <CR> Next field, <SPACE> Modify");
    static constexpr const char* labels[] = {"Com port ...... :", "Baud rate ..... :", "Parity ........ :",
                                             "Data bits ..... :", "Stop bits ..... :"};
    for (int i = 0; i < 5; ++i) scr_.write_at(12 + i, 23, labels[i]);

    // Shows the reason long enough to be read and then restores the terminal screen, so callers
    // return right after it.
    auto give_up = [&](const std::string& why) {
        pause(pauses_.short_ms);
        message_line(why);
        scr_.bell();
        pause(pauses_.long_ms);
        status_line();
    };
    std::string line, reason;
    bool missing = false;
    if (!read_first_line(handoff_dat, line, reason, missing)) {
        // load_settings writes the default file if there is none; the line is then read again for
        // the form.
        if (!load_settings(reason) || !read_first_line(handoff_dat, line, reason, missing)) {
            give_up(reason);
            return;
        }
    }
    setup_values old;
    if (!setup_read(line, old, reason)) {
        give_up(reason);
        return;
    }
    // The screen was just cleared, so there are no older values to cover.
    for (auto& w : shown_width_) w = 0;
    for (int i = 0; i < 5; ++i) show_field(i, old);
    setup_values v = old;
    for (;;) {
        if (!edit_settings(v)) continue;
        const std::string ok = setup_question("New values ok (Y/N) ");
        // A plain Enter counts as yes; N returns to the fields with the edited values.
        if (!ok.empty() && (ok[0] == 'N' || ok[0] == 'n')) continue;
        setup_values was = old;
        // edit_settings has turned the parity word in v into its letter; without the same step
        // here an unchanged form would look changed.
        was.parity = parity_letter(was.parity);
        if (v == was) {
            status_line();
            return;
        }
        std::string keep;
        for (;;) {
            keep = setup_question("Make these changes permanent (Y/N) ");
            // Unlike the question above, an empty answer is not taken as yes, because a yes
            // replaces the settings file.
            if (!keep.empty()) break;
            scr_.bell();
        }
        // The edited values are dropped: neither the file nor settings_line_ changes.
        if (keep[0] == 'N' || keep[0] == 'n') {
            status_line();
            return;
        }
        pause(pauses_.short_ms);
        message_line("Saving them to HANDOFF.DAT");
        if (!write_replacing(handoff_dat, setup_line(v), reason)) {
            give_up("ERROR: " + reason);
            return;
        }
        // Reads the file back, so settings_line_ holds what was really saved. The open port is not
        // touched; the line is used for opening in start_up.
        if (!load_settings(reason)) {
            give_up("ERROR: " + reason);
            return;
        }
        pause(pauses_.short_ms);
        message_line("");
        status_line();
        return;
    }
}

// ------------------------------------------------------------ start, end

bool handoff_app::start_up() {
    scr_.clear();
    send_name_ = read_zzz_inp();
    std::string failure;
    // Comes before the port, whose open string is built from the settings line. On failure the
    // reason also goes into final_message_, and run returns 1.
    if (!load_settings(failure)) {
        scr_.locate(scr_.row(), 11);
        scr_.bell();
        scr_.print("ERROR: " + failure);
        scr_.newline();
        scr_.show();
        final_message_ = "handoff: " + failure;
        return false;
    }
    pause(pauses_.long_ms);
    status_line();
    std::string reason;
    port_ = opener_(settings_line_ + ",CS,DS,CD", reason);
    if (!port_) {
        scr_.bell();
        scr_.print("ERROR: Can not establish communications");
        scr_.newline();
        scr_.show();
        final_message_ = "ERROR: Can not establish communications\n" + reason;
        return false;
    }
    return true;
}

void handoff_app::quit_msg() {
    status_line();
    frame();
    scr_.print("Thank you for using ZRT products");
    pause(pauses_.long_ms);
    scr_.clear();
    scr_.show();
    if (capture_) {
        file_ptr f = std::move(capture_);
        os_close(f);
    }
    // Released last; release_xoff needs the port and must have run before this function.
    port_.reset();
}

int handoff_app::run() {
    try {
        if (!start_up()) return 1;
        // Carries the error text out of the handler into the next pass, so that the report and the
        // terminal after it run inside the inner try, where a further fault is caught again.
        std::string pending;
        for (;;) {
            try {
                if (pending.empty()) {
                    resume_terminal();
                } else {
                    // The error trap goes back into the loop itself: its
                    // one line is all it prints.
                    const std::string what = pending;
                    // Cleared before the report: if F5 then leaves the terminal, the next pass
                    // resumes normally instead of repeating the old error.
                    pending.clear();
                    report_error(what);
                    terminal();
                }
            } catch (const restart_request&) {
                release_xoff();
            } catch (const trap_error& e) {
                release_xoff();
                pending = e.what;
            } catch (const serial_fault& e) {
                release_xoff();
                pending = e.what;
            }
            sending_ = false;
            // An exception out of a paused send leaves this set, and nothing else on that way
            // clears it.
            paused_ = false;
        }
    } catch (const quit_request&) {
        release_xoff();
        quit_msg();
        return 0;
    }
}
