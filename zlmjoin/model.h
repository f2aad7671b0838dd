// The design model of the merger: both designs (the output merged so far
// and the input just parsed) are doubly linked lists of one uniform item
// record; every pin or node has a pin record that keeps each attribute as
// read and as changed, with change bits, so that an edit can be shown,
// undone or made permanent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Item kinds.
enum : std::uint16_t {
    item_bind = 1,
    item_conflict = 2,
    item_equ = 4,
    item_lit = 8,
    item_pin = 32,
    item_pinref = 64,
    item_run = 128,
    item_file = 1024,
    item_numtext = 2048,
    item_header = 4096,
    item_deferred = 8192,
    item_pair = 0x4000,
};

// Pin kinds, polarities and storage kinds as the pin record holds them.
inline constexpr std::int16_t kind_pin = 2;
inline constexpr std::int16_t kind_node = 4;
inline constexpr std::int16_t pol_high = 16;
inline constexpr std::int16_t pol_low = 32;
inline constexpr std::int16_t st_none = 1, st_comb = 2, st_reg = 3, st_latch = 4;

// Change bits, which also name the attribute of a getter.
enum : std::uint16_t {
    ch_kind = 4,
    ch_number = 8,
    ch_polarity = 0x20,
    ch_name = 0x80,
    ch_storage = 0x100,
    ch_comment = 0x200,
};

// Views of an attribute.
enum : int { view_changed = 1, view_read = 2, view_new = 4, view_effective = 8 };

// Header codes of header values.
enum : std::int16_t { hdr_title = 85, hdr_pattern = 86, hdr_revision = 87, hdr_author = 88,
                      hdr_company = 89, hdr_date = 90, hdr_chip = 60 };

struct pin_rec {
    std::int16_t kind_read = kind_pin, kind_new = 0;
    std::int16_t number_read = 0, number_new = 0;
    std::int16_t pol_read = pol_high, pol_new = 0;
    std::string name_read, name_new;
    std::int16_t storage_read = st_none, storage_new = 0;
    std::string comment_read, comment_new;
    std::uint16_t changes = 0;
    std::int16_t refs = 0;
};

// A copy of a parse-tree node, owned by value.
struct tree_node {
    std::int16_t token = 0;
    std::string text;
    std::vector<tree_node> children;
};

// The uniform item. The links come first; which payload fields mean what
// depends on the kind:
//   bind, conflict: a = output pin, b = input pin, state
//   equation mark:  a = the equation's pin reference, code = mark (12, 13)
//   literal:        text1
//   pin:            pin, a = PAIR partner, mark
//   pin reference:  a = pin, flags, suffix
//   operator run:   code
//   file entry:     text1 = full path, text2 = name, attr
//   numbered text:  number, text1
//   header value:   code, text1, text2
//   pending pair:   text1, text2
//   deferred equ.:  tree
struct item {
    item* next = nullptr;
    item* prev = nullptr;
    std::uint16_t kind = 0;
    item* a = nullptr;
    item* b = nullptr;
    std::int16_t state = 0;   // bind and conflict state
    std::int16_t code = 0;    // mark code, operator code, header code
    std::int16_t number = 0;  // numbered text
    std::int16_t mark = 0;    // pin mark
    std::int16_t flags = 0;   // reference flags
    std::int16_t suffix = 0;  // reference suffix code
    std::uint8_t attr = 0;
    std::unique_ptr<pin_rec> pin;
    std::string text1, text2;
    std::unique_ptr<tree_node> tree;
};

// A list: first and last element, and the kind its head stands for.
struct item_list {
    std::uint16_t kind = 0;
    item* first = nullptr;
    item* last = nullptr;
};

// The free list of items; it owns every item.
struct item_pool {
    std::vector<std::unique_ptr<item>> all;
    std::vector<item*> free;
    long allocated = 0;
    long in_use = 0;
};
item_pool& items_pool();

item* alloc_item();
item* new_item(std::uint16_t kind);
void free_item(item* it); // zeroes it and puts it back on the free list

void list_insert(item_list& list, item* it); // append
void list_remove(item_list& list, item* it);
std::size_t list_count(const item_list& list);
// Moves the items whose kind has a bit in mask to the end of target,
// keeping their order.
void move_items(item_list& target, item_list& source, std::uint16_t mask);
// Removes and releases the items whose kind has a bit in mask (pins with
// their records).
void remove_items(item_list& list, std::uint16_t mask);
// Sorts a list in place by a comparison (less-than); lists of 0 or 1
// element are left alone.
using item_less = bool (*)(const item*, const item*);
void sort_item(item_list& list, item_less less);

// Pins.
pin_rec* get_pin(item* it); // the pin record, none for other kinds
const pin_rec* get_pin(const item* it);
item* new_pin_item();
void free_pin_item(item* it); // drops its PAIR link, texts, record and item
int pin_isnode(const item* it, int view);   // 1 NODE, 0 PIN (view 1: the change bit)
int pin_kind(const item* it, int view);     // the kind word
int pin_number(const item* it, int view);
int pin_polarity(const item* it, int view);
int pin_storage(const item* it, int view);
std::string get_name_str(const item* it, int view);
std::string get_comment_str(const item* it, int view);
void pin_set_isnode(item* it, bool node);
void pin_set_kind(item* it, int kind);
void pin_set_number(item* it, int number);
void pin_set_polarity(item* it, int polarity);
void pin_rename(item* it, std::string_view name); // trimmed of blanks and tabs
void pin_set_storage(item* it, int storage);
void pin_set_comment(item* it, std::string_view comment);
void pin_settle(item* it);
void pin_discard(item* it);
int pin_mark(const item* it);
void pin_set_mark(item* it, int mark);
bool pin_low(const item* it, int view); // bit 0x20 of the polarity
item* find_pin(const item_list& list, std::string_view name, int views);
// Settles the pending pairs against the pins: the first name by its as-read
// name, the second by its as-read, effective or pending new name; both
// found and neither paired, they become each other's partner. Every pending
// pair is dropped, found or not.
void settle_pairs(item_list& pairs, item_list& pins);

// Text forms.
const char* kind_text(const item* it, int view);           // "PIN " or "NODE"
std::string number_text(int number);                       // "%d", "?" for 0
const char* polarity_text(int polarity);                   // "/" or " "
const char* storage_long(int storage);
const char* storage_short(int storage);
const char* suffix_text(int suffix);                       // none for an unknown code
std::string trim_blanks(std::string_view s);               // blanks and tabs both ends
std::string lower_text(std::string_view s);
