// A display in memory for the tests: 80 by 25 cells, a bell count, and a
// script of steps run whenever the program waits with nothing to do (a
// step may type keys, play the programmer, or look at the screen; a step
// that answers false is tried again a little later). When the script is
// done the keyboard has ended, which ends the program.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

#include "handoff/display.h"

class fake_display : public hand_display {
public:
    using step = std::function<bool()>;

    fake_display() { cells_.assign(screen_rows * screen_cols, ' '); }

    void put_cell(int row, int col, unsigned char ch) override {
        if (row >= 1 && row <= screen_rows && col >= 1 && col <= screen_cols) cells_[index(row, col)] = ch;
    }
    unsigned char get_cell(int row, int col) const override {
        return static_cast<unsigned char>(cells_[index(row, col)]);
    }
    void set_cursor(int row, int col) override {
        cursor_row = row;
        cursor_col = col;
    }
    void bell() override { ++bells; }
    void refresh() override {}
    int read_key() override {
        if (keys.empty()) return 0;
        const int k = keys.front();
        keys.pop_front();
        return k;
    }
    bool keys_ended() const override { return ended_ && keys.empty(); }
    woke wait(int fd, bool for_write, int timeout_ms) override {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= until) return woke::timeout;
            if (!keys.empty()) return woke::key;
            if (fd >= 0) {
                pollfd p{fd, static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
                if (::poll(&p, 1, 20) > 0) return woke::fd;
            }
            if (!script.empty()) {
                // A step that is never done is given up after 20 seconds.
                const auto now = std::chrono::steady_clock::now();
                if (!step_started_) step_started_ = now;
                if (script.front()() || now - *step_started_ > std::chrono::seconds(20)) {
                    if (now - *step_started_ > std::chrono::seconds(20)) ++steps_given_up;
                    script.pop_front();
                    step_started_.reset();
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                continue;
            }
            if (timeout_ms >= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
                return woke::timeout;
            }
            ended_ = true;
            return woke::key;
        }
    }
    // A pause keeps what the screen showed when it started.
    void pause_ms(int) override {
        std::string all;
        for (int r = 1; r <= screen_rows; ++r) all += row_text(r) + "\n";
        paused_screens.push_back(all);
    }
    bool shown_at_a_pause(const std::string& text) const {
        for (const auto& s : paused_screens)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }

    // Typing: characters and keys.
    void type(const std::string& text) {
        for (unsigned char c : text) keys.push_back(c);
    }
    void key(int k) { keys.push_back(k); }

    // A row as text, trailing blanks removed.
    std::string row_text(int row) const {
        std::string s = cells_.substr(index(row, 1), screen_cols);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // The text at a place.
    std::string at(int row, int col, int len) const { return cells_.substr(index(row, col), len); }
    // True when some row holds the text.
    bool shows(const std::string& text) const {
        for (int r = 1; r <= screen_rows; ++r)
            if (at(r, 1, screen_cols).find(text) != std::string::npos) return true;
        return false;
    }

    std::deque<int> keys;
    std::deque<step> script;
    std::vector<std::string> paused_screens;
    int bells = 0;
    int steps_given_up = 0;
    int cursor_row = 1, cursor_col = 1;

private:
    static std::size_t index(int row, int col) {
        return static_cast<std::size_t>((row - 1) * screen_cols + (col - 1));
    }
    std::string cells_;
    bool ended_ = false;
    std::optional<std::chrono::steady_clock::time_point> step_started_;
};
