/*
 * Loads one device record from TVQPDF.PDF into linked lists and then answers small queries about
 * it. A load finds the name in the index, reads the header section, then the records section,
 * whose options, flags, terms, blocks, groups and statements refer back to what was read before
 * them. The scanner, the flag words, the current device and its cursors share one static state, so
 * one device is current at a time. Read errors unwind to tvqpdf_load, which frees the partial
 * device and returns a status. Queries need a successful load first and answer 0 without one.
 */
#include "condense/tvqdb.h"

#include <cstdio>
#include <limits>
#include <vector>

#include "common/log.h"
#include "common/msg.h"
#include "common/unwind.h"
#include "common/zalloc.h"
#include "devdb/pdf_scan.h"

namespace {

constexpr int most_count = std::numeric_limits<std::int16_t>::max();
// Upper limit for the header's flag word count; pins and cells refer to these words by position.
constexpr int most_flag_words = 20;
constexpr std::size_t most_name = 15;      // index names, and the upper-cased part of a wanted name
constexpr std::size_t most_term_name = 49;

// The cursors point into the device's lists and own nothing. Resetting this state drops the device
// pointer without freeing the device; the caller holds it through tvq_result and hands it to
// tvq_free.
struct tvqdb_state {
    // The current device and the walkers over it.
    tvq_device* device = nullptr;
    tvq_cell* cell = nullptr; // the current cell
    char selected = 0;        // the list chosen by tvq_select
    const tvq_entry* entry = nullptr; // the next entry of the selected list

    // For one load.
    pdf_scan scan;
    // Filled by read_header and looked up by flag_word during the records section; finish drops
    // them with the rest of the load state.
    std::vector<std::uint16_t> flag_words;
    bool noted = false; // a read error that lets the reading go on to the end
};

tvqdb_state& st() {
    static tvqdb_state s;
    return s;
}

pdf_scan& scan() { return st().scan; }
std::int16_t read_int() { return pdf_scan_int(scan()); }
std::int16_t read_count(int most = most_count) { return pdf_scan_count(scan(), most); }
void end_line() { pdf_scan_end_line(scan()); }

// Appends records to a list in file order.
template <class T> struct appender {
    // Address of the pointer to fill next: the list head while the list is empty, otherwise the
    // last record's next. That makes the first record no special case. The list must not be freed
    // while an appender on it is in use.
    T** tail;
    explicit appender(T*& head) : tail(&head) {
        while (*tail) tail = &(*tail)->next;
    }
    void add(T* record) {
        *tail = record;
        tail = &record->next;
    }
};

// ---- releasing ----

void free_extra(tvq_extra*& e) {
    zfree(e);
    e = nullptr;
}

// Moves the head on before freeing each record, so the caller's list ends up null and can be
// filled again at once.
void free_entries(tvq_entry*& list) {
    while (tvq_entry* e = list) {
        list = e->next;
        zfree(e);
    }
}

void free_pins(tvq_pin*& list) {
    while (tvq_pin* p = list) {
        list = p->next;
        free_extra(p->extra_a);
        free_extra(p->extra_b);
        free_extra(p->extra_c);
        zfree(p);
    }
}

void free_cells(tvq_cell*& list) {
    while (tvq_cell* c = list) {
        list = c->next;
        // These ten extras are separate allocations owned by the cell; an extra added to the type
        // has to be added here too.
        for (tvq_extra** e : {&c->extra_14b, &c->extra_14a, &c->extra_13, &c->extra_15, &c->extra_14c,
                              &c->extra_6, &c->extra_10, &c->extra_11, &c->extra_7, &c->extra_12})
            free_extra(*e);
        zfree(c);
    }
}

void free_terms(tvq_term*& list) {
    while (tvq_term* t = list) {
        list = t->next;
        zfree(t->name);
        for (tvq_entry*& l : t->lists) free_entries(l);
        zfree(t);
    }
}

void free_items(tvq_item*& list) {
    while (tvq_item* i = list) {
        list = i->next;
        zfree(i->values);
        zfree(i);
    }
}

void free_blocks(tvq_block*& list) {
    while (tvq_block* b = list) {
        list = b->next;
        free_entries(b->values);
        free_items(b->items);
        zfree(b);
    }
}

void free_groups(tvq_group*& list) {
    while (tvq_group* g = list) {
        list = g->next;
        zfree(g);
    }
}

void free_device(tvq_device* d) {
    // Null is accepted because a load can fail before the device has been allocated.
    if (!d) return;
    free_pins(d->pins);
    free_entries(d->list_l);
    free_terms(d->terms);
    free_entries(d->list_n);
    free_entries(d->list_o);
    free_entries(d->list_third);
    free_entries(d->list_p);
    free_entries(d->list_r);
    free_blocks(d->blocks);
    free_cells(d->cells);
    free_groups(d->groups);
    zfree(d);
}

// ---- lists ----

// The new records below read their numbers before they take memory: a
// read error unwinds out of them, and a record not yet on its list would
// be lost.
tvq_entry* new_entry(int numbers) {
    // Places beyond the requested numbers stay 0: with numbers 1 and an input of 7 the entry holds
    // 7, 0, 0.
    std::int16_t values[3] = {};
    for (int i = 0; i < numbers && i < 3; ++i) values[i] = read_int();
    tvq_entry* e = znew<tvq_entry>();
    for (int i = 0; i < 3; ++i) e->values[i] = values[i];
    return e;
}

// A count and that many entries of `numbers` numbers each, replacing the
// list. In the header the count has a line of its own and each entry
// does too (`entry_lines`), or all entries share one line (a value list).
void read_entries(tvq_entry*& list, int numbers, bool in_header, bool entry_lines) {
    // The old list goes first, which is how an option in the records section replaces a list that
    // the header gave.
    free_entries(list);
    const int count = read_count();
    if (in_header) end_line();
    appender<tvq_entry> out(list);
    for (int i = 0; i < count; ++i) {
        out.add(new_entry(numbers));
        if (in_header && entry_lines) end_line();
    }
    // An empty value list has no line of its own to end. In the header, three entries take two
    // lines when they share one (the count, then the values) and four lines when each has its own.
    if (in_header && !entry_lines && count > 0) end_line();
}

tvq_pin* new_pin() {
    const std::int16_t number = read_int();
    const std::int16_t value = read_int();
    tvq_pin* p = znew<tvq_pin>();
    p->number = number;
    p->value = value;
    return p;
}

tvq_cell* new_cell() {
    const std::int16_t number = read_int();
    const std::int16_t line_value = read_int();
    tvq_cell* c = znew<tvq_cell>();
    c->number = number;
    c->line_value = line_value;
    return c;
}

// Appends without clearing, so a caller that means to replace a list must free it first. Records
// made before a read error are already linked, and free_device can reach them.
template <class T> void read_numbered(T*& list, T* (*make)(), bool in_header) {
    const int count = read_count();
    if (in_header) end_line();
    appender<T> out(list);
    for (int i = 0; i < count; ++i) {
        out.add(make());
        if (in_header) end_line();
    }
}

// ---- header section ----

void read_header(const pdf_index_entry& entry, tvq_device* d) {
    tvqdb_state& s = st();
    pdf_scan_to_line(scan(), entry.entries + 2); // the header comes after the index
    pdf_scan_to_line(scan(), entry.header_line);

    // From here on the order of reads is the order of the file; moving one of these calls would
    // make the others read the wrong numbers.
    for (std::int16_t& v : d->header_values) v = read_int();
    end_line();
    read_numbered(d->pins, new_pin, true);
    read_numbered(d->cells, new_cell, true);
    read_entries(d->list_n, 1, true, false);
    read_entries(d->list_o, 1, true, false);
    read_entries(d->list_third, 1, true, false);
    read_entries(d->list_p, 1, true, false);
    read_entries(d->list_r, 2, true, true);
    read_entries(d->list_l, 3, true, true);

    const int words = read_count(most_flag_words);
    end_line();
    // Unlike a shared value list, the word line is ended even when the count is 0. The cast keeps
    // the bit pattern of a negative number, so -32768 becomes 0x8000 and bit 15 can be tested.
    for (int i = 0; i < words; ++i) s.flag_words.push_back(static_cast<std::uint16_t>(read_int()));
    end_line();
}

// ---- records section ----

void read_option(tvq_device* d) {
    // Each option overrides something the header set: a whole list, or for 5 a single header
    // value. Numbers here run on without line ends, hence the false arguments.
    switch (read_int()) {
    case 1:
        // Needed because read_numbered appends; the read_entries cases clear their list
        // themselves.
        free_pins(d->pins);
        read_numbered(d->pins, new_pin, false);
        break;
    case 2:
        free_cells(d->cells);
        read_numbered(d->cells, new_cell, false);
        break;
    case 3: read_entries(d->list_l, 3, false, false); break;
    case 4: read_entries(d->list_p, 1, false, false); break;
    case 5: d->header_values[2] = read_int(); break;
    case 6: read_entries(d->list_r, 2, false, false); break;
    default: pdf_scan_fail();
    }
}

std::uint16_t flag_word() {
    const std::vector<std::uint16_t>& words = st().flag_words;
    const std::int16_t index = read_int();
    // The file counts flag words from 1, so index 1 is words[0]; 0 or an index past the last word
    // fails the load.
    if (index < 1 || index > static_cast<int>(words.size())) pdf_scan_fail();
    return words[static_cast<std::size_t>(index - 1)];
}

bool bit(std::uint16_t word, int n) { return ((word >> n) & 1) != 0; }

// The kind of a pin or cell from bits 0 to 2; -1 for the value 0.
int kind_of(std::uint16_t word) {
    // Indexed by the low three bits: the word 0x0B has 3 there and gives kind 4.
    static constexpr int kinds[8] = {-1, 0, 1, 4, 7, 5, 6, 3};
    return kinds[word & 7];
}

// With numbers 0 nothing is read and the record's presence is the information; a later statement
// can still set its value_1.
tvq_extra* new_extra(int numbers) {
    const std::int16_t value_1 = numbers > 0 ? read_int() : 0;
    const std::int16_t value_2 = numbers > 1 ? read_int() : 0;
    tvq_extra* e = znew<tvq_extra>();
    e->value_1 = value_1;
    e->value_2 = value_2;
    return e;
}

// A selector, and unless it is -1 one more number.
tvq_extra* new_selected_extra() {
    const std::int16_t selector = read_int();
    const std::int16_t value_1 = selector != -1 ? read_int() : 0;
    tvq_extra* e = znew<tvq_extra>();
    e->selector = selector;
    e->value_1 = value_1;
    return e;
}

void read_pin_flags(tvq_pin* p) {
    const std::uint16_t w = flag_word();
    const int kind = kind_of(w);
    if (kind < 0) {
        std::fputs("illegal hex value \n", stdout);
        std::fflush(stdout);
        // The reading goes on so that later bad words are met too; read_records fails the load at
        // its end because of this mark.
        st().noted = true;
    }
    p->kind = static_cast<std::int16_t>(kind < 0 ? 0 : kind);
    p->width = bit(w, 3) ? 10 : 8;
    // The optional numbers follow the flag word index in ascending bit order, so these tests must
    // keep their order.
    if (bit(w, 10)) p->extra_a = new_extra(2);
    if (bit(w, 11)) p->extra_b = new_extra(1);
    if (bit(w, 15)) p->extra_c = new_extra(1);
}

void read_cell_flags(tvq_cell* c) {
    static constexpr std::int16_t widths[4] = {8, 10, 9, 11};
    const std::uint16_t w = flag_word();
    const int kind = kind_of(w);
    // Deferred as for pins, but without the message.
    if (kind < 0) st().noted = true;
    c->kind = static_cast<std::int16_t>(kind < 0 ? 0 : kind);
    // Bits 3 and 4 together pick the width: bit 3 alone gives 10, bit 4 alone 9, both 11.
    c->width = widths[(w >> 3) & 3];
    // This number is present for every cell and comes before the optional ones, whatever the flags
    // say.
    const std::int16_t mode = read_int();
    // Bit 5 swaps the results for 1 and 2 and changes the fallback: with the bit clear 1, 2 and
    // other values give 2, 3 and 0; with it set they give 3, 2 and 1.
    if (!bit(w, 5))
        c->mode = mode == 1 ? 2 : mode == 2 ? 3 : 0;
    else
        c->mode = mode == 1 ? 3 : mode == 2 ? 2 : 1;
    if (bit(w, 6)) c->extra_6 = new_extra(0);
    if (bit(w, 7)) c->extra_7 = new_extra(0);
    if (bit(w, 8)) {
        c->value_8a = read_int();
        c->value_8b = read_int();
    }
    if (bit(w, 9)) c->value_9 = read_int();
    if (bit(w, 10)) c->extra_10 = new_extra(2);
    if (bit(w, 11)) c->extra_11 = new_extra(1);
    if (bit(w, 12)) c->extra_12 = new_extra(2);
    if (bit(w, 13)) c->extra_13 = new_selected_extra();
    // One bit brings three extras, each of one or two numbers, so three to six numbers are read
    // here.
    if (bit(w, 14)) {
        c->extra_14a = new_selected_extra();
        c->extra_14b = new_selected_extra();
        c->extra_14c = new_selected_extra();
    }
    if (bit(w, 15)) c->extra_15 = new_extra(1);
}

void read_terms(tvq_device* d) {
    const int count = read_count();
    appender<tvq_term> out(d->terms);
    for (int i = 0; i < count; ++i) {
        tvq_term* t = znew<tvq_term>();
        // Linked before its fields are read, so a read error leaves the half-filled term on the
        // device, where free_device finds it. Blocks and groups do the same.
        out.add(t);
        t->number_1 = read_int();
        std::string name;
        if (!pdf_scan_word(scan(), name) || name.size() > most_term_name) pdf_scan_fail();
        t->name = strsave(name);
        t->number_2 = read_int();
        t->switch_on = read_int() == 1 ? 1 : 0;
        read_entries(t->lists[0], 2, false, false);
        read_entries(t->lists[1], 2, false, false);
        read_entries(t->lists[2], 1, false, false);
        // The last three lists have no count in the file; each gets exactly one entry.
        for (int k = 3; k < 6; ++k) t->lists[k] = new_entry(1);
    }
}

void read_blocks(tvq_device* d) {
    const int count = read_count();
    appender<tvq_block> out(d->blocks);
    for (int i = 0; i < count; ++i) {
        tvq_block* b = znew<tvq_block>();
        out.add(b);
        b->number = read_int();
        b->kind = read_int();
        // Kinds run from 0 to 3, and kind 3 carries one more number, which must be read here to
        // stay in step with the file.
        if (b->kind < 0 || b->kind > 3) pdf_scan_fail();
        if (b->kind == 3) b->kind_value = read_int();
        read_entries(b->values, 1, false, false);
        const int properties = read_count();
        for (int k = 0; k < properties; ++k) {
            const std::int16_t code = read_int();
            // Code 2 sets properties[1]; a code outside 1 to 3 is read and ignored.
            if (code >= 1 && code <= 3) b->properties[code - 1] = 1;
        }
    }
}

void read_groups(tvq_device* d) {
    const int count = read_count();
    appender<tvq_group> out(d->groups);
    for (int i = 0; i < count; ++i) {
        tvq_group* g = znew<tvq_group>();
        out.add(g);
        g->block = read_int();
        g->code = read_int();
        // The number of values that each item of this group carries in the statements; group_items
        // and block_values read that many.
        g->size = read_count();
    }
}

// ---- statements ----

template <class T> T* must(T* record) {
    // Turns a failed lookup into a read error, so callers can use the result without a test of
    // their own.
    if (!record) pdf_scan_fail();
    return record;
}

tvq_cell* cell_numbered(tvq_device* d, int number) {
    for (tvq_cell* c = d->cells; c; c = c->next)
        if (c->number == number) return c;
    return nullptr;
}

tvq_pin* pin_numbered(tvq_device* d, int number) {
    for (tvq_pin* p = d->pins; p; p = p->next)
        if (p->number == number) return p;
    return nullptr;
}

tvq_block* block_numbered(tvq_device* d, int number) {
    for (tvq_block* b = d->blocks; b; b = b->next)
        if (b->number == number) return b;
    return nullptr;
}

tvq_entry* entry_numbered(tvq_entry* list, int number) {
    for (tvq_entry* e = list; e; e = e->next)
        if (e->values[0] == number) return e;
    return nullptr;
}

tvq_entry* term_entry_numbered(tvq_device* d, int number) {
    // Searches the terms in file order and the lists of each from first to last. When a number
    // occurs more than once, the first entry found is the one that gets the statement value.
    for (tvq_term* t = d->terms; t; t = t->next)
        for (tvq_entry* l : t->lists)
            if (tvq_entry* e = entry_numbered(l, number)) return e;
    return nullptr;
}

// Which extra of a cell (and, failing a cell of that number, of a pin) a
// statement writes.
tvq_extra* cell_extra(tvq_device* d, int code, int number) {
    tvq_cell* c = cell_numbered(d, number);
    if (!c) {
        // A cell wins over a pin with the same number, and pins take part for 1210 and 1240 alone.
        // The extra returned is null when its flag bit was not set, which statement_pairs turns
        // into a read error.
        tvq_pin* p = must(code == 1210 || code == 1240 ? pin_numbered(d, number) : nullptr);
        return code == 1210 ? p->extra_a : p->extra_b;
    }
    switch (code) {
    case 1200: return c->extra_7;
    case 1210: return c->extra_10;
    case 1220: return c->extra_13;
    case 1230: return c->extra_6;
    case 1240: return c->extra_11;
    default: return c->extra_12; // 1250
    }
}

std::vector<std::int16_t> read_values(int count) {
    std::vector<std::int16_t> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values.push_back(read_int());
    return values;
}

void copy_values(tvq_item* item, const std::vector<std::int16_t>& values) {
    // An item holds the size of the group it came with; other numbers of
    // values would not fit.
    if (item->count != static_cast<int>(values.size())) pdf_scan_fail();
    for (std::size_t i = 0; i < values.size(); ++i) item->values[i] = values[i];
}

tvq_group* group_where(tvq_device* d, bool (*matches)(const tvq_group*, int), int key) {
    for (tvq_group* g = d->groups; g; g = g->next)
        if (matches(g, key)) return g;
    return nullptr;
}

bool group_has_block(const tvq_group* g, int block) { return g->block == block; }
bool group_has_code(const tvq_group* g, int code) { return g->code == code; }

// Overwrites the values of all items a block already has, so the 900 to 999 statement that creates
// the items must come earlier; a block without items fails the load. The number of values comes
// from the first group that names the block, and -1 ends the statement.
void block_values(tvq_device* d) {
    for (;;) {
        const std::int16_t number = read_int();
        if (number == -1) return;
        const tvq_group* g = must(group_where(d, group_has_block, number));
        const std::vector<std::int16_t> values = read_values(g->size);
        tvq_block* b = must(block_numbered(d, number));
        for (tvq_item* item = must(b->items); item; item = item->next) copy_values(item, values);
    }
}

struct read_item {
    std::int16_t a, b;
    std::vector<std::int16_t> values;
};

void group_items(tvq_device* d, int code) {
    const tvq_group* first = must(group_where(d, group_has_code, code));
    // The items are collected first because the file gives them once while several blocks may need
    // them. A first number of -1 ends the list.
    std::vector<read_item> items;
    for (;;) {
        read_item item;
        item.a = read_int();
        if (item.a == -1) break;
        item.b = read_int();
        item.values = read_values(first->size);
        items.push_back(std::move(item));
    }
    // Every block of a group with this code gets its own copy.
    for (const tvq_group* g = first; g; g = g->next) {
        if (g->code != code) continue;
        tvq_block* b = must(block_numbered(d, g->block));
        // Starts behind any items that an earlier statement gave this block, so those are kept.
        appender<tvq_item> out(b->items);
        for (const read_item& r : items) {
            tvq_item* item = znew<tvq_item>();
            out.add(item);
            item->a = r.a;
            item->b = r.b;
            // Must be set before copy_values, which compares it with the number of values. A group
            // of size 0 gives items without a value array.
            item->count = static_cast<std::int16_t>(r.values.size());
            if (item->count > 0) item->values = znew<std::int16_t>(r.values.size());
            copy_values(item, r.values);
        }
    }
}

// Each pair is the value first and then the number of the record that gets it: under 1270 the
// input 5 12 -1 stores 5 in the list_p entry whose first number is 12. Since -1 in the first place
// ends the statement, it cannot be given as a value.
void statement_pairs(tvq_device* d, int code) {
    for (;;) {
        const std::int16_t a = read_int();
        if (a == -1) return;
        const std::int16_t b = read_int();
        switch (code) {
        case 1270: must(entry_numbered(d->list_p, b))->statement_value = a; break;
        case 1280: must(term_entry_numbered(d, b))->statement_value = a; break;
        default: must(cell_extra(d, code, b))->value_1 = a; break;
        }
    }
}

void read_statements(tvq_device* d) {
    for (;;) {
        const std::int16_t code = read_int();
        // -9 ends the whole section, while -1 ends a single statement.
        if (code == -9) return;
        if (code >= 900 && code <= 999) {
            group_items(d, code);
            continue;
        }
        switch (code) {
        case 1200: case 1210: case 1220: case 1230: case 1240: case 1250:
        case 1270: case 1280:
            statement_pairs(d, code);
            break;
        case 1260: block_values(d); break;
        default: pdf_scan_fail();
        }
    }
}

void read_records(const pdf_index_entry& entry, tvq_device* d) {
    tvqdb_state& s = st();
    if (s.noted) pdf_scan_fail();
    pdf_scan_to_line(scan(), entry.cell_line);
    const int options = read_count();
    // Options come first because they may replace the pins and cells whose flags are read next.
    // The flags create the extras, and the terms, blocks and groups the records, that the
    // statements then look up.
    for (int i = 0; i < options; ++i) read_option(d);
    for (tvq_pin* p = d->pins; p; p = p->next) read_pin_flags(p);
    for (tvq_cell* c = d->cells; c; c = c->next) read_cell_flags(c);
    read_terms(d);
    read_blocks(d);
    read_groups(d);
    for (std::int16_t& v : d->nine) v = read_int();
    read_statements(d);
    if (s.noted) pdf_scan_fail();
}

// Changes the caller's string in place, letters a to z within the first 15 characters; anything
// after that keeps its case.
void upper_prefix(std::string& name) {
    for (std::size_t i = 0; i < name.size() && i < most_name; ++i)
        if (name[i] >= 'a' && name[i] <= 'z') name[i] = static_cast<char>(name[i] - 'a' + 'A');
}

// Ends a load: the device read (or none) becomes current.
tvq_result finish(int status, tvq_device* device) {
    tvqdb_state& s = st();
    // Clears the scanner, flag words and cursors before the device is set, so nothing from the
    // load stays behind. Status 0 comes with a device; 1 means the data file did not open, 2 the
    // name is not in the index, 3 a read error.
    s = tvqdb_state{};
    s.device = device;
    tvq_result r;
    r.status = static_cast<std::int16_t>(status);
    r.device = device;
    return r;
}

} // namespace

tvq_result tvqpdf_load(std::string& name) {
    tvqdb_state& s = st();
    s = tvqdb_state{};

    file_ptr file;
    msg_clear_error_seen();
    try {
        file = open_data_file("TVQPDF.PDF");
        error_if(!file, 0);
    } catch (const phase_unwind&) {
        return finish(1, nullptr);
    }

    upper_prefix(name);
    pdf_scan_start(s.scan, file.get());
    // Declared outside the try block so that both handlers can free whatever part of the device
    // was read.
    tvq_device* d = nullptr;
    msg_clear_error_seen();
    try {
        pdf_index_entry entry;
        if (!pdf_index_find(s.scan, name, entry)) return finish(2, nullptr);
        if (entry.name.size() > most_name) pdf_scan_fail();
        d = znew<tvq_device>();
        d->index_value_4 = entry.value_4;
        read_header(entry, d);
        read_records(entry, d);
    } catch (const phase_unwind&) {
        free_device(d);
        return finish(3, nullptr);
    } catch (const main_unwind&) {
        free_device(d);
        // Called for its reset of the state; the result is dropped because the unwind goes on to
        // the caller.
        finish(3, nullptr);
        throw;
    }
    return finish(0, d);
}

void tvq_free(tvq_device* device) {
    tvqdb_state& s = st();
    // Clears the state when the current device goes, as the cursors point into its lists. Freeing
    // another device leaves the current one and its cursors alone.
    if (device && device == s.device) s = tvqdb_state{};
    free_device(device);
}

// Chooses a list and puts its cursor at the start; returns 1 when the list has something in it. An
// unknown letter returns 0 and keeps the previous selection.
int tvq_select(char letter) {
    tvqdb_state& s = st();
    const tvq_device* d = s.device;
    if (!d) return 0;
    const tvq_entry* list = nullptr;
    switch (letter) {
    case 'J':
        s.selected = letter;
        s.entry = nullptr;
        return d->pins != nullptr;
    case 'K':
        s.selected = letter;
        s.entry = nullptr;
        // The other letters leave the cell cursor where it is.
        s.cell = d->cells;
        return d->cells != nullptr;
    case 'M':
        s.selected = letter;
        // Covers the first list of the first term, not the lists of later terms.
        s.entry = d->terms ? d->terms->lists[0] : nullptr;
        return s.entry != nullptr;
    case 'L': list = d->list_l; break;
    case 'N': list = d->list_n; break;
    case 'O': list = d->list_o; break;
    case 'P': list = d->list_p; break;
    case 'R': list = d->list_r; break;
    default: return 0;
    }
    s.selected = letter;
    s.entry = list;
    return list != nullptr;
}

// Returns the number under the cursor and steps on, so tvq_cell_value afterwards reads the
// following cell. 0 marks the end of the list.
int tvq_next_cell() {
    tvqdb_state& s = st();
    if (!s.cell) return 0;
    const int number = s.cell->number;
    s.cell = s.cell->next;
    return number;
}

namespace {
int next_first_number(char letter) {
    tvqdb_state& s = st();
    // The cursor is shared by the lists, so a walk for another letter than the selected one gets 0
    // instead of entries of the wrong list.
    if (s.selected != letter || !s.entry) return 0;
    const int number = s.entry->values[0];
    s.entry = s.entry->next;
    return number;
}
} // namespace

int tvq_next_p() { return next_first_number('P'); }
int tvq_next_l() { return next_first_number('L'); }

int tvq_find_cell(int value) {
    tvqdb_state& s = st();
    if (!s.device) return 0;
    // A match on the current cell keeps it, even if an earlier cell would match too. Otherwise the
    // search starts from the first cell, and a failed search leaves the cursor unchanged.
    if (s.cell && (s.cell->number == value || s.cell->value_8b == value)) return 1;
    for (tvq_cell* c = s.device->cells; c; c = c->next)
        if (c->number == value || c->value_8b == value) {
            s.cell = c;
            return 1;
        }
    return 0;
}

// Returns 0 for an unknown code or when there is no current cell, which a caller cannot tell from
// a field that holds 0.
int tvq_cell_value(int code) {
    const tvq_cell* c = st().cell;
    if (!c) return 0;
    switch (code) {
    case 24: return c->kind;
    case 25: return c->value_8a;
    case 59: return c->value_8b;
    case 60: return c->width;
    case 61: return c->value_9;
    case 63: return c->mode;
    case 65: return c->number;
    case 67: return c->line_value;
    default: return 0;
    }
}

int tvq_header_value() {
    const tvq_device* d = st().device;
    return d ? d->header_values[0] : 0;
}

int tvq_find_term(int value) {
    tvqdb_state& s = st();
    if (!s.device) return 0;
    // The search is in list_r, not in the terms. It leaves R selected with the cursor at the
    // list's start, not at the entry found, and does so even when the value is missing.
    s.selected = 'R';
    s.entry = s.device->list_r;
    return entry_numbered(s.device->list_r, value) != nullptr;
}
