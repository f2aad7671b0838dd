// The headless backend: keys from a script, the screen kept for dumps.
#include "textwin/headless.h"

#include "textwin/kit.h"
#include "textwin/window.h"

#include <algorithm>
#include <cstdio>
#include <poll.h>

namespace tw {

void reset_form_keys();
void reset_menu_keys();

namespace {

class headless_backend : public detail::backend {
public:
    std::vector<script_key> script;
    // Index of the first script entry not yet taken. Taken entries stay in the script, so keys()
    // can append while a read is under way without disturbing this index.
    std::size_t next = 0;
    int bells = 0;
    int idle_wait_ms = 200;

    // Empty until the first draw, so a key read before that records an empty snapshot; text_at()
    // and attr_at() check the size for this reason.
    std::vector<cell> shown;                    // the last screen drawn
    std::vector<std::vector<cell>> at_read;     // the screen at each key taken

    void draw(const std::vector<cell>& cells, int, int, bool, bool) override { shown = cells; }

    // An idle entry ends a read that has a timeout (0 included) with a default result. A read with
    // a negative timeout skips it and takes the next real key. An exhausted script gives eof.
    detail::read_result read_key(int timeout_ms) override {
        while (next < script.size()) {
            script_key s = script[next++];
            if (s.idle) {
                if (timeout_ms >= 0) return {};
                continue;  // a waiting read goes on to the next key
            }
            // Past 10000 snapshots keys are still delivered but no longer recorded, so reads()
            // stops rising there.
            if (at_read.size() < 10000) at_read.push_back(shown);
            return {detail::read_result::key, s.code};
        }
        return {detail::read_result::eof, 0};
    }

    // A real key at the front is reported without being taken, and before fd is looked at;
    // read_key() takes it later. An idle entry is used up here even when fd turns out ready.
    wait_result wait(int fd, int timeout_ms) override {
        if (next < script.size() && !script[next].idle) return wait_result::key;
        bool idle = next < script.size();
        if (idle) ++next;
        if (fd >= 0) {
            // The cap keeps a negative timeout from blocking poll() for good: with 200 set, a
            // timeout of -1 or 1000 waits 200 ms and one of 50 waits 50.
            int ms = timeout_ms < 0 ? idle_wait_ms : std::min(timeout_ms, idle_wait_ms);
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, ms) > 0) return wait_result::ready;
        }
        // With the script used up this answers key, not timeout, so a caller that goes on to
        // read_key() meets the eof.
        return idle ? wait_result::timeout : wait_result::key;
    }

    void beep() override { ++bells; }
    void suspend() override {}
    void resume() override {}
};

// Valid only while a headless object exists: the cast is unchecked, and the destructor empties the
// backend pointer.
headless_backend* hb() { return static_cast<headless_backend*>(detail::kit().be.get()); }

std::string hex2(int v) {
    static const char* digits = "0123456789ABCDEF";
    return {digits[(v >> 4) & 15], digits[v & 15]};
}

} // namespace

namespace detail {
void kit_reset() {
    auto& k = kit();
    k.set = settings_t{};
    k.base.assign(static_cast<std::size_t>(screen_rows * screen_cols), cell{});
    // Walks a copy of the stack, so the loop stays valid if hide() changes k.stack.
    for (window* w : std::vector<window*>(k.stack)) w->hide();
    k.stack.clear();
    k.cur_form = nullptr;
    k.cur_menu = nullptr;
    k.cur_row = k.cur_col = 0;
    k.cur_visible = true;
    k.pending.clear();
    k.eof_reads = 0;
    k.full_redraw = true;
    k.msg_text.clear();
    k.status_text.clear();
    k.msg_win.reset();
    k.status_win.reset();
    k.help_file = nullptr;
    k.help_title = " HELP ";
    set_message_line(screen_rows - 1);
    set_status_line(screen_rows - 1);
    reset_form_keys();
    reset_menu_keys();
}
} // namespace detail

// The kit holds a single backend, so constructing a second object replaces the first one's script
// and snapshots. The backend is in place before kit_reset() runs.
headless::headless(std::string_view key_script) {
    auto& k = detail::kit();
    auto be = std::make_unique<headless_backend>();
    be->script = parse_key_script(key_script);
    k.be = std::move(be);
    k.headless = true;
    detail::kit_reset();
}

headless::~headless() {
    auto& k = detail::kit();
    detail::kit_reset();
    // kit_reset() sets the message and status lines after dropping their windows, so both are
    // dropped once more before the backend goes.
    k.msg_win.reset();
    k.status_win.reset();
    k.be.reset();
    k.headless = false;
}

void headless::keys(std::string_view key_script) {
    auto more = parse_key_script(key_script);
    hb()->script.insert(hb()->script.end(), more.begin(), more.end());
}

// Counts idle entries as well as real keys.
int headless::keys_left() const {
    return static_cast<int>(hb()->script.size() - hb()->next);
}

namespace {
// Trailing blanks are cut by character alone, whatever their attribute; a blank row gives an empty
// string.
std::string row_text(const std::vector<cell>& cells, int row) {
    std::string out;
    int last = screen_cols - 1;
    while (last >= 0 && cells[static_cast<std::size_t>(row * screen_cols + last)].ch == ' ') --last;
    for (int c = 0; c <= last; ++c) out += pc_to_utf8(cells[static_cast<std::size_t>(row * screen_cols + c)].ch);
    return out;
}
} // namespace

// Composes the screen as it stands now, whereas text_at() reads the snapshot stored when a key was
// taken.
std::string headless::text(int row) const {
    if (row < 0 || row >= screen_rows) return {};
    return row_text(detail::compose(), row);
}

std::string headless::text_at(int read, int row) const {
    const auto& at = hb()->at_read;
    if (read < 0 || read >= static_cast<int>(at.size()) || row < 0 || row >= screen_rows) return {};
    if (at[static_cast<std::size_t>(read)].size() != static_cast<std::size_t>(screen_rows * screen_cols)) return {};
    return row_text(at[static_cast<std::size_t>(read)], row);
}

int headless::attr_at(int read, int row, int col) const {
    const auto& at = hb()->at_read;
    if (read < 0 || read >= static_cast<int>(at.size()) || row < 0 || row >= screen_rows || col < 0 || col >= screen_cols)
        return -1;
    const auto& cells = at[static_cast<std::size_t>(read)];
    if (cells.size() != static_cast<std::size_t>(screen_rows * screen_cols)) return -1;
    return cells[static_cast<std::size_t>(row * screen_cols + col)].attr;
}

int headless::reads() const { return static_cast<int>(hb()->at_read.size()); }

// Two hex digits a column, so column c starts at offset 2 * c; attribute 0x1F reads "1F".
std::string headless::attrs(int row) const {
    if (row < 0 || row >= screen_rows) return {};
    auto cells = detail::compose();
    std::string out;
    for (int c = 0; c < screen_cols; ++c) out += hex2(cells[static_cast<std::size_t>(row * screen_cols + c)].attr);
    return out;
}

int headless::attr(int row, int col) const { return screen_cell(row, col).attr; }

int headless::bells() const { return hb()->bells; }

// A negative value would win the std::min in wait() and make poll() block without limit, hence the
// floor of 0.
void headless::set_idle_wait_ms(int ms) { hb()->idle_wait_ms = std::max(0, ms); }

std::string headless::dump() const {
    std::string out;
    for (int r = 0; r < screen_rows; ++r) out += text(r) + "\n";
    for (int r = 0; r < screen_rows; ++r) out += attrs(r) + "\n";
    out += "cursor " + std::to_string(cursor_row()) + " " + std::to_string(cursor_col()) +
           (cursor_visible() ? " on" : " off") + "\n";
    out += "bells " + std::to_string(bells()) + "\n";
    return out;
}

} // namespace tw
