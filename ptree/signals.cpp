// Signal lists: the names of the design's signals as the declarations
// define them (list 0), the names gathered from token-81 sections in
// one-equation mode (lists 1 and 2), and list 3, which nothing fills.
// Expression nodes that use a name are resolved to its entry.
//
// In zlmjoin's profile an entry's name is one text, a flag character
// ('/' inverted, blank otherwise) followed by the name; a resolved node
// points at the name part.
//
// A name that is replaced is not freed while the lists live: resolved
// nodes, the library's and the caller's, may still point at it.
#include <cstring>

#include "common/msg.h"
#include "common/unwind.h"
#include "common/zalloc.h"
#include "ptree/internal.h"

namespace ptre_impl {

namespace {

struct signal_list {
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    ptre_signal_entry* entries = nullptr;
};

struct signal_state {
    signal_list lists[4];
    bool pending_inversion = false;
    std::vector<char*> retired; // replaced names, freed with the lists
};

signal_state& sg() {
    static signal_state s;
    return s;
}

bool valid_list(int k) { return k >= 0 && k <= 3; }

ptre_signal_entry fresh_entry() {
    ptre_signal_entry e{};
    e.flag = 1;
    return e;
}

// The name part of an entry's name.
const char* name_part(const ptre_signal_entry& e) {
    if (!e.name) return nullptr;
    if (zlmjoin_profile() && e.name[0] != '\0') return e.name + 1;
    return e.name;
}

char* make_name(const char* name, std::uint8_t flag) {
    const std::string_view n = name ? name : "";
    if (!zlmjoin_profile()) return strsave(n);
    std::string text(1, flag ? ' ' : '/');
    text += n;
    return strsave(text);
}

void retire(char* name) {
    if (name) sg().retired.push_back(name);
}

// Message 90: a signal number the interface does not accept.
[[noreturn]] void misuse() {
    msg_report(sev_fatal, 90);
    // The message module ends condense's run at its recovery point and
    // zlmjoin on the console; it never comes back here.
    throw main_unwind{};
}

ptre_signal_entry& by_number(int i, int k = 0) {
    signal_list& l = sg().lists[k];
    if (i < 1 || i > l.count) misuse();
    return l.entries[i - 1];
}

void replace_node_text(ptre_node& node, const char* text) {
    if (node.own_text) zfree(node.text);
    node.text = strsave(text);
    node.own_text = true;
}

void resolve_to(ptre_node& node, int k, int index) {
    const ptre_signal_entry& e = sg().lists[k].entries[index];
    const char* name = name_part(e);
    // A node that owns a copy of the very name keeps it: freeing the small
    // text of every name node one by one, between the nodes that stay,
    // would leave the heap a hole per name for every later allocation to
    // pass.
    if (!(node.own_text && node.text && name && std::strcmp(node.text, name) == 0)) {
        if (node.own_text) zfree(node.text);
        node.text = const_cast<char*>(name);
        node.own_text = false;
    }
    node.list = static_cast<std::uint8_t>(k);
    node.number = static_cast<std::int16_t>(index);
}

void set_flag(ptre_signal_entry& e, std::uint8_t flag) {
    e.flag = flag;
    if (zlmjoin_profile() && e.name && e.name[0] != '\0') e.name[0] = flag ? ' ' : '/';
}

void free_list(signal_list& l) {
    for (std::int32_t i = 0; i < l.capacity; ++i) {
        zfree(l.entries[i].name);
        zfree(l.entries[i].text);
    }
    zfree(l.entries);
    l = signal_list{};
}

} // namespace

void gather_signal(int k, const std::string& name) {
    signal_list& l = sg().lists[k];
    ptre_list_grow(k);
    ptre_signal_entry& e = l.entries[l.count];
    e = fresh_entry();
    if (!name.empty()) e.name = make_name(name.c_str(), 1);
    l.count++;
}

void clear_list(int k) { free_list(sg().lists[k]); }

void signals_reset() {
    signal_state& s = sg();
    for (signal_list& l : s.lists) free_list(l);
    for (char* p : s.retired) zfree(p);
    s.retired.clear();
    s.pending_inversion = false;
}


} // namespace ptre_impl

using namespace ptre_impl;

void ptre_list_grow(int k) {
    if (!valid_list(k)) return;
    signal_list& l = sg().lists[k];
    const std::int32_t step = k == 0 ? 50 : 20;
    if (l.count < l.capacity) return;
    const std::int32_t capacity = l.capacity + step;
    auto* grown = static_cast<ptre_signal_entry*>(
        zrealloc(l.entries, static_cast<std::size_t>(capacity) * sizeof(ptre_signal_entry)));
    for (std::int32_t i = l.capacity; i < capacity; ++i) grown[i] = fresh_entry();
    l.entries = grown;
    l.capacity = capacity;
}

void ptre_signals_from_pins(ptre_node* nodes, int n) {
    if (!nodes) return;
    for (int i = 0; i < n; ++i) ptre_signals_from_decl(nodes[i], 0);
}

void ptre_signals_from_decl(ptre_node& node, int k) {
    if (!valid_list(k)) return;
    signal_state& s = sg();
    signal_list& l = s.lists[k];
    switch (node.token) {
    case 10:
    case 24:
    case 700:
        // Storage of the signal entered last; zlmjoin's entries have none.
        if (l.count > 0 && !zlmjoin_profile()) l.entries[l.count - 1].storage = node.token;
        return;
    case 706:
        if (l.count > 0 && !zlmjoin_profile()) {
            ptre_signal_entry& e = l.entries[l.count - 1];
            zfree(e.text);
            e.text = node.text && *node.text ? strsave(node.text) : nullptr;
        }
        return;
    case 73: replace_node_text(node, "NC"); break;
    case 74: replace_node_text(node, "VCC"); break;
    case 75: replace_node_text(node, "GND"); break;
    case 77: replace_node_text(node, "POWER_UP"); break;
    case 18: s.pending_inversion = true; break;
    default: break;
    }
    if (node.text && *node.text) {
        ptre_list_grow(k);
        ptre_signal_entry& e = l.entries[l.count];
        e = fresh_entry();
        e.flag = s.pending_inversion ? 0 : 1;
        e.name = make_name(node.text, e.flag);
        resolve_to(node, k, l.count);
        l.count++;
        s.pending_inversion = false;
    }
    for (int i = 0; i < node.child_count; ++i) ptre_signals_from_decl(node.children[i], k);
}

void ptre_resolve_assign(ptre_assign& assignment) {
    ptre_resolve_signals(assignment.left, 0);
    ptre_resolve_signals(assignment.right, 0);
}

void ptre_resolve_signals(ptre_node& node, int k) {
    switch (node.token) {
    case 77: replace_node_text(node, "POWER_UP"); break;
    case 74:
        if (!zlmjoin_profile()) replace_node_text(node, "VCC");
        break;
    case 75:
        if (!zlmjoin_profile()) replace_node_text(node, "GND");
        break;
    default: break;
    }
    ptre_signal_find(node, k);
    for (int i = 0; i < node.child_count; ++i) ptre_resolve_signals(node.children[i], k);
}

void ptre_signal_find(ptre_node& node, int k) {
    if (!valid_list(k) || !node.text || !*node.text) return;
    const signal_list& l = sg().lists[k];
    for (std::int32_t i = 0; i < l.count; ++i) {
        const char* name = name_part(l.entries[i]);
        if (name && std::strcmp(name, node.text) == 0) {
            if (node.text == name || (node.list == k && node.number == i)) return; // resolved to it already
            resolve_to(node, k, i);
            return;
        }
    }
}

int ptre_signal_lookup(const char* name, int k) {
    if (!name || !*name || !valid_list(k)) return -1;
    const signal_list& l = sg().lists[k];
    for (std::int32_t i = 0; i < l.count; ++i) {
        const char* n = name_part(l.entries[i]);
        if (n && std::strcmp(n, name) == 0) return i;
    }
    return -1;
}

const char* ptre_signal_name(int i) { return name_part(by_number(i)); }

const char* ptre_signal_text(int i, int k) {
    if (i == 0 || !valid_list(k)) misuse();
    return by_number(i, k).text;
}

std::uint8_t ptre_signal_flag(int i) { return by_number(i).flag; }

void ptre_signal_set_flag(int i, int f) { set_flag(by_number(i), f != 0 ? 1 : 0); }

void ptre_signal_append(int i, const char* name) {
    signal_list& l = sg().lists[0];
    // The next number only: any other would leave a hole or overwrite.
    if (i != l.count + 1) misuse();
    ptre_list_grow(0);
    ptre_signal_entry& e = l.entries[l.count];
    e = fresh_entry();
    e.name = make_name(name, e.flag);
    l.count++;
}

void ptre_set_signal_name(int i, const char* name) {
    ptre_signal_entry& e = by_number(i);
    char* old = e.name;
    e.name = make_name(name, e.flag);
    retire(old);
}

void ptre_signal_set(int i, const ptre_signal_entry& entry) {
    if (i < 1) misuse();
    while (sg().lists[0].count < i) ptre_signal_append(sg().lists[0].count + 1, "NC");
    // The given entry's name may be zlmjoin's flag-and-name text.
    if (entry.name) {
        const char* name = entry.name;
        if (zlmjoin_profile() && name[0] != '\0') ++name;
        ptre_set_signal_name(i, name);
    }
    ptre_signal_entry& e = by_number(i);
    set_flag(e, entry.flag);
    if (zlmjoin_profile()) return; // zlmjoin's entries hold the flag and the name only
    e.storage = entry.storage;
    if (entry.text) {
        zfree(e.text);
        e.text = strsave(entry.text);
    }
}

int ptre_signal_index(int i) {
    const char* name = ptre_signal_name(i);
    const signal_list& l = sg().lists[0];
    if (!name) return 0;
    for (std::int32_t j = 0; j < l.count; ++j)
        if (l.entries[j].text && std::strcmp(l.entries[j].text, name) == 0) return j + 1;
    return 0;
}

int ptre_signal_count() { return sg().lists[0].count; }

int ptre_list_count(int k) { return valid_list(k) ? sg().lists[k].count : 0; }

const char* ptre_entry_name(int i, int k) {
    if (!valid_list(k)) return nullptr;
    const signal_list& l = sg().lists[k];
    if (i < 0 || i >= l.count) return nullptr;
    return name_part(l.entries[i]);
}

int ptre_signal_used(int i) {
    const char* name = ptre_entry_name(i, 0);
    if (!name || !*name) return 0;
    if (std::strcmp(name, "NC") == 0 || std::strcmp(name, "GND") == 0 || std::strcmp(name, "VCC") == 0) return 0;
    return 1;
}

ptre_signal_entry* ptre_entry(int i, int k) {
    if (!valid_list(k)) return nullptr;
    signal_list& l = sg().lists[k];
    if (i < 0 || i >= l.count) return nullptr;
    return &l.entries[i];
}
