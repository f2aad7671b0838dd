// The device programmer at the far end of a pseudo-terminal: it records
// every byte that arrives, answers what the test tells it to, and can ask
// for a pause with XOFF after a number of bytes and go on with XON later.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

class pty_programmer {
public:
    pty_programmer() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) slave = ::ptsname(master_);
        reader_ = std::thread([this] { run(); });
    }
    ~pty_programmer() {
        stop_ = true;
        reader_.join();
        if (master_ >= 0) ::close(master_);
    }

    void send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (put <= 0) break;
            done += static_cast<std::size_t>(put);
        }
    }
    std::string received() {
        std::lock_guard<std::mutex> lock(m_);
        return got_;
    }
    // Waits until at least n bytes have come (at most the given time).
    bool wait_for(std::size_t n, int ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (received().size() >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // When `after` bytes have come: send `bytes`, then (with a hold) go
    // on recording for hold_ms and send `then`. The counts at the start
    // (after the first 150 ms) and the end of the hold are kept.
    struct trigger {
        std::size_t after;
        std::string bytes;
        int hold_ms = 0;
        std::string then;
        std::size_t count_at_start = 0, count_at_end = 0;
        bool done = false;
    };
    void at(std::size_t after, std::string bytes, int hold_ms = 0, std::string then = {}) {
        std::lock_guard<std::mutex> lock(m_);
        triggers_.push_back({after, std::move(bytes), hold_ms, std::move(then)});
    }
    // The same for XOFF, a hold and XON.
    void pause_after(std::size_t after, int hold_ms) { at(after, "\x13", hold_ms, "\x11"); }
    trigger fired(std::size_t i) {
        std::lock_guard<std::mutex> lock(m_);
        return i < triggers_.size() ? triggers_[i] : trigger{};
    }

    std::string slave;

private:
    void run() {
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (master_ < 0 || ::poll(&p, 1, 10) <= 0) continue;
            char buf[512];
            const ssize_t n = (p.revents & POLLIN) ? ::read(master_, buf, sizeof buf) : -1;
            if (n <= 0) {
                // No program at the other end (yet, or any more).
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            std::size_t size;
            {
                std::lock_guard<std::mutex> lock(m_);
                got_.append(buf, static_cast<std::size_t>(n));
                size = got_.size();
            }
            for (std::size_t i = 0;; ++i) {
                trigger t;
                {
                    std::lock_guard<std::mutex> lock(m_);
                    if (i >= triggers_.size()) break;
                    if (triggers_[i].done || size < triggers_[i].after) continue;
                    triggers_[i].done = true;
                    t = triggers_[i];
                }
                send(t.bytes);
                // What was already on its way (up to the device's buffer)
                // arrives first; the count then starts.
                const int settle = t.hold_ms > 150 ? 150 : 0;
                record_for(settle);
                t.count_at_start = received().size();
                record_for(t.hold_ms - settle);
                t.count_at_end = received().size();
                send(t.then);
                std::lock_guard<std::mutex> lock(m_);
                triggers_[i].count_at_start = t.count_at_start;
                triggers_[i].count_at_end = t.count_at_end;
            }
        }
    }
    void record_for(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        char buf[512];
        while (std::chrono::steady_clock::now() < end) {
            pollfd q{master_, POLLIN, 0};
            if (::poll(&q, 1, 5) > 0 && (q.revents & POLLIN)) {
                const ssize_t k = ::read(master_, buf, sizeof buf);
                if (k > 0) {
                    std::lock_guard<std::mutex> lock(m_);
                    got_.append(buf, static_cast<std::size_t>(k));
                }
            }
        }
    }
    int master_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::string got_;
    std::vector<trigger> triggers_;
};
