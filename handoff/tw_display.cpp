#include "handoff/tw_display.h"

#include <chrono>
#include <thread>

#include "platform/serial.h"
#include "textwin/keys.h"
#include "textwin/screen.h"

void tw_display::put_cell(int row, int col, unsigned char ch) {
    tw::screen_put_cell(row - 1, col - 1, tw::cell{ch, tw::attr_normal});
}

unsigned char tw_display::get_cell(int row, int col) const { return tw::screen_base_cell(row - 1, col - 1).ch; }

void tw_display::set_cursor(int row, int col) { tw::cursor_at(row - 1, col - 1); }

void tw_display::bell() { tw::bell(); }

void tw_display::refresh() { tw::refresh(); }

int tw_display::read_key() {
    try {
        for (;;) {
            const std::optional<int> k = tw::poll_key();
            if (!k) return 0;
            // A key with no code of its own (and the NUL character) is
            // nothing the program could send.
            if (*k != tw::key::other && *k != 0) return *k;
        }
    } catch (const tw::keys_exhausted&) {
        ended_ = true;
        return 0;
    }
}

hand_display::woke tw_display::wait(int fd, bool for_write, int timeout_ms) {
    if (ended_) return woke::key;
    if (!for_write) {
        switch (tw::wait_key_or_fd(fd, timeout_ms)) {
        case tw::wait_result::key: return woke::key;
        case tw::wait_result::ready: return woke::fd;
        case tw::wait_result::timeout: return woke::timeout;
        }
    }
    // Waiting for room to write: the device is waited on in slices of
    // 50 ms (it answers at once when room comes), keys are looked at
    // between them.
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        int slice = 50;
        if (timeout_ms >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            if (left <= 0) return woke::timeout;
            if (left < slice) slice = static_cast<int>(left);
        }
        if (os_wait_writable(fd, slice)) return woke::fd;
        if (tw::wait_key_or_fd(-1, 0) == tw::wait_result::key) return woke::key;
    }
}

void tw_display::pause_ms(int ms) {
    tw::refresh();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
