/*
 * Keeps a table of declared option names and fills it from the command line. set_valid_options has
 * to come first, as parse_options matches words against the declared slots. The queries then find
 * a slot by its full name, and an undeclared name ends in message 75. option_file_name writes its
 * result back into the slot, so option_name_unique compares finished names when it is called
 * afterwards.
 */
#include "common/options.h"

#include "common/text.h"

#include <cctype>
#include <optional>
#include <vector>

#include "common/msg.h"

namespace {

// Names past the fifteenth are dropped, so asking for one later ends in message 75.
constexpr std::size_t max_options = 15;

struct option_slot {
    std::string name;
    std::optional<std::string> value;
    bool given = false;
};

struct options_state_t {
    std::vector<option_slot> slots;
    bool unmatched = false;
};

options_state_t& st() {
    static options_state_t s;
    return s;
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool prefix_blind(std::string_view word, std::string_view name) {
    return word.size() <= name.size() && equal_blind(word, name.substr(0, word.size()));
}

// The slot of a declared name; an undeclared name is a misuse (message 75).
option_slot& slot_of(std::string_view name) {
    for (option_slot& s : st().slots)
        if (equal_blind(s.name, name)) return s;
    fatal_if(true, 75);
    throw; // not reached: fatal_if unwinds
}

} // namespace

void options_reset() { st() = options_state_t{}; }

void set_valid_options(std::initializer_list<std::string_view> names) {
    options_state_t& s = st();
    s.slots.clear();
    s.unmatched = false;
    for (std::string_view n : names) {
        if (s.slots.size() == max_options) break;
        s.slots.push_back({std::string(n), std::nullopt, false});
    }
}

// A word may be shortened: the first declared name that begins with it wins, so the order of
// declaration decides. With -out declared before -opt, -o sets -out.
void set_option(std::string_view word, std::string_view value) {
    options_state_t& s = st();
    for (option_slot& slot : s.slots) {
        if (!prefix_blind(word, slot.name)) continue;
        // An option repeated without a value keeps the earlier one.
        if (!value.empty()) slot.value = std::string(value);
        slot.given = true;
        return;
    }
    s.unmatched = true;
}

void parse_options(int argc, char** argv) {
    int i = 1;
    if (argc > 1 && argv[1][0] != '-') {
        set_option("-in", argv[1]);
        i = 2;
    }
    for (; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word.empty() || word[0] != '-') continue;
        std::string_view value;
        // A word that begins with a dash is not taken as a value, so "-out -v" leaves -out without
        // one.
        if (i + 1 < argc && argv[i + 1][0] != '-') value = argv[++i];
        set_option(word, value);
    }
}

bool option_given(std::string_view name) { return slot_of(name).given; }

bool option_unmatched() { return st().unmatched; }

const std::string* option_value(std::string_view name) {
    const option_slot& s = slot_of(name);
    return s.value ? &*s.value : nullptr;
}

std::string option_file_name(std::string_view name, std::string_view base, std::string_view extension) {
    option_slot& s = slot_of(name);
    if (!s.value) {
        if (base.empty()) return {};
        s.value = std::string(base) + std::string(extension);
        return *s.value;
    }
    if (find_ext_dot(*s.value) != 0) return *s.value;
    // The finished name is stored: res with .lst becomes res.lst in the slot too, and a second
    // call leaves it unchanged.
    s.value = *s.value + std::string(extension);
    return *s.value;
}

int option_name_unique(std::string_view name) {
    const option_slot& me = slot_of(name);
    if (!me.value) return 1;
    for (const option_slot& other : st().slots)
        if (&other != &me && other.value && *other.value == *me.value) return 0;
    return 1;
}

std::size_t find_ext_dot(std::string_view file_name) {
    // 0 stands for no extension, both without a dot and with the last dot in first place; a.b.c
    // gives 3.
    const std::size_t dot = file_name.rfind('.');
    return dot == std::string_view::npos ? 0 : dot;
}
