// Declaration readers: the six header items, the CHIP statement, the
// three pin lists, the GROUP sections, the token-703 sections and the
// token-801 section, each built from the token table into records of the
// design root, each with its release.
#include <cstring>

#include "common/zalloc.h"
#include "ptree/internal.h"

namespace ptre_impl {

namespace {

// These values are levels, compared with ptre_level and not with ptre_token. Each marks the record
// that closes a section of its kind.
constexpr int end_pins = -3;
constexpr int end_group = -200;
constexpr int end_703 = -102;
constexpr int end_801 = -103;

// Null before the root is built and again after ptre_end15 has freed the record, so callers test
// it every time; the readers answer 1.
ptre_decl* decl() { return rd().root ? rd().root->decl : nullptr; }
ptre_stmt* stmt() { return rd().root ? rd().root->stmt : nullptr; }

// Null and empty text both become a null pointer, so a stored text is never an empty string.
char* copy_text(const char* text) { return text && *text ? strsave(text) : nullptr; }

// The pin count of the device record: a decimal number, 0 without one.
bool parse_pin_count(const char* text, std::int16_t& value) {
    value = 0;
    if (!text) return true;
    std::size_t i = 0;
    while (text[i] == ' ' || text[i] == '\t') ++i;
    bool negative = false;
    // The sign is consumed here and applied after the digits. Whatever follows the last digit is
    // ignored.
    if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
    long v = 0;
    for (; text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Stops before v can overflow. It lets 32768 through because "-32768" is in range; a plain
        // "32768" is then refused by the range check after the sign is applied.
        if (v > INT16_MAX + 1L) return false;
    }
    if (negative) v = -v;
    if (v < INT16_MIN || v > INT16_MAX) return false;
    value = static_cast<std::int16_t>(v);
    return true;
}

// Builds up to the number of records at the level of record i, one node
// per record with its subtree, stopping at a record at end_level. Leaves
// next at the first record not taken.
int build_members(int i, int end_level, ptre_node*& nodes, std::int32_t& count, int& next) {
    const int size = ptre_table_size();
    nodes = nullptr;
    count = 0;
    next = i;
    if (i >= size || ptre_level(i) == end_level) return 0;
    const int v = ptre_level(i);
    // The sibling count sizes the array and also caps the loop below, so nodes[count] stays inside
    // it.
    const int n = siblings_from(i, v);
    if (n <= 0) return 0;
    nodes = ptre_alloc_nodes(n);
    if (!nodes) return 3;
    int j = i;
    while (count < n && j < size) {
        const int level = ptre_level(j);
        // A record above the starting level ends the list even without an end record; callers that
        // need the end record look for it with find_end.
        if (level == end_level || level < v) break;
        // State marks 300 and 301 get no node, so count can finish below n.
        if (level == v && !is_mark(ptre_token(j))) {
            int last = j;
            const int rc = build_node_at(nodes[count], j, last);
            // Counted before rc is tested, so a node that was only partly built lies within count
            // and is freed by the caller's cleanup.
            ++count;
            if (rc) {
                next = j;
                return rc;
            }
            j = last + 1;
        } else {
            ++j;
        }
    }
    next = j;
    return 0;
}

// The index of the next record at end_level from i on, or -1.
int find_end(int i, int end_level) {
    // A negative i skips the loop and gives -1, the same answer as no end record.
    for (int j = i; j >= 0 && j < ptre_table_size(); ++j)
        if (ptre_level(j) == end_level) return j;
    return -1;
}

// One pin list from record i: its nodes in an array of exactly their
// number; end is set to the list's -3 -3 record.
int read_pin_list(int i, ptre_node*& list, std::int32_t& count, int& end) {
    list = nullptr;
    count = 0;
    if (i < 0 || i >= ptre_table_size()) return 29;
    // An end record right at the start means an empty list. If one list ends at record 20 and
    // record 21 is an end record too, the next list is empty and end becomes 21.
    if (ptre_level(i) == end_pins) {
        end = i;
        return 0;
    }
    ptre_node* built = nullptr;
    std::int32_t n = 0;
    int next = i;
    int rc = build_members(i, end_pins, built, n, next);
    if (rc == 0) {
        end = find_end(next, end_pins);
        if (end < 0) rc = 29;
    }
    if (rc == 0 && n > 0) {
        // The built array may have spare slots, so the nodes are copied into one of the right size
        // and the built array is freed below, on success and failure alike.
        list = ptre_alloc_nodes(n);
        if (!list) rc = 3;
        for (std::int32_t k = 0; rc == 0 && k < n; ++k) {
            rc = ptre_copy_node(list[k], built[k]);
            if (rc == 0) count = k + 1;
        }
        if (rc) {
            // Frees by n, not by count, so the node whose copy failed halfway is included.
            free_nodes(list, n);
            list = nullptr;
            count = 0;
        } else {
            count = n;
        }
    }
    free_nodes(built, n);
    return rc;
}

// Pointers and counts are cleared together, so the lists can be filled again or released a second
// time.
void free_pin_lists(ptre_decl& d) {
    free_nodes(d.pins1, d.pins1_count);
    free_nodes(d.pins2, d.pins2_count);
    free_nodes(d.pins3, d.pins3_count);
    d.pins1 = d.pins2 = d.pins3 = nullptr;
    d.pins1_count = d.pins2_count = d.pins3_count = 0;
}

// group_count is left alone: ptre_group19 does not count the groups itself but takes the number
// from there, so it must survive for a later reading.
void free_groups(ptre_decl& d) {
    if (d.groups) {
        for (std::int32_t g = 0; g < d.group_count; ++g) {
            ptre_free_value(d.groups[g].name);
            free_nodes(d.groups[g].members, d.groups[g].member_count);
        }
        zfree(d.groups);
    }
    d.groups = nullptr;
}

// Takes the owner's pointer by reference and clears it, since a non-null section_801 makes
// ptre_group45 return early as already read.
void free_holder(ptre_holder*& h) {
    if (!h) return;
    ptre_free_node(h->node);
    zfree(h);
    h = nullptr;
}

} // namespace

// A static inside the function is built at first use and gives every module of the library the
// same cursors.
decl_state& dc() {
    static decl_state s;
    return s;
}

// The fixed six matches the array that ptre_group0 allocates, even when the table held fewer
// records.
void free_items_record(ptre_hdr_item_rec*& items) {
    if (!items) return;
    for (int i = 0; i < 6; ++i) zfree(items[i].text);
    zfree(items);
    items = nullptr;
}

// Frees the contents only; the pair itself may be an element of an array, as in entries_703. The
// reset leaves no stale pointer behind.
void free_text_pair(ptre_text_pair& pair) {
    zfree(pair.first);
    zfree(pair.second);
    free_nodes(pair.members, pair.member_count);
    pair = ptre_text_pair{};
}

// Contents go before the record that points to them. With the caller's pointer cleared, decl()
// returns null afterwards.
void free_decl_record(ptre_decl*& d) {
    if (!d) return;
    zfree(d->chip_name);
    zfree(d->chip);
    free_pin_lists(*d);
    free_groups(*d);
    free_holder(d->section_801);
    free_holder(d->section_802);
    zfree(d);
    d = nullptr;
}

// Like free_groups, this keeps the count, because ptre_group24 sizes its array from count_703.
void free_703_entries(ptre_stmt& s) {
    if (s.entries_703) {
        for (std::int32_t e = 0; e < s.count_703; ++e) free_text_pair(s.entries_703[e]);
        zfree(s.entries_703);
    }
    s.entries_703 = nullptr;
}

} // namespace ptre_impl

using namespace ptre_impl;

int ptre_group0() {
    reader_state& r = rd();
    if (int rc = ptre_ready(ptre_kind_header)) return rc;
    // The items are built once; later calls succeed without touching the table until ptre_end0 has
    // freed them.
    if (r.root->items) return 0;
    if (int rc = ptre_read_group(ptre_kind_header)) {
        ptre_end0();
        return rc;
    }
    ptre_hdr_item_rec* items = znew<ptre_hdr_item_rec>(6);
    if (!items) return 3;
    // The first six records become the items in table order, whatever their tokens are. A shorter
    // table fills only the leading items.
    for (int i = 0; i < 6 && i < ptre_table_size(); ++i) {
        items[i].token = ptre_token(i);
        const char* text = ptre_text(i);
        while (text && (*text == ' ' || *text == '\t')) ++text;
        items[i].text = copy_text(text);
    }
    r.root->items = items;
    return 0;
}

void ptre_end0() {
    reader_state& r = rd();
    if (r.root) free_items_record(r.root->items);
    r.loaded0 = false;
    release_if_empty();
}

// Reads the declaration section in one go, with the CHIP statement and the pin lists taken from
// the same table through the current index. Any failure in these readers releases the whole
// declaration record, so no half-read one remains.
int ptre_group15() {
    reader_state& r = rd();
    if (int rc = ptre_ready(ptre_kind_decl)) return rc;
    if (int rc = ptre_read_group(ptre_kind_decl)) {
        ptre_end15();
        return rc;
    }
    if (!decl()) return 1;
    ptre_set_current(1); // past the head, 1 60
    if (int rc = ptre_read_chip()) {
        ptre_end15();
        return rc;
    }
    r.loaded17 = true;
    // ptre_read_chip stops on the device record. Starting at 1 it uses records 1 and 2 and leaves
    // the index at 2, so the pins begin at 3.
    ptre_set_current(ptre_current() + 1);
    if (int rc = ptre_read_pins()) {
        ptre_end15();
        return rc;
    }
    r.loaded18 = r.loaded15 = true;
    return 0;
}

// Clears the flags of the parts along with the record, since a flag left set would make a reader
// skip loading its records.
void ptre_end15() {
    reader_state& r = rd();
    if (r.root) free_decl_record(r.root->decl);
    r.loaded15 = r.loaded17 = r.loaded18 = r.loaded19 = r.loaded45 = r.loaded802 = false;
    release_if_empty();
}

// Takes two records from the current index: the first holds the chip name, the second the device
// as its token and the pin count as its text. It works on the table in place if loaded17 is
// already set, and otherwise loads the CHIP section first.
int ptre_read_chip() {
    reader_state& r = rd();
    if (int rc = ptre_ready(ptre_kind_chip)) return rc;
    if (!r.loaded17)
        if (int rc = ptre_read_group(ptre_kind_chip)) {
            ptre_end17();
            return rc;
        }
    ptre_decl* d = decl();
    if (!d) return 1;
    const int i = ptre_current();
    if (i < 0 || i + 1 >= ptre_table_size()) {
        ptre_end17();
        return 29;
    }
    std::int16_t pin_count = 0;
    // Parsed before the record is changed, so a bad count does not replace the token or the chip
    // name.
    if (!parse_pin_count(ptre_text(i + 1), pin_count)) {
        ptre_end17();
        return 29;
    }
    d->token = 60;
    zfree(d->chip_name);
    d->chip_name = nullptr;
    if (const char* text = ptre_text(i)) {
        std::string name;
        for (const char* p = text; *p; ++p)
            if (*p != ' ') name += *p;
        d->chip_name = name.empty() ? nullptr : strsave(name);
    }
    zfree(d->chip);
    d->chip = znew<ptre_chip_rec>();
    if (!d->chip) return 3;
    d->chip->device = ptre_token(i + 1);
    d->chip->pin_count = pin_count;
    ptre_set_current(i + 1);
    r.loaded17 = true;
    return 0;
}

// Releases the chip record only. The chip name stays until the next CHIP statement replaces it or
// the declaration record is freed.
void ptre_end17() {
    reader_state& r = rd();
    if (ptre_decl* d = decl()) {
        zfree(d->chip);
        d->chip = nullptr;
    }
    r.loaded17 = false;
    release_if_empty();
}

int ptre_read_pins() {
    reader_state& r = rd();
    if (int rc = ptre_ready(ptre_kind_pins)) return rc;
    if (!r.loaded18)
        if (int rc = ptre_read_group(ptre_kind_pins)) {
            ptre_end18();
            return rc;
        }
    ptre_decl* d = decl();
    if (!d) return 1;
    // Lists from an earlier reading go first, because read_pin_list overwrites the pointers
    // without freeing them.
    free_pin_lists(*d);
    int end = ptre_current();
    int rc = read_pin_list(ptre_current(), d->pins1, d->pins1_count, end);
    // One part means only the first list is present. With two or more, the second and third lists
    // follow, each starting just after the end record of the one before.
    if (rc == 0 && r.index.pin_list_parts >= 2) {
        rc = read_pin_list(end + 1, d->pins2, d->pins2_count, end);
        if (rc == 0) rc = read_pin_list(end + 1, d->pins3, d->pins3_count, end);
    }
    if (rc) {
        ptre_end18();
        return rc;
    }
    // Left on the last end record itself, not past it, unlike ptre_group19 and ptre_group24.
    ptre_set_current(end);
    r.loaded18 = true;
    // Signal numbers run: device pins, nodes, added pins, added nodes.
    ptre_signals_from_pins(d->pins1, d->pins1_count);
    ptre_signals_from_pins(d->pins2, d->pins2_count);
    ptre_signals_from_pins(d->pins3, d->pins3_count);
    return 0;
}

void ptre_end18() {
    reader_state& r = rd();
    if (ptre_decl* d = decl()) {
        // The pin lists alone are freed while a chip or groups still use the declaration record.
        // With neither left, the whole record goes, and ptre_end15 clears the flags.
        if (d->chip || d->groups) {
            free_pin_lists(*d);
        } else {
            r.loaded18 = false;
            ptre_end15();
            return;
        }
    }
    r.loaded18 = false;
    release_if_empty();
}

// Builds one entry per GROUP section: the head gives the token, the next record with its subtree
// the name, and the records up to the end level the members.
int ptre_group19() {
    reader_state& r = rd();
    if (int rc = ptre_ready(ptre_kind_groups)) return rc;
    ptre_decl* d = decl();
    if (!d) return 1;
    if (d->groups) return 0;
    if (!r.loaded19)
        if (int rc = ptre_read_group(ptre_kind_groups)) {
            ptre_end19();
            return rc;
        }
    const std::int32_t n = d->group_count;
    if (n <= 0) return 1;
    d->groups = znew<ptre_group_entry>(static_cast<std::size_t>(n));
    if (!d->groups) return 3;
    // Every name is made a fresh node before any parsing, so free_groups can run over all n
    // entries even if the first one fails.
    for (std::int32_t g = 0; g < n; ++g) d->groups[g].name = ptre_fresh_node();
    int rc = 0;
    int i = ptre_current();
    for (std::int32_t g = 0; g < n && rc == 0; ++g) {
        ptre_group_entry& e = d->groups[g];
        if (i < 0 || i + 1 >= ptre_table_size()) {
            rc = 29; // more GROUP heads than the section holds
            break;
        }
        e.token = ptre_token(i);
        int j = i + 1;
        // An end record right after the head leaves the group without name or members, and
        // find_end below then returns that same record.
        if (ptre_level(j) != end_group) {
            int last = j;
            rc = build_node_at(e.name, j, last);
            if (rc == 0) rc = build_members(last + 1, end_group, e.members, e.member_count, j);
        }
        if (rc == 0) {
            j = find_end(j, end_group);
            if (j < 0) rc = 29;
        }
        // Moves to the head of the next group. After a failed search j is -1, but rc is then set
        // and the loop ends before i is used.
        i = j + 1;
    }
    if (rc) {
        ptre_end19();
        return rc;
    }
    ptre_set_current(i);
    r.loaded19 = true;
    // Handing out starts again from the first group after each reading.
    dc().cursor19 = 0;
    return 0;
}

void ptre_end19() {
    reader_state& r = rd();
    if (ptre_decl* d = decl()) free_groups(*d);
    r.loaded19 = false;
    release_if_empty();
}

// Follows the pattern of ptre_group19, but each entry begins with two plain texts. With a head at
// 10, texts at 11 and 12 and the end record at 20, the members come from 13 to 19 and the next
// head is expected at 21.
int ptre_group24() {
    reader_state& r = rd();
    if (int rc = ptre_ready(ptre_kind_703)) return rc;
    ptre_stmt* s = stmt();
    if (!s) return 1;
    if (s->entries_703) return 0;
    if (!r.loaded24)
        if (int rc = ptre_read_group(ptre_kind_703)) {
            ptre_end24();
            return rc;
        }
    const std::int32_t n = s->count_703;
    if (n <= 0) return 1;
    s->entries_703 = znew<ptre_text_pair>(static_cast<std::size_t>(n));
    if (!s->entries_703) return 3;
    int rc = 0;
    int i = ptre_current();
    for (std::int32_t e = 0; e < n && rc == 0; ++e) {
        ptre_text_pair& p = s->entries_703[e];
        if (i < 0 || i >= ptre_table_size()) {
            rc = 29; // more heads than the sections hold
            break;
        }
        int j = i + 1;
        // The two text records; a section that ends before them has none.
        if (j < ptre_table_size() && ptre_level(j) != end_703) p.first = copy_text(ptre_text(j++));
        if (j < ptre_table_size() && ptre_level(j) != end_703) p.second = copy_text(ptre_text(j++));
        rc = build_members(j, end_703, p.members, p.member_count, j);
        if (rc == 0) {
            j = find_end(j, end_703);
            if (j < 0) rc = 29;
        }
        // Signals are entered one section at a time, so their order follows the order of the
        // sections.
        if (rc == 0) ptre_signals_from_pins(p.members, p.member_count);
        i = j + 1;
    }
    if (rc) {
        ptre_end24();
        return rc;
    }
    ptre_set_current(i);
    r.loaded24 = true;
    dc().cursor24 = 0;
    return 0;
}

void ptre_end24() {
    reader_state& r = rd();
    if (ptre_stmt* s = stmt()) free_703_entries(*s);
    r.loaded24 = false;
    release_if_empty();
}

int ptre_group45() {
    reader_state& r = rd();
    if (int rc = ptre_ready(ptre_kind_801)) return rc;
    ptre_decl* d = decl();
    if (!d) return 1;
    if (d->section_801) return 0;
    if (!r.loaded45)
        if (int rc = ptre_read_group(ptre_kind_801)) {
            ptre_end45();
            return rc;
        }
    const int i = ptre_current();
    // A different record here means there is no such section; that counts as success and leaves
    // section_801 null and loaded45 unchanged.
    if (i < 0 || i >= ptre_table_size() || ptre_token(i) != 801) return 0;
    ptre_holder* h = znew<ptre_holder>();
    if (!h) return 3;
    h->node = ptre_alloc_nodes(1);
    if (!h->node) {
        zfree(h);
        return 3;
    }
    h->node->token = 801;
    h->node->text = ptre_alloc_text(80);
    // Marks the text as the node's own, so that it is freed together with the node.
    h->node->own_text = h->node->text != nullptr;
    if (!h->node->text) {
        ptre_free_node(h->node);
        zfree(h);
        ptre_end45();
        return 3;
    }
    // Text beyond 79 characters is cut off.
    if (const char* text = ptre_text(i + 1)) std::strncpy(h->node->text, text, 79);
    d->section_801 = h;
    const int end = find_end(i + 1, end_801);
    // A missing end record is accepted here, unlike in the pin, group and 703 readers: the rest of
    // the table counts as part of the section.
    ptre_set_current(end < 0 ? ptre_table_size() : end + 1);
    r.loaded45 = true;
    dc().handed45 = false;
    return 0;
}

void ptre_end45() {
    reader_state& r = rd();
    if (ptre_decl* d = decl()) free_holder(d->section_801);
    r.loaded45 = false;
    release_if_empty();
}

// Answers 1 or 0 from the read flags, and -1 for a number it does not know. Note the mix of keys:
// 17 and 18 are section kinds, while 60, 512, 801 and 802 are record tokens.
int ptre_decl_present(int token) {
    const reader_state& r = rd();
    switch (token) {
    case 17: return r.loaded17;
    case 18: return r.loaded18;
    case 60: return r.loaded15;
    case 512: return r.loaded19;
    case 801: return r.loaded45;
    case 802: return r.loaded802;
    default: return -1;
    }
}
