// The simple-device database reader: index, header section, cell section
// with its options, cell lines and array section, then the statement
// stream (pdf_stmt.cpp). Layout and field roles: devdb/KVLPDF-format.md.
#include "devdb/pdf.h"

#include <cstdio>
#include <limits>
#include <vector>

#include "common/log.h"
#include "common/msg.h"
#include "common/unwind.h"
#include "common/zalloc.h"
#include "devdb/pdf_reader.h"

namespace {

constexpr int most_cells = 64;
constexpr int most_kind_codes = 40;
// Counts are returned as 16-bit numbers, so 32767 is the widest bound that makes sense.
constexpr int most_count = std::numeric_limits<std::int16_t>::max();

pdf_scan& scan() { return pdf_reader().scan; }

std::int16_t read_int() { return pdf_scan_int(scan()); }
std::int32_t read_long() { return pdf_scan_long(scan()); }
std::int16_t read_count(int most = most_count) { return pdf_scan_count(scan(), most); }

std::vector<std::int16_t> read_values(int count) {
    std::vector<std::int16_t> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values.push_back(read_int());
    return values;
}

std::vector<std::int32_t> read_longs(int count) {
    std::vector<std::int32_t> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values.push_back(read_long());
    return values;
}

// The numbers are read in full before the old list goes, so that a read
// error leaves every list whole for the clean-up.
void set_list_reversed(pdf_num*& list, const std::vector<std::int16_t>& values) {
    // Replaces the list, so an option that names a list again overrides the header's numbers
    // instead of adding to them. Prepending turns 1 2 3 of the file into 3, 2, 1.
    pdf_free_nums(list);
    for (std::int16_t v : values) pdf_prepend(list, v);
}

void set_list_in_order(pdf_num*& list, const std::vector<std::int16_t>& values) {
    // Walking the numbers backwards while prepending restores the file's order: 1 2 3 is prepended
    // as 3, 2, 1 and reads 1, 2, 3.
    pdf_free_nums(list);
    for (auto it = values.rbegin(); it != values.rend(); ++it) pdf_prepend(list, *it);
}

// A count followed by that many numbers.
std::vector<std::int16_t> read_counted() { return read_values(read_count()); }

void free_pins(pdf_pin*& list) {
    while (list) {
        pdf_pin* next = list->next;
        zfree(list);
        list = next;
    }
}

// No test for a pin already listed: the new record goes in front, so find_input_pin then meets it
// before the older one.
void add_input_pin(pdf_device* d, std::int16_t pin, std::int16_t column) {
    pdf_pin* p = znew<pdf_pin>();
    p->pin = pin;
    p->column = column;
    p->next = d->input_pins;
    d->input_pins = p;
}

pdf_pin* find_input_pin(pdf_device* d, std::int16_t pin) {
    for (pdf_pin* p = d->input_pins; p; p = p->next)
        if (p->pin == pin) return p;
    return nullptr;
}

void add_bank(pdf_device* d, std::int16_t bank, std::int16_t capacity) {
    pdf_bank* b = znew<pdf_bank>();
    b->set = 1;
    b->bank = bank;
    b->capacity = capacity;
    if (capacity > 0) b->members = znew<std::int16_t>(static_cast<std::size_t>(capacity));
    // tail points at the link to be filled, be it the device's head or the last group's next, so
    // an empty list needs no case of its own. File order matters because pdf_bank_add takes the
    // first match.
    pdf_bank** tail = &d->banks;
    while (*tail) tail = &(*tail)->next;
    *tail = b;
}

void free_banks(pdf_bank*& list) {
    while (list) {
        pdf_bank* next = list->next;
        zfree(list->members);
        zfree(list);
        list = next;
    }
}

void free_words(std::int16_t*& words) {
    zfree(words);
    words = nullptr;
}

// Takes the head by reference and leaves it null. Each cell owns its five word arrays, so they go
// before the cell itself.
void free_cells(pdf_cell*& list) {
    while (list) {
        pdf_cell* next = list->next;
        free_words(list->stmt_1280_first);
        free_words(list->stmt_1240_list);
        free_words(list->stmt_1250_list);
        free_words(list->stmt_1260_list);
        free_words(list->stmt_1280_second);
        zfree(list);
        list = next;
    }
}

void free_rows(pdf_row*& list) {
    while (list) {
        pdf_row* next = list->next;
        zfree(list);
        list = next;
    }
}

// ---- header section ----

void read_header(const pdf_index_entry& entry) {
    pdf_reader_state& r = pdf_reader();
    pdf_device* d = r.device;

    // The scan moves forward through the file, so the sections are taken in their order: the
    // header here, the cell section afterwards in read_cell_section.
    pdf_scan_to_line(scan(), entry.entries + 2); // the header comes after the index
    pdf_scan_to_line(scan(), entry.header_line);

    d->pin_count = read_int();
    d->header_value_2 = read_int();
    d->header_value_3 = read_int();
    pdf_scan_end_line(scan());

    const int inputs = read_count();
    pdf_scan_end_line(scan());
    for (int i = 0; i < inputs; ++i) {
        const std::int16_t pin = read_int();
        const std::int16_t column = read_int();
        add_input_pin(d, pin, column);
        pdf_scan_end_line(scan());
    }

    // cell_count must not exceed the size of cell_numbers, because read_cells and read_array index
    // that table by it without a further check. Options 6 and 7, which change the count, keep to
    // the same rule.
    d->cell_count = read_count(most_cells);
    pdf_scan_end_line(scan());
    r.cell_numbers = read_longs(d->cell_count);
    pdf_scan_end_line(scan());
    if (r.is_64r32) pdf_scan_count_line(scan()); // its cell numbers fill two lines

    set_list_reversed(d->gnd_pins, read_counted());
    pdf_scan_end_line(scan());
    set_list_reversed(d->vcc_pins, read_counted());
    pdf_scan_end_line(scan());

    // A value above 1 makes read_cells expect one more number on each cell's line.
    d->cell_table_value = read_int();
    pdf_scan_end_line(scan());

    const int kinds = read_count(most_kind_codes);
    pdf_scan_end_line(scan());
    // Kind codes and row codes are tables: the cell and array lines name an entry by its position,
    // counted from 1, instead of repeating the code.
    r.kind_codes = read_longs(kinds);
    pdf_scan_end_line(scan());

    const int row_codes = read_count();
    pdf_scan_end_line(scan());
    r.row_codes = read_longs(row_codes);
    pdf_scan_end_line(scan());
}

// ---- cell section: options ----

void read_option_lists(pdf_list_group& group) {
    // Four times a count with its numbers. All four lists are read before the first old one is
    // replaced, so a read error leaves the group as it was.
    std::vector<std::int16_t> lists[4];
    lists[0] = read_values(read_count());
    for (int i = 1; i < 4; ++i) lists[i] = read_counted();
    for (int i = 0; i < 4; ++i) set_list_reversed(group.lists[i], lists[i]);
}

// Options amend what the header gave: they change single fields, replace lists, or add pins and
// banks. Each case must take exactly the numbers that belong to its code, or the next option would
// start in the wrong place. An unknown code fails the read, since the length of its data is not
// known.
void read_option(std::int16_t code) {
    pdf_reader_state& r = pdf_reader();
    pdf_device* d = r.device;
    switch (code) {
    case 1: d->header_value_2 = read_int(); break;
    case 2: d->header_value_3 = read_int(); break;
    case 3:
        // The pin number is read inside the condition, so it is used up even when no such pin is
        // listed; option 4 likewise reads both numbers before it searches.
        if (pdf_pin* p = find_input_pin(d, read_int())) p->column = 0;
        break;
    case 4: {
        const std::int16_t pin = read_int();
        const std::int16_t column = read_int();
        if (pdf_pin* p = find_input_pin(d, pin)) p->column = column;
        break;
    }
    case 5: {
        const std::int16_t pin = read_int();
        const std::int16_t column = read_int();
        add_input_pin(d, pin, column);
        break;
    }
    case 6: {
        // The table and the count are replaced together, which keeps them equal in length.
        const std::int16_t count = read_count(most_cells);
        r.cell_numbers = read_longs(count);
        d->cell_count = count;
        break;
    }
    // Keeps only the first cells of the present table; the bound is the table's size, so the count
    // can shrink the set but not run past it.
    case 7: d->cell_count = read_count(static_cast<int>(r.cell_numbers.size())); break;
    case 8: set_list_reversed(d->vcc_pins, read_counted()); break;
    case 9: set_list_in_order(d->list_9, read_counted()); break;
    case 10: d->option_word_10 = read_int(); break;
    case 11: set_list_in_order(d->list_11, read_counted()); break;
    case 12: set_list_reversed(d->gnd_pins, read_counted()); break;
    case 13: set_list_reversed(d->list_13, read_counted()); break;
    case 14: d->option_word_14 = read_int(); break;
    case 15: d->option_word_15 = read_int(); break;
    // The groups have to exist before the cell lines are read, because bank_data enters cells into
    // them. Unlike the list options, a second option 16 adds groups to those already there.
    case 16: {
        const int groups = read_count();
        for (int i = 0; i < groups; ++i) {
            const std::int16_t bank = read_int();
            const std::int16_t capacity = read_count();
            add_bank(d, bank, capacity);
        }
        break;
    }
    case 17: d->option_word_17 = read_int(); break;
    case 18: d->option_word_18 = read_int(); break;
    case 19: d->option_word_19 = read_int(); break;
    case 20: d->option_word_20 = read_int(); break;
    case 21:
    case 22:
    case 23:
    case 24:
    // Codes 21 to 25 map to groups 0 to 4; code 23, for instance, fills option_lists[2].
    case 25: read_option_lists(d->option_lists[code - 21]); break;
    case 26: set_list_reversed(d->list_26, read_counted()); break;
    case 27: set_list_reversed(d->list_27, read_counted()); break;
    case 28: set_list_reversed(d->list_28, read_counted()); break;
    default: pdf_scan_fail();
    }
}

// ---- cell lines ----

void take_kind_code(std::int32_t code) {
    pdf_reader_state& r = pdf_reader();
    if (code == r.kind_code) return; // the flags of the previous cell stay in force
    if (code < 0) pdf_scan_fail();
    r.kind_code = code;
    // The flags count from the high end: flags[0] is bit 15 and flags[15] is bit 0. Code 1025,
    // which is 1024 + 1, sets flags 5 and 15, so the cell has bank data and may get storage kind
    // 1. Bits above 15 are ignored.
    for (int j = 0; j < 16; ++j) r.flags[j] = ((code >> (15 - j)) & 1) != 0;
}

void storage_select(pdf_cell* c) {
    pdf_reader_state& r = pdf_reader();
    // The group must open with -2. Another number is only complained about; it is used up, and the
    // next number is still taken as the selector.
    if (read_int() != -2) pdf_complain("Error is in PDF FFSI Storage Select I.\n");
    const std::int16_t selector = read_int();
    switch (selector) {
    case 0:
        c->storage_selector = 1;
        // Tells bank_data to expect its short form of two numbers. The mark stays set until
        // bank_data runs and clears it.
        r.select_0 = true;
        break;
    case 1:
    case 2:
        c->storage_selector = selector;
        c->storage_kind = 2;
        break;
    case 3:
    case 4:
        c->storage_value_1 = read_int();
        c->storage_value_2 = read_int();
        c->storage_selector = selector;
        c->storage_kind = 5;
        break;
    case 5:
        // This selector reads one number and sets the second value to a fixed 4; the cell's
        // storage selector and kind stay as they were.
        c->storage_value_3 = read_int();
        c->storage_value_2 = 4;
        break;
    default: pdf_complain("Error is in PDF FFSI Storage Select II.\n");
    }
}

void bank_data(pdf_cell* c) {
    pdf_reader_state& r = pdf_reader();
    // The short form leaves flag5_value_1 at zero, so the test below does not enter the cell in a
    // bank.
    if (r.select_0) {
        c->flag5_value_3 = read_int();
        c->flag5_value_4 = read_int();
        r.select_0 = false;
    } else {
        c->flag5_value_1 = read_int();
        c->flag5_value_2 = read_int();
        c->flag5_value_3 = read_int();
        c->flag5_value_4 = read_int();
        c->bank_set = read_int();
        c->bank_number = read_int();
    }
    // Bit 0 of the first value asks for membership: 3 joins the bank, 2 does not. A missing or
    // full group brings a complaint, but the cell is kept and reading goes on.
    if ((c->flag5_value_1 & 1) != 0 && pdf_bank_add(c->bank_set, c->bank_number, c->cell_number) == 0)
        pdf_complain("Bank fuse error, Call DVQ");
}

// Bit 3 of option word 18 decides which field takes the pin of flag 7. read_features writes and
// finish_cell reads through this same test, so both use one field; the word is settled by then, as
// options come before cells.
bool external_in_second_field(const pdf_device* d) { return (d->option_word_18 & 8) != 0; }

// The flags decide how many numbers follow on the cell's line, and these stand in flag order.
// Moving a step that reads would shift all later numbers into wrong fields.
void read_features(pdf_cell* c) {
    pdf_reader_state& r = pdf_reader();
    const bool* f = r.flags;
    if (f[0]) c->mark_0 = 1;
    if (f[1] || r.mark_1_always) c->mark_1 = 1;
    if (f[2]) storage_select(c);
    // Order matters for storage_kind as well: flag 3 overrides the kind chosen by flag 2, and flag
    // 15 gives kind 1 only if neither has set one.
    if (f[3]) c->storage_kind = 2;
    c->mark_4 = f[4];
    if (f[5]) bank_data(c);
    c->mark_6 = f[6];
    if (f[7]) {
        const std::int16_t pin = read_int();
        if (external_in_second_field(r.device))
            c->flag7_field_2 = pin;
        else
            c->flag7_field_1 = pin;
        c->flag7_switch = read_int() == 1 ? 1 : 0;
    }
    c->mark_8 = f[8];
    c->mark_9 = f[9];
    if (f[9]) c->flag9_value = read_int();
    if (f[10]) c->flag10_value = read_int();
    if (f[11]) c->flag11_value = read_int();
    if (f[12]) c->flag12_value = read_int();
    if (f[13]) c->flag13_value = read_int();
    if (f[14]) c->flag14_value = read_int();
    if (f[15] && c->storage_kind == 0) c->storage_kind = 1;
}

// Fills the own-pin fields only when the pin given by flag 7 is the cell's own number; otherwise
// they stay zero and the inverted switch keeps its 1.
void finish_cell(pdf_cell* c) {
    const std::int16_t pin =
        external_in_second_field(pdf_reader().device) ? c->flag7_field_2 : c->flag7_field_1;
    if (pin != c->cell_number) return;
    c->own_pin_row_count = c->row_count;
    // The last row is inclusive: first row 10 with 8 rows gives 17.
    c->own_pin_last_row = static_cast<std::int16_t>(c->first_row + c->row_count - 1);
    c->flag7_switch_inverted = c->flag7_switch == 0 ? 1 : 0;
}

void read_cells() {
    pdf_reader_state& r = pdf_reader();
    pdf_device* d = r.device;
    for (int i = 0; i < d->cell_count; ++i) {
        pdf_cell* c = znew<pdf_cell>();
        c->cell_number = static_cast<std::int16_t>(r.cell_numbers[static_cast<std::size_t>(i)]);
        // Both switches start at 1 because a cell without flag 7 does not set them, and zeroed
        // memory would read as switched off.
        c->flag7_switch = 1;
        c->flag7_switch_inverted = 1;
        // The cell is linked in before its line is read, so that a read error part way finds it in
        // the list and releases it.
        c->next = d->cells;
        d->cells = c;

        c->row_count = read_int();
        c->first_row = read_int();
        const std::int16_t kind = read_int();
        // Position 1 is the first kind code, so 0 and anything past the table's end fail before
        // the lookup.
        if (kind < 1 || kind > static_cast<int>(r.kind_codes.size())) pdf_scan_fail();
        if (d->cell_table_value > 1) c->extra_number = read_int();
        take_kind_code(r.kind_codes[static_cast<std::size_t>(kind - 1)]);
        read_features(c);
        finish_cell(c);
    }
}

// ---- array section ----

void take_row_code(std::int32_t code) {
    pdf_reader_state& r = pdf_reader();
    if (code == r.row_code) return;
    if (code < 0) pdf_scan_fail();
    r.row_code = code;
    // The code packs two things: its thousands are the quotient, and the low six bits of the rest
    // are flags, high bit first. Code 12037 gives quotient 12 and rest 37, which is 32 + 4 + 1, so
    // flags 0, 3 and 5 are set: the row has its mark, and values 3 and 5 are read.
    r.row_quotient = code / 1000;
    const std::int32_t rest = code % 1000;
    for (int k = 0; k < 6; ++k) r.row_flags[k] = ((rest >> (5 - k)) & 1) != 0;
}

// Reads the five pin lists, then one entry for each cell in the order of cell_numbers. An entry is
// a position in row_codes followed by the values its flags call for, or 0 to repeat the row
// before.
void read_array() {
    pdf_reader_state& r = pdf_reader();
    pdf_device* d = r.device;
    pdf_array* a = r.array;
    set_list_reversed(a->oe_pins, read_counted());
    set_list_reversed(a->clock_pins, read_counted());
    set_list_reversed(a->set_pins, read_counted());
    set_list_reversed(a->reset_pins, read_counted());
    set_list_reversed(a->preload_pins, read_counted());

    for (int i = 0; i < d->cell_count; ++i) {
        const std::int16_t index = read_int();
        pdf_row* row = znew<pdf_row>();
        // Kept before the new row becomes the head, since a repeat copies from it. Positions 3 0 0
        // give three rows with equal contents, each under its own cell number.
        pdf_row* previous = a->rows;
        row->cell_number = static_cast<std::int16_t>(r.cell_numbers[static_cast<std::size_t>(i)]);
        row->next = previous;
        a->rows = row;
        if (index == 0) {
            if (!previous) pdf_scan_fail(); // nothing to repeat
            row->quotient = previous->quotient;
            row->value_1 = previous->value_1;
            row->value_2 = previous->value_2;
            row->value_3 = previous->value_3;
            row->value_4 = previous->value_4;
            row->value_5 = previous->value_5;
            row->mark = previous->mark;
            continue;
        }
        if (index < 0 || index > static_cast<int>(r.row_codes.size())) pdf_scan_fail();
        take_row_code(r.row_codes[static_cast<std::size_t>(index - 1)]);
        row->quotient = r.row_quotient;
        row->mark = r.row_flags[0];
        // Row flags 1 to 5 stand for values 1 to 5; a value whose flag is off takes no number from
        // the file and stays zero.
        std::int16_t* values[5] = {&row->value_1, &row->value_2, &row->value_3, &row->value_4, &row->value_5};
        for (int k = 1; k < 6; ++k)
            if (r.row_flags[k]) *values[k - 1] = read_int();
    }
}

void read_cell_section(const pdf_index_entry& entry) {
    pdf_reader_state& r = pdf_reader();
    pdf_scan_to_line(scan(), entry.cell_line);
    const int options = read_count();
    // Options run first because the rest depends on them: they can change the cell table, the bank
    // groups and the word that places the pin of flag 7. The statement stream comes last, when all
    // cells and rows are in place.
    for (int i = 0; i < options; ++i) read_option(read_int());
    set_list_reversed(r.device->list_a, read_counted());
    set_list_reversed(r.device->list_b, read_counted());
    read_cells();
    read_array();
    pdf_stmt_loop();
}

void upper_case(std::string& name) {
    for (char& ch : name)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
}

// Drops what a failed read had built, and the state of the call.
void discard_reading() {
    pdf_reader_state& r = pdf_reader();
    // This group hangs on the reader state and not on the device, so pdf_free would not reach it.
    // The state is cleared only after everything it points to is released.
    pdf_free_4010(r.dropped_group);
    pdf_free(r.device, r.array);
    r = pdf_reader_state{};
}

} // namespace

pdf_reader_state& pdf_reader() {
    // One state serves all readers, so only one read can be under way at a time, and a new read
    // ends the lookups on the device before it.
    static pdf_reader_state state;
    return state;
}

// The format complaints go to the standard output as plain text, outside
// the message counts; reading goes on.
void pdf_complain(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void pdf_prepend(pdf_num*& list, std::int16_t value) {
    pdf_num* n = znew<pdf_num>();
    n->value = value;
    n->next = list;
    list = n;
}

void pdf_free_nums(pdf_num*& list) {
    while (list) {
        pdf_num* next = list->next;
        zfree(list);
        list = next;
    }
}

void pdf_free_4010(pdf_4010_group*& group) {
    if (!group) return;
    while (pdf_4010_item* item = group->items) {
        // The item is unlinked before it is freed, so the loop condition looks at the next item
        // and not at released memory.
        group->items = item->next;
        zfree(item->values);
        zfree(item);
    }
    zfree(group);
    group = nullptr;
}

pdf_result read_pdf(std::string& name, std::string_view kept_name) {
    pdf_reader_state& r = pdf_reader();
    // Only forgets the previous device, which belongs to its caller. From here until a new device
    // is set up, pdf_find_cell finds nothing, and that remains so after a failed read.
    r = pdf_reader_state{};
    pdf_result result;

    file_ptr file = open_data_file("KVLPDF.PDF");
    if (!file) {
        result.status = 1;
        return result;
    }
    upper_case(name);
    pdf_scan_start(r.scan, file.get());
    r.mark_1_always = kept_name == "32VX10" || kept_name == "610";

    // The index: a device that is not there is status 2; a malformed index
    // is a read error.
    pdf_index_entry entry;
    // Starts as a read error and becomes 2 only when the search ended without a match, just before
    // error_if leaves the block; the handler below then reports whichever holds.
    std::int16_t status = 3;
    try {
        if (!pdf_index_find(r.scan, name, entry)) {
            status = 2;
            error_if(true, 0);
        }
    } catch (phase_unwind&) {
        discard_reading();
        result.status = status;
        return result;
    }
    r.is_64r32 = entry.name == "64R32";

    // The device's sections: any failure from here on is status 3. A fatal
    // message (no memory) still releases what was built before it unwinds
    // the run.
    try {
        // The records are stored in the shared state as soon as they exist, so discard_reading can
        // release a half-built device.
        r.device = znew<pdf_device>();
        r.array = znew<pdf_array>();
        r.device->index_value_3 = entry.value_3;
        r.device->index_value_4 = entry.value_4;
        r.device->is_22v10_class = entry.name == "22V10" || entry.name == "10H20EG8" || entry.name == "10H20EV8";
        read_header(entry);
        // Has to follow read_header, which is where the device's pin count is read.
        r.array->pin_count = r.device->pin_count;
        read_cell_section(entry);
    } catch (phase_unwind&) {
        discard_reading();
        result.status = 3;
        return result;
    } catch (main_unwind&) {
        discard_reading();
        throw;
    }

    result.device = r.device;
    result.array = r.array;
    pdf_device* device = r.device;
    pdf_array* array = r.array;
    // Clears the working tables and the scan, whose file closes when this function returns, and
    // keeps just the two record pointers.
    r = pdf_reader_state{};
    r.device = device; // pdf_find_cell and pdf_bank_add keep working on it
    r.array = array;
    return result;
}

void pdf_free(pdf_device* device, pdf_array* array) {
    pdf_reader_state& r = pdf_reader();
    if (device) {
        pdf_device* d = device;
        zfree(d->stmt_1550_cells);
        zfree(d->stmt_1213.first);
        zfree(d->stmt_1213.second);
        zfree(d->stmt_1213.third);
        pdf_free_4010(d->stmt_4010);
        pdf_free_nums(d->list_9);
        pdf_free_nums(d->list_11);
        pdf_free_nums(d->list_a);
        pdf_free_nums(d->list_b);
        free_pins(d->input_pins);
        free_cells(d->cells);
        pdf_free_nums(d->list_27);
        pdf_free_nums(d->list_28);
        pdf_free_nums(d->vcc_pins);
        pdf_free_nums(d->list_26);
        pdf_free_nums(d->gnd_pins);
        pdf_free_nums(d->list_13);
        for (pdf_list_group& g : d->option_lists)
            for (pdf_num*& list : g.lists) pdf_free_nums(list);
        pdf_free_nums(d->stmt_2000_list);
        pdf_free_nums(d->stmt_2020_list);
        free_banks(d->banks);
        zfree(d);
        // Without this, pdf_find_cell and pdf_bank_add would walk released records. When another
        // device is released, the current one stays in use.
        if (r.device == device) r.device = nullptr;
    }
    if (array) {
        pdf_free_nums(array->oe_pins);
        pdf_free_nums(array->clock_pins);
        pdf_free_nums(array->set_pins);
        pdf_free_nums(array->reset_pins);
        pdf_free_nums(array->preload_pins);
        free_rows(array->rows);
        zfree(array);
        if (r.array == array) r.array = nullptr;
    }
}

pdf_cell* pdf_find_cell(int number) {
    const pdf_device* d = pdf_reader().device;
    for (pdf_cell* c = d ? d->cells : nullptr; c; c = c->next)
        if (c->cell_number == number) return c;
    return nullptr;
}

int pdf_bank_add(int set, int bank, int cell) {
    pdf_device* d = pdf_reader().device;
    pdf_bank* g = d ? d->banks : nullptr;
    while (g && g->set != set) g = g->next;
    while (g && g->bank != bank) g = g->next;
    // A group of capacity 0 has no member array, and this test turns it away before the array is
    // touched. With capacity 2, the third cell gets 0.
    if (!g || g->count >= g->capacity) return 0;
    g->members[g->count++] = static_cast<std::int16_t>(cell);
    return 1;
}
