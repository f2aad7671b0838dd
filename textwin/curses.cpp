// The terminal backend: the composed screen drawn through ncurses, keys
// read and turned into DOS codes, the terminal modes given back on every
// way out of the program.
#define NCURSES_WIDECHAR 1
#include "textwin/kit.h"

#include <curses.h>

#include <cerrno>
#include <errno.h>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// curses.h defines these as macros; the kit's names must stay free.
#undef refresh
#undef clear

namespace tw::detail {

namespace {

// What a signal handler needs, set up before it can run: the saved
// terminal modes and the strings that end the full-screen mode.
termios g_saved_modes;
// Filled by add_restore() while the screen is set up. A signal handler must not search terminfo or
// allocate memory, so the bytes have to lie ready in a fixed array.
char g_restore[256];
std::size_t g_restore_len = 0;
volatile std::sig_atomic_t g_active = 0;
bool g_handlers_installed = false;

// Reached from fatal signals, exit() and std::terminate. The flag is dropped before the work, so a
// second way in, such as the SIGABRT that follows on_terminate(), finds nothing left to do.
// write() and tcsetattr() may be called from a signal handler; endwin() may not.
void restore_terminal_now() {
    if (!g_active) return;
    g_active = 0;
    if (g_restore_len) {
        ssize_t ignored = ::write(STDOUT_FILENO, g_restore, g_restore_len);
        (void)ignored;
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
}

// The signal is blocked while its own handler runs, so the one raised here stays pending and takes
// effect when the handler returns.
extern "C" void on_fatal_signal(int sig) {
    restore_terminal_now();
    // SA_RESETHAND made the action the default one again: raised once more
    // the signal ends the program as it would have without the kit.
    ::raise(sig);
}

void on_exit_restore() { restore_terminal_now(); }

std::terminate_handler g_old_terminate = nullptr;
// The terminal is given back first, so that what the former handler prints lands on the normal
// screen and not on the one about to vanish.
void on_terminate() {
    restore_terminal_now();
    if (g_old_terminate) g_old_terminate();
    std::abort();
}

// Needs a terminal already set up by newterm(), since tigetstr() looks in its description. A
// capability that is missing (null) or is not a string (-1) adds nothing. Padding is cut out:
// "a$<5>b" is stored as "ab".
void add_restore(const char* cap) {
    char* s = ::tigetstr(const_cast<char*>(cap));
    if (!s || s == reinterpret_cast<char*>(-1)) return;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {  // padding, not for the terminal
            while (*p && *p != '>') ++p;
            // An unclosed "$<" runs to the end of the string; without this break the loop's ++p
            // would step past the terminating zero.
            if (!*p) break;
            continue;
        }
        if (g_restore_len + 1 < sizeof g_restore) g_restore[g_restore_len++] = *p;
    }
}

// Done once per process, however often the screen is started and ended. A second set_terminate()
// would return on_terminate itself, and g_old_terminate would then make it call itself without
// end.
void install_handlers() {
    if (g_handlers_installed) return;
    g_handlers_installed = true;
    std::atexit(on_exit_restore);
    g_old_terminate = std::set_terminate(on_terminate);
}

constexpr int g_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
struct sigaction g_old_actions[std::size(g_signals)];

// The kit's handlers replace the program's own while the kit holds the
// terminal; end() puts those back.
void arm_signals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    // The former action goes into the slot with the same index, where disarm_signals() looks for
    // it. Arming twice without disarming in between would save the kit's own handler there and
    // lose the program's.
    for (std::size_t i = 0; i < std::size(g_signals); ++i) ::sigaction(g_signals[i], &sa, &g_old_actions[i]);
}

void disarm_signals() {
    for (std::size_t i = 0; i < std::size(g_signals); ++i) ::sigaction(g_signals[i], &g_old_actions[i], nullptr);
}

const char* program_name() {
    return ::program_invocation_short_name ? ::program_invocation_short_name : "kavrin";
}

// Codes above KEY_MAX cannot be mistaken for a key that ncurses names itself. bind_string() ties
// the terminal's sequences to them and map_function_key() turns them into the kit's codes.
constexpr int code_ctrl_home = KEY_MAX + 101;
constexpr int code_ctrl_end = KEY_MAX + 102;

// The terminal's own description wins; the fallback sequence serves when it does not have the
// capability or has it empty.
void bind_string(const char* cap, const char* fallback, int code) {
    char* s = ::tigetstr(const_cast<char*>(cap));
    if (s && s != reinterpret_cast<char*>(-1) && *s)
        ::define_key(s, code);
    else
        ::define_key(fallback, code);
}

// KEY_F(0) is the base of the function keys, so KEY_F(3) gives key::fkey(3); F11 and above fall
// through to key::other. The keypad corners and the Find and Select keys count as Home and End.
int map_function_key(int k) {
    if (k >= KEY_F(1) && k <= KEY_F(10)) return key::fkey(k - KEY_F(0));
    switch (k) {
    case KEY_HOME: case KEY_A1: case KEY_FIND: return key::home;
    case KEY_END: case KEY_C1: case KEY_SELECT: return key::end;
    case KEY_UP: return key::up;
    case KEY_DOWN: return key::down;
    case KEY_LEFT: return key::left;
    case KEY_RIGHT: return key::right;
    case KEY_PPAGE: return key::pgup;
    case KEY_NPAGE: return key::pgdn;
    case KEY_IC: return key::ins;
    case KEY_DC: return key::del;
    case KEY_BTAB: return key::btab;
    case KEY_BACKSPACE: return key::backspace;
    case KEY_ENTER: return key::enter;
    case code_ctrl_home: return key::ctrl_home;
    case code_ctrl_end: return key::ctrl_end;
    default: return key::other;
    }
}

int map_char(wint_t wc, bool utf8) {
    if (wc == 127) return key::backspace;
    if (wc < 128) return static_cast<int>(wc);
    if (!utf8) return key::other;  // a byte of some other character set
    // A search backwards through the PC character set: the byte whose Unicode value is the typed
    // character is the key code. A character that the set does not hold ends as key::other.
    for (int c = 128; c < 256; ++c)
        if (pc_to_unicode(static_cast<unsigned char>(c)) == static_cast<char32_t>(wc)) return c;
    return key::other;
}

class curses_backend : public backend {
public:
    bool utf8 = false;
    bool colour = false;
    // Set when a resize leaves fewer rows or columns than the screen needs. While it is set draw()
    // does nothing and take() stores typed keys in held.
    bool small = false;
    // What the terminal was last given, row by row, screen_rows * screen_cols cells. draw() sends
    // the cells that differ from it, so whatever disturbs the terminal has to zero it.
    std::vector<cell> last;
    int last_row = 0, last_col = 0;
    bool last_visible = true;
    std::deque<int> held;  // keys typed while the terminal was too small, or seen by wait()

    curses_backend();
    ~curses_backend() override;

    void draw(const std::vector<cell>& cells, int cr, int cc, bool vis, bool full) override;
    read_result read_key(int timeout_ms) override;
    wait_result wait(int fd, int timeout_ms) override;
    void beep() override { ::beep(); }
    void suspend() override;
    void resume() override;

private:
    attr_t attrs_for(int a, short& pair) const;
    void put(int r, int c, const cell& x);
    void show_too_small();
    // One key from ncurses without waiting; none when there is none.
    read_result take(bool& hup);
    bool fits() const { return LINES >= screen_rows && COLS >= screen_cols; }
};

curses_backend::curses_backend() {
    std::setlocale(LC_CTYPE, "");
    // The codeset is known once setlocale() has taken the locale from the environment. ncurses
    // relies on the same locale, so this comes before newterm().
    const char* cs = ::nl_langinfo(CODESET);
    utf8 = cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
    ::tcgetattr(STDIN_FILENO, &g_saved_modes);
    // newterm() reports failure to its caller, where initscr() would end the program with a
    // message of its own. The modes were saved just before, while they were still those of the
    // shell.
    if (!::newterm(nullptr, stdout, stdin)) {
        std::fprintf(stderr, "%s: the terminal (TERM=%s) cannot be used for the screen\n", program_name(),
                     std::getenv("TERM") ? std::getenv("TERM") : "");
        std::exit(1);
    }
    ::raw();
    ::noecho();
    ::nonl();
    ::keypad(stdscr, TRUE);
    ::meta(stdscr, TRUE);
    ::set_escdelay(25);
    ::idlok(stdscr, FALSE);
    ::scrollok(stdscr, FALSE);
    bind_string("kHOM5", "\033[1;5H", code_ctrl_home);
    bind_string("kEND5", "\033[1;5F", code_ctrl_end);
    // Pair bg * 8 + fg for every PC colour combination but black on black,
    // which stays pair 0 (so 64 pairs are enough, as TERM=screen has).
    if (kit().set.colour && ::has_colors() && ::start_color() == OK && COLOR_PAIRS >= 64) {
        // PC colours count blue as 1 and red as 4, curses the other way round; the index is the PC
        // number and the entry the curses one.
        static const short pc_colour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                           COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
        for (short bg = 0; bg < 8; ++bg)
            for (short fg = 0; fg < 8; ++fg)
                if (bg || fg) ::init_pair(static_cast<short>(bg * 8 + fg), pc_colour[fg], pc_colour[bg]);
        colour = true;
    }
    // The order matters: the strings are collected, then the handlers go in, and g_active is set
    // last, so a handler never finds half a restore string. The length starts at zero because an
    // earlier backend may have filled the buffer.
    g_restore_len = 0;
    add_restore("sgr0");
    add_restore("cnorm");
    add_restore("rmkx");
    add_restore("rmcup");
    install_handlers();
    arm_signals();
    g_active = 1;
    last.assign(static_cast<std::size_t>(screen_rows * screen_cols), cell{0, 0});
}

curses_backend::~curses_backend() {
    ::endwin();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
    g_active = 0;
    disarm_signals();
}

// Splits a PC attribute: bits 0-2 foreground, bit 3 bright, bits 4-6 background, bit 7 blink. 0x1F
// gives foreground 7 on background 1, so pair 1 * 8 + 7 = 15 and bold. Without colour a background
// other than black becomes reverse video, so 0x70 still stands out.
attr_t curses_backend::attrs_for(int a, short& pair) const {
    int fg = a & 7, bg = (a >> 4) & 7;
    attr_t at = A_NORMAL;
    pair = 0;
    if (colour && kit().set.colour) {
        pair = static_cast<short>(bg * 8 + fg);
        if (a & 8) at |= A_BOLD;
    } else {
        if (bg != 0) at |= A_REVERSE;
        if (a & 8) at |= A_BOLD;
    }
    if (a & 0x80) at |= A_BLINK;
    return at;
}

void curses_backend::put(int r, int c, const cell& x) {
    short pair = 0;
    attr_t at = attrs_for(x.attr, pair);
    if (utf8) {
        wchar_t w[2] = {static_cast<wchar_t>(pc_to_unicode(x.ch)), 0};
        cchar_t cc;
        ::setcchar(&cc, w, at, pair, nullptr);
        mvwadd_wch(stdscr, r, c, &cc);
        return;
    }
    chtype ch;
    // Outside UTF-8 the line drawing goes through the ACS characters, which have single lines
    // alone, so double and mixed pieces share the shape of the single one. Other characters go out
    // in their ASCII form.
    switch (x.ch) {
    case 0xB3: case 0xBA: ch = ACS_VLINE; break;
    case 0xC4: case 0xCD: ch = ACS_HLINE; break;
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: ch = ACS_ULCORNER; break;
    case 0xBF: case 0xBB: case 0xB7: case 0xB8: ch = ACS_URCORNER; break;
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: ch = ACS_LLCORNER; break;
    case 0xD9: case 0xBC: case 0xBD: case 0xBE: ch = ACS_LRCORNER; break;
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: ch = ACS_LTEE; break;
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: ch = ACS_RTEE; break;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: ch = ACS_TTEE; break;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: ch = ACS_BTEE; break;
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: ch = ACS_PLUS; break;
    case 0xB0: case 0xB1: case 0xB2: ch = ACS_CKBOARD; break;
    case 0xDB: ch = ACS_BLOCK; break;
    default: ch = static_cast<unsigned char>(pc_to_ascii(x.ch)); break;
    }
    mvwaddch(stdscr, r, c, ch | at | static_cast<chtype>(COLOR_PAIR(pair)));
}

void curses_backend::show_too_small() {
    ::werase(stdscr);
    char text[160];
    std::snprintf(text, sizeof text, "The screen needs %d columns and %d rows; this one has %d and %d.", screen_cols,
                  screen_rows, COLS, LINES);
    mvwaddnstr(stdscr, 0, 0, text, COLS);
    ::wrefresh(stdscr);
}

void curses_backend::draw(const std::vector<cell>& cells, int cr, int cc, bool vis, bool full) {
    if (small) return;
    // clearok() on curscr makes the next refresh repaint the whole terminal. Zeroing last as well
    // puts the composed cells into stdscr again, in case something else was written there.
    if (full) {
        ::clearok(curscr, TRUE);
        std::fill(last.begin(), last.end(), cell{0, 0});
    }
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            std::size_t i = static_cast<std::size_t>(r * screen_cols + c);
            if (cells[i] == last[i]) continue;
            put(r, c, cells[i]);
            last[i] = cells[i];
        }
    last_row = cr;
    last_col = cc;
    last_visible = vis;
    ::curs_set(vis ? 1 : 0);
    ::wmove(stdscr, cr, cc);
    ::wrefresh(stdscr);
}

// Resizes are dealt with here and not handed on. After one, the loop goes on reading, so a key
// queued behind it is still found. An empty result means that ncurses has nothing more for now.
read_result curses_backend::take(bool& hup) {
    hup = false;
    for (;;) {
        wint_t wc = 0;
        ::wtimeout(stdscr, 0);
        int r = ::wget_wch(stdscr, &wc);
        if (r == ERR) return {};
        if (r == KEY_CODE_YES && wc == KEY_RESIZE) {
            small = !fits();
            if (small) {
                show_too_small();
            } else {
                // A copy is needed: draw() compares its argument with last, and last is zeroed on
                // the next line so that the cells are put again over the notice about the size.
                std::vector<cell> keep = last;
                std::fill(last.begin(), last.end(), cell{0, 0});
                ::clearok(curscr, TRUE);
                draw(keep, last_row, last_col, last_visible, false);
            }
            continue;
        }
        int code = r == KEY_CODE_YES ? map_function_key(static_cast<int>(wc)) : map_char(wc, utf8);
        if (small) {
            // Beyond 64 waiting keys further ones are dropped, so the queue cannot grow without
            // limit while the notice is up.
            if (held.size() < 64) held.push_back(code);
            continue;
        }
        return {read_result::key, code};
    }
}

// A negative timeout waits without end and 0 looks once. Held keys come first, to keep the order
// of typing; then ncurses is asked before poll(), because it may have read bytes already that
// poll() no longer sees.
read_result curses_backend::read_key(int timeout_ms) {
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    // At the end of input poll() goes on reporting the descriptor as readable. One empty read
    // proves nothing, since a resize or a key held while small also gives none; the third within
    // one call is taken as the end.
    int empty_reads = 0;
    for (;;) {
        if (!small && !held.empty()) {
            int c = held.front();
            held.pop_front();
            return {read_result::key, c};
        }
        bool hup = false;
        read_result r = take(hup);
        if (r.kind == read_result::key) return r;
        if (!small && !held.empty()) continue;  // keys held while it was too small
        int wait_ms = -1;
        if (timeout_ms >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            if (left <= 0) return {};
            wait_ms = static_cast<int>(left);
        }
        pollfd p{STDIN_FILENO, POLLIN, 0};
        int pr = ::poll(&p, 1, wait_ms);
        if (pr < 0) {
            if (errno == EINTR) continue;  // a resize: ncurses has it queued
            return {read_result::eof, 0};
        }
        if (pr == 0) continue;  // the deadline check above ends it
        // A hangup with POLLIN still set leaves bytes to be read, so those are taken first.
        if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) return {read_result::eof, 0};
        r = take(hup);
        if (r.kind == read_result::key) return r;
        // readable but nothing read: the input has ended
        if (++empty_reads >= 3) return {read_result::eof, 0};
    }
}

// Waits for a key or for fd, whichever comes first; a negative fd watches the keyboard alone. A
// key found here is put into held, where the next read_key() gets it, so waiting does not consume
// it.
wait_result curses_backend::wait(int fd, int timeout_ms) {
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        if (!small && !held.empty()) return wait_result::key;
        bool hup = false;
        read_result r = take(hup);
        if (r.kind == read_result::key) {
            held.push_back(r.code);
            return wait_result::key;
        }
        int wait_ms = -1;
        if (timeout_ms >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            if (left <= 0) return wait_result::timeout;
            wait_ms = static_cast<int>(left);
        }
        pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {fd, POLLIN, 0}};
        int pr = ::poll(p, fd >= 0 ? 2 : 1, wait_ms);
        if (pr < 0) {
            if (errno == EINTR) continue;
            return wait_result::key;  // the read then finds the end of input
        }
        if (pr == 0) continue;
        // fd is looked at before the keyboard, and a hangup or error on it counts as ready too,
        // which leaves the caller's read to find out.
        if (fd >= 0 && p[1].revents) return wait_result::ready;
        if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return wait_result::key;
        r = take(hup);
        if (r.kind == read_result::key) {
            held.push_back(r.code);
            return wait_result::key;
        }
    }
}

// With g_active at 0 a signal or exit during the suspension leaves the terminal alone; it already
// has its own modes.
void curses_backend::suspend() {
    if (!g_active) return;
    ::endwin();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
    std::fflush(stdout);
    g_active = 0;
}

void curses_backend::resume() {
    // The modes are saved afresh, as whatever ran during the suspension may have changed them, and
    // must be read before reset_prog_mode() puts the screen's modes back.
    if (g_active) return;
    ::tcgetattr(STDIN_FILENO, &g_saved_modes);
    ::reset_prog_mode();
    g_active = 1;
    small = !fits();
    if (small) show_too_small();
    std::fill(last.begin(), last.end(), cell{0, 0});
    ::clearok(curscr, TRUE);
}

} // namespace

std::unique_ptr<backend> make_curses_backend() { return std::make_unique<curses_backend>(); }

} // namespace tw::detail

namespace tw {

// A second call while a backend exists does nothing. The terminal and its size are checked before
// the backend is made, so the refusals are printed on an untouched screen.
void start() {
    auto& k = detail::kit();
    if (k.be) return;
    const char* name = detail::program_name();
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "%s: needs a terminal of %d columns and %d rows; standard %s is not a terminal\n", name,
                     screen_cols, screen_rows, ::isatty(STDIN_FILENO) ? "output" : "input");
        std::exit(1);
    }
    // A terminal that reports 0 columns or rows does not know its size and is let through.
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 &&
        (ws.ws_col < screen_cols || ws.ws_row < screen_rows)) {
        std::fprintf(stderr, "%s: needs a terminal of %d columns and %d rows; this one has %d columns and %d rows\n",
                     name, screen_cols, screen_rows, ws.ws_col, ws.ws_row);
        std::exit(1);
    }
    // kit_reset() would lose the settings the program made before start(), so they are carried
    // across it. The backend comes after them because its constructor reads the colour setting.
    settings_t keep = k.set;
    detail::kit_reset();
    k.set = keep;
    k.headless = false;
    k.be = detail::make_curses_backend();
    redraw();
}

// Dropping the backend runs its destructor, which gives back the terminal and the program's signal
// actions. A headless kit has no terminal to give back and is left as it is.
void end() {
    auto& k = detail::kit();
    if (!k.be || k.headless) return;
    k.be.reset();
}

} // namespace tw
