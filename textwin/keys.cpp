// Key reading over the backend, and the key script of the tests.
#include "textwin/kit.h"
#include "textwin/trace.h"

#include <cctype>
#include <cstdlib>
#include <utility>

namespace tw {

namespace {

// Counted in kit().eof_reads, which get_key, peek_key and poll_key share through from_result, so a
// loop that mixes them still reaches the limit.
constexpr int eof_limit = 100;

struct named_key {
    const char* name;
    int code;
};

// Searched before any other rule, both ways. Codes 8, 9 and 13 are also C-H, C-I and C-M, but
// key_name finds them here first and writes BS, Tab and Enter.
constexpr named_key names[] = {
    {"F1", key::f1},     {"F2", key::f2},       {"F3", key::f3},        {"F4", key::f4},
    {"F5", key::f5},     {"F6", key::f6},       {"F7", key::f7},        {"F8", key::f8},
    {"F9", key::f9},     {"F10", key::f10},     {"Home", key::home},    {"Up", key::up},
    {"PgUp", key::pgup}, {"Left", key::left},   {"Right", key::right},  {"End", key::end},
    {"Down", key::down}, {"PgDn", key::pgdn},   {"Ins", key::ins},      {"Del", key::del},
    {"BTab", key::btab}, {"C-Home", key::ctrl_home}, {"C-End", key::ctrl_end},
    {"Enter", key::enter}, {"Esc", key::esc},   {"BS", key::backspace}, {"Tab", key::tab},
    {"Space", ' '},
};

// Expects a key or an end of input: a result of kind none would pass for a key with its code, so
// poll_key filters that out before calling.
int from_result(const detail::read_result& r) {
    auto& k = detail::kit();
    if (r.kind == detail::read_result::eof) {
        // Counted before the test, so reads 1 to 99 give Esc and read 100 throws. The throw leaves
        // the count standing, so further ends of input throw too until a key arrives.
        if (++k.eof_reads >= eof_limit) {
            kit_error(kerr::no_keys);
            throw keys_exhausted();
        }
        return key::esc;
    }
    k.eof_reads = 0;
    return r.code;
}

} // namespace

// Rules are tried in order: quoted text, named keys, control letters, #n, Idle, single characters.
// Down "ab" #65 becomes -80, 97, 98, 65.
std::vector<script_key> parse_key_script(std::string_view s) {
    std::vector<script_key> out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
            continue;
        }
        if (s[i] == '"') {
            ++i;
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == '"') {
                    // A doubled quote must be seen before the closing one: "a""b" gives a, a quote
                    // and b, not two texts.
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        out.push_back({'"', false});
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                // The cast keeps bytes above 127 positive; as negative values they would look like
                // scan codes.
                out.push_back({static_cast<unsigned char>(s[i]), false});
                ++i;
            }
            if (!closed) throw std::invalid_argument("key script: unclosed quote");
            continue;
        }
        // A word ends only at a blank, so a quote inside it belongs to it: Up"a" is one unknown
        // word and throws.
        std::size_t j = i;
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
        std::string word(s.substr(i, j - i));
        i = j;
        bool found = false;
        for (const auto& n : names)
            if (word == n.name) {
                out.push_back({n.code, false});
                found = true;
                break;
            }
        if (found) continue;
        // Either case of the letter works: C-C and C-c both give 67 - 65 + 1 = 3. C-Home has
        // matched by name already.
        if (word.size() == 3 && word[0] == 'C' && word[1] == '-' && std::isalpha(static_cast<unsigned char>(word[2]))) {
            out.push_back({std::toupper(static_cast<unsigned char>(word[2])) - 'A' + 1, false});
            continue;
        }
        // A lone # fails the length test and falls through to the single-character rule.
        if (word.size() > 1 && word[0] == '#') {
            char* end = nullptr;
            long v = std::strtol(word.c_str() + 1, &end, 10);
            if (*end != '\0' || v < -255 || v > 255) throw std::invalid_argument("key script: bad code " + word);
            out.push_back({static_cast<int>(v), false});
            continue;
        }
        if (word == "Idle" || word.rfind("Idle:", 0) == 0) {
            long n = 1;
            if (word.size() > 4) {
                char* end = nullptr;
                n = std::strtol(word.c_str() + 5, &end, 10);
                // Idle: without a number parses as 0 and is refused by the lower bound.
                if (*end != '\0' || n < 1 || n > 10000) throw std::invalid_argument("key script: bad " + word);
            }
            for (long m = 0; m < n; ++m) out.push_back({0, true});
            continue;
        }
        if (word.size() == 1) {
            out.push_back({static_cast<unsigned char>(word[0]), false});
            continue;
        }
        throw std::invalid_argument("key script: unknown key " + word);
    }
    return out;
}

std::string key_name(int code) {
    for (const auto& n : names)
        if (n.code == code) return n.name;
    // Blank is in the table as Space, so the printable range below starts at 33. Code 1 gives C-A,
    // code 200 falls through to #200.
    if (code >= 1 && code <= 26) return std::string("C-") + static_cast<char>('A' + code - 1);
    if (code > 32 && code < 127) return std::string(1, static_cast<char>(code));
    return "#" + std::to_string(code);
}

namespace detail {
// Does not look at the pending queue; callers must do that first or keys come out of order. The
// refresh shows the screen before the program blocks.
int next_key_blocking() {
    auto& k = kit();
    if (!k.be) throw keys_exhausted();
    refresh();
    return from_result(k.be->read_key(-1));
}
} // namespace detail

int get_key() {
    auto& k = detail::kit();
    if (!k.pending.empty()) {
        int c = k.pending.front();
        k.pending.pop_front();
        return c;
    }
    return detail::next_key_blocking();
}

// End of input goes through from_result as well, so polling returns Esc then and can throw
// keys_exhausted.
std::optional<int> poll_key() {
    auto& k = detail::kit();
    if (!k.pending.empty()) {
        int c = k.pending.front();
        k.pending.pop_front();
        return c;
    }
    if (!k.be) return std::nullopt;
    refresh();
    auto r = k.be->read_key(0);
    if (r.kind == detail::read_result::none) return std::nullopt;
    return from_result(r);
}

int peek_key() {
    auto& k = detail::kit();
    // Reads only when the queue is empty, so repeated peeks return the same key and the next
    // get_key takes it.
    if (k.pending.empty()) k.pending.push_back(detail::next_key_blocking());
    return k.pending.front();
}

void flush_keys() {
    auto& k = detail::kit();
    // Done before the headless test, so a key already peeked from a script is dropped too.
    k.pending.clear();
    if (!k.be) return;
    // Only keys already typed: a key script keeps what it scripted for
    // later reads, so a flush there takes nothing.
    if (k.headless) return;
    // Bounded, so input that keeps arriving cannot hold the loop. An end of input stops it without
    // adding to eof_reads.
    for (int n = 0; n < 256; ++n) {
        auto r = k.be->read_key(0);
        if (r.kind != detail::read_result::key) break;
    }
}

wait_result wait_key_or_fd(int fd, int timeout_ms) {
    auto& k = detail::kit();
    // The backend cannot see a peeked key, so without this test the wait could last although
    // get_key would return at once.
    if (!k.pending.empty()) return wait_result::key;
    if (!k.be) return wait_result::timeout;
    refresh();
    return k.be->wait(fd, timeout_ms);
}

} // namespace tw
