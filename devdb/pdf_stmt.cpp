// The statement stream of a device in the simple-device database: a code,
// its items and an ending -1 per statement, the stream ended by -9. Each
// handler returns when it has consumed its ending -1.
#include <cstdint>
#include <limits>
#include <vector>

#include "common/zalloc.h"
#include "devdb/pdf.h"
#include "devdb/pdf_reader.h"

namespace {

// Reads the statement stream and stores its numbers in the cells and the device of the shared
// reader state. pdf_stmt_loop takes a code, statement picks the handler, and the handler reads
// through its closing -1, so that the next number is a code again. Cells are found by number, so
// the device and its cells must be in place first; items for an unknown cell are still read, to
// keep the stream in step. A bad number unwinds out of the whole loop, so raw allocations are tied
// to the device or the reader state before reading goes on.
constexpr std::int16_t end_mark = -1;
constexpr std::int16_t stream_end = -9;
constexpr int most_list_values = 79; // the 1240 and 1250 lists
// The full 16-bit range, 32767, so as a bound for pdf_scan_count it turns away negative counts and
// nothing else.
constexpr int most_count = std::numeric_limits<std::int16_t>::max();

// Failures unwind from here and come back as no value, so callers test just for the end mark.
std::int16_t read_int() { return pdf_scan_int(pdf_reader().scan); }
pdf_device* device() { return pdf_reader().device; }

// (value, cell number) pairs until -1, a -1 in place of the cell number
// ending them too; pairs naming no cell are passed over.
template <class F> void for_pairs(F apply) {
    // The -1 test comes before the next read in both places. Reading on after a -1 would take the
    // following statement's code as a cell number.
    for (;;) {
        const std::int16_t value = read_int();
        if (value == end_mark) return;
        const std::int16_t number = read_int();
        if (number == end_mark) return;
        if (pdf_cell* c = pdf_find_cell(number)) apply(c, value);
    }
}

// Numbers until -1.
template <class F> void for_values(F apply) {
    for (std::int16_t v = read_int(); v != end_mark; v = read_int()) apply(v);
}

// (a, b) pairs of device values; the last whole pair stays.
void device_pair(std::int16_t& a, std::int16_t& b) {
    // Both numbers are held back until the pair is whole: 3 4 5 -1 leaves a = 3 and b = 4, and the
    // lone 5 is dropped.
    for (;;) {
        const std::int16_t first = read_int();
        if (first == end_mark) return;
        const std::int16_t second = read_int();
        if (second == end_mark) return;
        a = first;
        b = second;
    }
}

// Word lists of a cell: arrays ended by -1, null while empty.
std::size_t word_count(const std::int16_t* words) {
    std::size_t n = 0;
    if (words)
        while (words[n] != end_mark) ++n;
    return n;
}

// An empty list is stored as null, not as a lone -1, which is what word_count expects. Because -1
// closes the array, it can't be one of the values; for_values stops at -1 and so never passes one
// on.
void replace_words(std::int16_t*& words, const std::vector<std::int16_t>& values) {
    zfree(words);
    words = nullptr;
    if (values.empty()) return;
    std::int16_t* fresh = znew<std::int16_t>(values.size() + 1);
    for (std::size_t i = 0; i < values.size(); ++i) fresh[i] = values[i];
    fresh[values.size()] = end_mark;
    words = fresh;
}

// The list has no stored length, so it is counted and copied for each new value. The n + 2 leaves
// room for the value and the end mark: 4 5 -1 plus 6 becomes 4 5 6 -1. The old array is freed
// after the copy, since the loop still reads from it.
void append_word(std::int16_t*& words, std::int16_t value) {
    const std::size_t n = word_count(words);
    std::int16_t* fresh = znew<std::int16_t>(n + 2);
    for (std::size_t i = 0; i < n; ++i) fresh[i] = words[i];
    fresh[n] = value;
    fresh[n + 1] = end_mark;
    zfree(words);
    words = fresh;
}

// Takes a pointer to member, so one reader serves the plain per-cell statements. When a cell is
// named twice, the later value stays.
void set_value(std::int16_t pdf_cell::*field) {
    for_pairs([field](pdf_cell* c, std::int16_t v) { c->*field = v; });
}

// 1220 and 1225: the output-enable table words.
void tri_table_token(std::int16_t pdf_cell::*field) { set_value(field); }

// 1410 and 1415: the clock fuses.
void pdf_clock_fuse(std::int16_t pdf_cell::*field) {
    // Either code clears stmt_1410_word, so a 1415 after a 1410 for the same cell resets it too.
    for_pairs([field](pdf_cell* c, std::int16_t v) {
        c->*field = v;
        c->stmt_1410_word = 0;
    });
}

// 1240 and 1250: a cell number, then at most 79 values that replace the
// cell's list.
void cell_word_list(std::int16_t* pdf_cell::*list) {
    const std::int16_t number = read_int();
    if (number == end_mark) return;
    std::vector<std::int16_t> values;
    // The values go to a vector first, because the cell may be unknown and a read error may unwind
    // halfway; the cell's old list is untouched until the closing -1 is read. The check runs
    // before the push, so the 79th value is taken and an 80th fails.
    for_values([&values](std::int16_t v) {
        if (static_cast<int>(values.size()) == most_list_values) pdf_scan_fail();
        values.push_back(v);
    });
    if (pdf_cell* c = pdf_find_cell(number)) replace_words(c->*list, values);
}

// Items are value, index, extra, except that index 0 has no extra and just sets first[0]. For 1213
// 1 5 1 6 -1, n is 1 and the item gives first[1] = 1, second[1] = 5 and third[1] = 6.
void stmt_1213() {
    const std::int16_t n = read_int();
    // A -1 in place of the count ends the statement and keeps an earlier table; other negative
    // counts fail.
    if (n == end_mark) return;
    if (n < 0) pdf_scan_fail();
    pdf_table_1213& t = device()->stmt_1213;
    zfree(t.first);
    zfree(t.second);
    zfree(t.third);
    // Clears the freed pointers before anything is allocated or read, so that a later clean-up
    // can't free them twice.
    t = pdf_table_1213{};
    // One more than the count, because indexes run from 0 to n inclusive.
    const std::size_t entries = static_cast<std::size_t>(n) + 1;
    t.first = znew<std::int16_t>(entries);
    t.second = znew<std::int16_t>(entries);
    t.third = znew<std::int16_t>(entries);
    t.count = n;
    for (;;) {
        const std::int16_t value = read_int();
        if (value == end_mark) return;
        const std::int16_t index = read_int();
        if (index == end_mark) return;
        if (index < 0 || index > n) pdf_scan_fail();
        if (index == 0) {
            t.first[0] = value;
            continue;
        }
        const std::int16_t extra = read_int();
        if (extra == end_mark) return;
        t.first[index] = index;
        t.third[index] = extra;
        t.second[index] = value;
    }
}

// The value comes first and the cell numbers follow, the reverse of cell_word_list. A cell named
// again, here or in a later 1260, gets a further entry.
void stmt_1260() {
    const std::int16_t value = read_int();
    if (value == end_mark) return;
    for_values([value](std::int16_t number) {
        if (pdf_cell* c = pdf_find_cell(number)) append_word(c->stmt_1260_list, value);
    });
}

// 1270 and 1275: a mark of every cell numbered 1 to 64.
void mark_all(std::int16_t pdf_cell::*mark, std::int16_t value) {
    for (pdf_cell* c = device()->cells; c; c = c->next)
        if (c->cell_number >= 1 && c->cell_number <= 64) c->*mark = value;
}

// The stored mark is one less than the number read: 1 stores 0 and 2 stores 1. Other numbers are
// passed over, and the last 1 or 2 decides.
void stmt_1270() {
    for_values([](std::int16_t v) {
        if (v == 1) mark_all(&pdf_cell::stmt_1270_mark, 0);
        if (v == 2) mark_all(&pdf_cell::stmt_1270_mark, 1);
    });
}

void stmt_1275() {
    for_values([](std::int16_t v) {
        if (v == 0 || v == 1) mark_all(&pdf_cell::stmt_1275_mark, v);
    });
}

// The two lists grow together, so entries at the same position belong to one pair.
void stmt_1280() {
    const std::int16_t a = read_int();
    if (a == end_mark) return;
    for_pairs([a](pdf_cell* c, std::int16_t b) {
        append_word(c->stmt_1280_first, a);
        append_word(c->stmt_1280_second, b);
    });
}

void stmt_1310(bool is_1315) {
    const std::int16_t a = read_int();
    if (a == end_mark) return;
    for_pairs([a, is_1315](pdf_cell* c, std::int16_t b) {
        c->stmt_1310_first = a;
        c->stmt_1310_second = b;
        // A plain 1310 leaves this mark as it is, so a cell marked by an earlier 1315 stays
        // marked.
        if (is_1315) c->stmt_1315_mark = 1;
    });
}

void stmt_1420() {
    for_pairs([](pdf_cell*, std::int16_t) { pdf_complain("PDF Clock fuse error, call DVQ. "); });
}

void stmt_1550() {
    const std::int16_t n = read_int();
    if (n == end_mark) return;
    if (n < 0) pdf_scan_fail();
    pdf_device* d = device();
    zfree(d->stmt_1550_cells);
    d->stmt_1550_cells = nullptr;
    d->stmt_1550_count = n;
    if (n > 0) d->stmt_1550_cells = znew<std::int16_t>(static_cast<std::size_t>(n));
    int i = 0;
    for (;;) {
        const std::int16_t value = read_int();
        if (value == end_mark) return;
        const std::int16_t number = read_int();
        if (number == end_mark) return;
        if (i < n) { // pairs beyond the count are passed over
            if (pdf_cell* c = pdf_find_cell(number)) {
                c->stmt_1550_value = value;
                d->stmt_1550_cells[i] = number;
            }
            // Moves on for an unknown cell too, so a slot matches the pair's position in the
            // statement, not the number of cells found.
            ++i;
        }
    }
}

// Keeps the list in ascending order. The walk moves a pointer to the link itself, so inserting at
// the head, middle or end is the same step: with 1 and 3 listed, a 2 stops at the link to 3 and
// goes in before it. Equal values go after those already there.
void stmt_2000() {
    for_values([](std::int16_t v) {
        pdf_num** at = &device()->stmt_2000_list;
        while (*at && (*at)->value <= v) at = &(*at)->next;
        pdf_prepend(*at, v);
    });
}

void stmt_2010() {
    for_values([](std::int16_t number) {
        if (pdf_cell* c = pdf_find_cell(number)) c->stmt_2010_mark = 1;
    });
}

// Walks to the null link at the end before inserting, so the list stays in file order.
void stmt_2020() {
    for_values([](std::int16_t v) {
        pdf_num** at = &device()->stmt_2020_list;
        while (*at) at = &(*at)->next;
        pdf_prepend(*at, v);
    });
}

// Groups until a -1 stands where a count is expected. The device's first
// group is kept; a later one is read into a group of its own and dropped
// with its own items only.
void stmt_4010() {
    pdf_reader_state& r = pdf_reader();
    for (;;) {
        const std::int16_t k = read_int();
        if (k == end_mark) return;
        if (k < 0) pdf_scan_fail();
        pdf_4010_group* group = znew<pdf_4010_group>();
        group->mark = 1;
        group->count = k;
        // The group is hung on the device or on dropped_group before its items are read, so a read
        // error finds it still reachable. In 4010 1 1 2 1 9 -1 there is one item with a = 1, b = 2
        // and the single value 9.
        if (!r.device->stmt_4010)
            r.device->stmt_4010 = group;
        else
            r.dropped_group = group;
        for (int i = 0; i < k; ++i) {
            const std::int16_t a = read_int();
            const std::int16_t b = read_int();
            const std::int16_t n = pdf_scan_count(r.scan, most_count);
            pdf_4010_item* item = znew<pdf_4010_item>();
            item->a = a;
            item->n = n;
            item->b = b;
            if (n > 0) item->values = znew<pdf_4010_value>(static_cast<std::size_t>(n));
            // Items are put in front, so the list runs in reverse file order. The item is linked
            // before its values are read, for the same reason as the group.
            item->next = group->items;
            group->items = item;
            for (int j = 0; j < n; ++j) {
                item->values[j].value = read_int();
                item->values[j].mark = ' ';
            }
        }
        pdf_free_4010(r.dropped_group);
    }
}

// Codes sharing a field differ by a side mark: 1199 stores what 1200 stores and also sets
// stmt_1199_mark, and 1215 and 1216 add bit value 2 to what 1210 does. An unknown code must fail,
// since the layout of its items is unknown and the reader could not find the next code.
void statement(std::int16_t code) {
    pdf_device* d = device();
    switch (code) {
    case 1199:
        for_pairs([](pdf_cell* c, std::int16_t v) {
            c->stmt_1199_value = v;
            c->stmt_1199_mark = 1;
        });
        break;
    case 1200: set_value(&pdf_cell::stmt_1199_value); break;
    case 1210: set_value(&pdf_cell::stmt_1210_value); break;
    case 1215:
    case 1216:
        for_pairs([](pdf_cell* c, std::int16_t v) {
            c->stmt_1210_value = v;
            c->stmt_1210_bits = static_cast<std::int16_t>(c->stmt_1210_bits | 2);
        });
        break;
    case 1213: stmt_1213(); break;
    case 1220: tri_table_token(&pdf_cell::stmt_1220_value); break;
    case 1225: tri_table_token(&pdf_cell::stmt_1225_value); break;
    case 1230: set_value(&pdf_cell::stmt_1230_value); break;
    case 1240: cell_word_list(&pdf_cell::stmt_1240_list); break;
    case 1250: cell_word_list(&pdf_cell::stmt_1250_list); break;
    case 1260: stmt_1260(); break;
    case 1270: stmt_1270(); break;
    case 1275: stmt_1275(); break;
    case 1280: stmt_1280(); break;
    case 1310: stmt_1310(false); break;
    case 1315: stmt_1310(true); break;
    case 1410: pdf_clock_fuse(&pdf_cell::stmt_1410_value); break;
    case 1415: pdf_clock_fuse(&pdf_cell::stmt_1415_value); break;
    case 1416: set_value(&pdf_cell::stmt_1416_value); break;
    case 1420: stmt_1420(); break;
    case 1500: set_value(&pdf_cell::stmt_1500_value); break;
    case 1510: for_values([d](std::int16_t v) { d->stmt_1510_value = v; }); break;
    case 1520: for_values([d](std::int16_t v) { d->stmt_1520_value = v; }); break;
    case 1530: set_value(&pdf_cell::stmt_1530_value); break;
    case 1540: device_pair(d->stmt_1540_a, d->stmt_1540_b); break;
    case 1550: stmt_1550(); break;
    case 2000: stmt_2000(); break;
    case 2010: stmt_2010(); break;
    case 2020: stmt_2020(); break;
    case 3010: set_value(&pdf_cell::stmt_3010_value); break;
    case 4000: set_value(&pdf_cell::stmt_4000_value); break;
    case 4005: set_value(&pdf_cell::stmt_4005_value); break;
    case 4010: stmt_4010(); break;
    case 4015: set_value(&pdf_cell::stmt_4015_value); break;
    case 4020: set_value(&pdf_cell::stmt_4020_value); break;
    case 4025: device_pair(d->stmt_4025_a, d->stmt_4025_b); break;
    default: pdf_scan_fail();
    }
}

} // namespace

// The -9 ends the stream just where a code is expected; inside a statement it is an ordinary
// number.
void pdf_stmt_loop() {
    for (;;) {
        const std::int16_t code = read_int();
        if (code == stream_end) return;
        if (code == end_mark) continue; // a stray terminator where a code is expected
        statement(code);
    }
}
