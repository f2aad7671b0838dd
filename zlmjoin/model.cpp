/*
 * Keeps designs as linked lists of pooled items and gives each pin two sets of attributes, as read
 * and as changed. The setters write the new value and its change bit, the getters choose between
 * the two by view, and pin_settle or pin_discard ends the edit. Lists link items without owning
 * them: the pool owns every record, so an item must leave its list before it is released. Pairing
 * and removal also keep the mutual partner links between pins consistent.
 */
#include "zlmjoin/model.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"

item_pool& items_pool() {
    static item_pool pool;
    return pool;
}

item* alloc_item() {
    item_pool& p = items_pool();
    item* it;
    // Released records are used again first, the latest one foremost. The pool's vector holds
    // pointers to the records, so an item's address stays valid when the vector grows.
    if (!p.free.empty()) {
        it = p.free.back();
        p.free.pop_back();
    } else {
        p.all.push_back(std::make_unique<item>());
        it = p.all.back().get();
        ++p.allocated;
    }
    ++p.in_use;
    return it;
}

item* new_item(std::uint16_t kind) {
    item* it = alloc_item();
    it->kind = kind;
    return it;
}

// Resetting the record also destroys its pin record and tree and clears its links. An item still
// in a list would cut that list short, so list_remove has to come first.
void free_item(item* it) {
    if (!it) return;
    *it = item{};
    item_pool& p = items_pool();
    p.free.push_back(it);
    --p.in_use;
}

// The old links are overwritten, so the item must not be in a list at this point.
void list_insert(item_list& list, item* it) {
    it->next = nullptr;
    it->prev = list.last;
    if (list.last)
        list.last->next = it;
    else
        list.first = it;
    list.last = it;
}

void list_remove(item_list& list, item* it) {
    // A missing neighbour is taken to mean the end of this list. The item must therefore really
    // belong to it, or the list's ends would be overwritten.
    if (it->prev)
        it->prev->next = it->next;
    else
        list.first = it->next;
    if (it->next)
        it->next->prev = it->prev;
    else
        list.last = it->prev;
    it->next = it->prev = nullptr;
}

std::size_t list_count(const item_list& list) {
    std::size_t n = 0;
    for (const item* it = list.first; it; it = it->next) ++n;
    return n;
}

void move_items(item_list& target, item_list& source, std::uint16_t mask) {
    for (item* it = source.first; it;) {
        // Saved first because list_insert clears the item's next link. Source and target must be
        // different lists: in a single list the moved items would come round again without end.
        item* next = it->next;
        if (it->kind & mask) {
            list_remove(source, it);
            list_insert(target, it);
        }
        it = next;
    }
}

void remove_items(item_list& list, std::uint16_t mask) {
    for (item* it = list.first; it;) {
        item* next = it->next;
        if (it->kind & mask) {
            list_remove(list, it);
            // Pins take their own way out so that a partner is not left pointing at a released
            // item.
            if (it->kind == item_pin)
                free_pin_item(it);
            else
                free_item(it);
        }
        it = next;
    }
}

void sort_item(item_list& list, item_less less) {
    if (!list.first || list.first == list.last) return;
    std::vector<item*> v;
    for (item* it = list.first; it; it = it->next) v.push_back(it);
    // The stable sort keeps equal items in their earlier order. The same records are relinked
    // afterwards, so pointers held elsewhere to these items stay good.
    std::stable_sort(v.begin(), v.end(), [less](const item* x, const item* y) { return less(x, y); });
    list.first = list.last = nullptr;
    for (item* it : v) list_insert(list, it);
}

// The null result for other kinds is what lets the setters do nothing and the numeric getters
// return 0 when given an item that is not a pin.
pin_rec* get_pin(item* it) { return it && it->kind == item_pin ? it->pin.get() : nullptr; }
const pin_rec* get_pin(const item* it) { return it && it->kind == item_pin ? it->pin.get() : nullptr; }

item* new_pin_item() {
    item* it = new_item(item_pin);
    it->pin = std::make_unique<pin_rec>();
    return it;
}

void free_pin_item(item* it) {
    if (!it) return;
    // The partner's link is cleared only if it points back here, so a pairing with some third pin
    // is left alone. The item itself is not unlinked from its list.
    if (it->kind == item_pin && it->a && it->a->kind == item_pin && it->a->a == it) it->a->a = nullptr;
    free_item(it);
}

namespace {

// Any view other than the three named ones counts as effective. With 3 as read, 7 as new and the
// bit set, the views changed, read, new and effective give 1, 3, 7 and 7; after pin_discard they
// give 0, 3, 0 and 3.
int view_of(int read, int fresh, std::uint16_t changes, std::uint16_t bit, int view) {
    switch (view) {
    case view_changed: return (changes & bit) ? 1 : 0;
    case view_read: return read;
    case view_new: return fresh;
    default: return (changes & bit) ? fresh : read;
    }
}

std::string view_of(const std::string& read, const std::string& fresh, std::uint16_t changes, std::uint16_t bit,
                    int view) {
    switch (view) {
    case view_changed: return (changes & bit) ? "1" : "0";
    case view_read: return read;
    case view_new: return fresh;
    default: return (changes & bit) ? fresh : read;
    }
}

} // namespace

int pin_kind(const item* it, int view) {
    const pin_rec* p = get_pin(it);
    return p ? view_of(p->kind_read, p->kind_new, p->changes, ch_kind, view) : 0;
}

int pin_isnode(const item* it, int view) {
    const pin_rec* p = get_pin(it);
    if (!p) return 0;
    // Handled apart because pin_kind gives 1 for this view, and 1 has no bit in common with
    // kind_node, which is 4.
    if (view == view_changed) return (p->changes & ch_kind) ? 1 : 0;
    return (pin_kind(it, view) & kind_node) ? 1 : 0;
}

int pin_number(const item* it, int view) {
    const pin_rec* p = get_pin(it);
    return p ? view_of(p->number_read, p->number_new, p->changes, ch_number, view) : 0;
}

int pin_polarity(const item* it, int view) {
    const pin_rec* p = get_pin(it);
    return p ? view_of(p->pol_read, p->pol_new, p->changes, ch_polarity, view) : 0;
}

bool pin_low(const item* it, int view) { return (pin_polarity(it, view) & 0x20) != 0; }

int pin_storage(const item* it, int view) {
    const pin_rec* p = get_pin(it);
    return p ? view_of(p->storage_read, p->storage_new, p->changes, ch_storage, view) : 0;
}

std::string get_name_str(const item* it, int view) {
    const pin_rec* p = get_pin(it);
    // An item that is not a pin gives this visible text, not an empty name, so a caller cannot
    // detect the case by testing for empty.
    if (!p) return "ERROR:get_name_str(default)";
    return view_of(p->name_read, p->name_new, p->changes, ch_name, view);
}

std::string get_comment_str(const item* it, int view) {
    const pin_rec* p = get_pin(it);
    if (!p) return {};
    return view_of(p->comment_read, p->comment_new, p->changes, ch_comment, view);
}

void pin_set_isnode(item* it, bool node) { pin_set_kind(it, node ? kind_node : kind_pin); }

// As in the other setters, the as-read value stays untouched, and the bit is set even when the new
// value equals the old one.
void pin_set_kind(item* it, int kind) {
    if (pin_rec* p = get_pin(it)) {
        p->kind_new = static_cast<std::int16_t>(kind);
        p->changes |= ch_kind;
    }
}

void pin_set_number(item* it, int number) {
    if (pin_rec* p = get_pin(it)) {
        p->number_new = static_cast<std::int16_t>(number);
        p->changes |= ch_number;
    }
}

void pin_set_polarity(item* it, int polarity) {
    if (pin_rec* p = get_pin(it)) {
        p->pol_new = static_cast<std::int16_t>(polarity);
        p->changes |= ch_polarity;
    }
}

void pin_rename(item* it, std::string_view name) {
    if (pin_rec* p = get_pin(it)) {
        p->name_new = trim_blanks(name);
        p->changes |= ch_name;
    }
}

void pin_set_storage(item* it, int storage) {
    if (pin_rec* p = get_pin(it)) {
        p->storage_new = static_cast<std::int16_t>(storage);
        p->changes |= ch_storage;
    }
}

void pin_set_comment(item* it, std::string_view comment) {
    if (pin_rec* p = get_pin(it)) {
        p->comment_new = std::string(comment);
        p->changes |= ch_comment;
    }
}

void pin_settle(item* it) {
    pin_rec* p = get_pin(it);
    if (!p) return;
    // The bits must be tested: an attribute without one holds 0 or an empty text as its new value,
    // which would wipe out what was read.
    if (p->changes & ch_kind) p->kind_read = p->kind_new;
    if (p->changes & ch_number) p->number_read = p->number_new;
    if (p->changes & ch_polarity) p->pol_read = p->pol_new;
    if (p->changes & ch_name) p->name_read = p->name_new;
    if (p->changes & ch_storage) p->storage_read = p->storage_new;
    if (p->changes & ch_comment) p->comment_read = p->comment_new;
    pin_discard(it);
}

void pin_discard(item* it) {
    pin_rec* p = get_pin(it);
    if (!p) return;
    p->kind_new = p->number_new = p->pol_new = p->storage_new = 0;
    p->name_new.clear();
    p->comment_new.clear();
    // With the bits gone, the effective view falls back to the as-read values.
    p->changes = 0;
}

int pin_mark(const item* it) { return it && it->kind == item_pin ? it->mark : 0; }
void pin_set_mark(item* it, int mark) {
    if (it && it->kind == item_pin) it->mark = static_cast<std::int16_t>(mark);
}

// The views are tried one after another over the whole list, so an effective match late in the
// list wins over an as-read match near its start. The order of the bits in views plays no part.
item* find_pin(const item_list& list, std::string_view name, int views) {
    if (views & view_effective)
        for (item* it = list.first; it; it = it->next)
            if (it->kind == item_pin && equal_blind(get_name_str(it, view_effective), name)) return it;
    if (views & view_read)
        for (item* it = list.first; it; it = it->next)
            if (it->kind == item_pin && equal_blind(it->pin->name_read, name)) return it;
    if (views & view_new)
        for (item* it = list.first; it; it = it->next)
            if (it->kind == item_pin && (it->pin->changes & ch_name) && equal_blind(it->pin->name_new, name))
                return it;
    return nullptr;
}

void settle_pairs(item_list& pairs, item_list& pins) {
    for (item* p = pairs.first; p; p = p->next) {
        item* a = find_pin(pins, p->text1, view_read);
        item* b = find_pin(pins, p->text2, view_read | view_effective | view_new);
        // The first pairing wins: after A with B, a pending pair A with C changes nothing. The
        // test for a != b keeps a pin from becoming its own partner.
        if (a && b && a != b && !a->a && !b->a) {
            a->a = b;
            b->a = a;
        }
    }
    remove_items(pairs, 0xFFFF);
}

// Both texts are four characters wide, so columns built from them line up.
const char* kind_text(const item* it, int view) { return pin_isnode(it, view) ? "NODE" : "PIN "; }

std::string number_text(int number) { return number == 0 ? "?" : std::to_string(number); }

const char* polarity_text(int polarity) { return (polarity & 0x20) ? "/" : " "; }

const char* storage_long(int storage) {
    switch (storage) {
    case st_comb: return "COMBINATORIAL";
    case st_reg: return "REGISTERED";
    case st_latch: return "LATCHED";
    default: return "";
    }
}

const char* storage_short(int storage) {
    switch (storage) {
    case st_comb: return "COMB";
    case st_reg: return "REG";
    case st_latch: return "LAT";
    default: return "";
    }
}

// Unlike the storage texts, which are empty for an unknown code, this gives a null pointer, so
// test it before making a string of it.
const char* suffix_text(int suffix) {
    switch (suffix) {
    case 48: return ".SETF";
    case 49: return ".CMBF";
    case 50: return ".CLKF";
    case 51: return ".RSTF";
    case 53: return ".TRST";
    case 606: return ".J";
    case 607: return ".K";
    case 608: return ".R";
    case 609: return ".S";
    case 610: return ".T1";
    case 611: return ".D";
    case 612: return ".T";
    case 6105: return ".T2";
    default: return nullptr;
    }
}

std::string trim_blanks(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

std::string lower_text(std::string_view s) {
    std::string r(s);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}
