/*
 * Loads one device's record from a capability database into a linked list of cells and answers
 * queries about it. A load finds the device in the index, reads the header for the cell numbers
 * and kind codes, then reads the cell section, which turns those two tables into cells. The
 * numbers have no labels, so each reader must consume exactly what the layout holds, wanted or
 * not, or everything after it is misread. The shared state holds both the current device, which
 * outlives a load, and the reading state, which is cleared when the load ends.
 */
#include "condense/capdb.h"

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/msg.h"
#include "common/unwind.h"
#include "common/zalloc.h"
#include "devdb/pdf_scan.h"

namespace {

constexpr int most_cells = 200;
constexpr int most_kind_codes = 40;
constexpr int most_count = std::numeric_limits<std::int16_t>::max();
constexpr std::size_t most_name = 15; // index names, and the upper-cased part of a wanted name

struct capdb_state {
    // The current device and the cell last found in it.
    vpdf_device* device = nullptr;
    // Points into the device's own list and owns nothing, so it must be cleared whenever that list
    // is freed.
    const vpdf_cell* last_found = nullptr;

    // For one load.
    pdf_scan scan;
    bool vexa = false;   // VEXAPDF.PDF: no row-code lines, selector 5 gives storage kind 6
    bool is_64r32 = false;
    // Filled from the header, possibly replaced by option 6, then walked by read_cells, which
    // makes one cell per number in this order.
    std::vector<std::int32_t> cell_numbers;
    std::vector<std::int32_t> kind_codes;
    // Starts at 0, which agrees with the all-false flags below, so a first cell of code 0 needs no
    // decoding.
    std::int32_t kind_code = 0; // the code the feature flags were last taken from
    bool flags[16] = {};
    bool select_0 = false;      // storage selector 0 seen: flag 5 then reads two numbers
    std::int16_t cell_table_value = 0; // above 1: every cell line carries one more number
};

capdb_state& st() {
    static capdb_state s;
    return s;
}

pdf_scan& scan() { return st().scan; }
std::int16_t read_int() { return pdf_scan_int(scan()); }
std::int32_t read_long() { return pdf_scan_long(scan()); }
std::int16_t read_count(int most = most_count) { return pdf_scan_count(scan(), most); }
void end_line() { pdf_scan_end_line(scan()); }

void skip_numbers(int count) {
    for (int i = 0; i < count; ++i) read_int();
}

// A count followed by that many numbers, all dropped.
void skip_counted() { skip_numbers(read_count()); }

std::vector<std::int32_t> read_longs(int count) {
    std::vector<std::int32_t> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values.push_back(read_long());
    return values;
}

// Unlinks each cell before freeing it, so the list head never points at freed memory, and nulls
// the caller's pointer. A partly built device can be passed too.
void free_device(vpdf_device*& device) {
    if (!device) return;
    while (vpdf_cell* c = device->cells) {
        device->cells = c->next;
        zfree(c);
    }
    zfree(device);
    device = nullptr;
}

// Format complaints go to the standard output, outside the message counts.
void complain(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// ---- header section ----

void read_header(const pdf_index_entry& entry, vpdf_device* d) {
    capdb_state& s = st();
    pdf_scan_to_line(scan(), entry.entries + 2); // the header comes after the index
    pdf_scan_to_line(scan(), entry.header_line);

    d->pin_count = read_int();
    read_int();
    read_int();
    end_line();

    const int inputs = read_count();
    end_line();
    for (int i = 0; i < inputs; ++i) {
        read_int();
        read_int();
        end_line();
    }

    const int cells = read_count(most_cells);
    end_line();
    s.cell_numbers = read_longs(cells);
    end_line();
    if (s.is_64r32) pdf_scan_count_line(scan()); // its cell numbers fill two lines

    skip_counted(); // GND pins
    end_line();
    skip_counted(); // VCC pins
    end_line();

    // Kept for read_cells, which must know whether each cell line carries the extra number.
    s.cell_table_value = read_int();
    end_line();

    const int kinds = read_count(most_kind_codes);
    end_line();
    s.kind_codes = read_longs(kinds);
    end_line();

    if (!s.vexa) {
        const int row_codes = read_count();
        end_line();
        for (int i = 0; i < row_codes; ++i) read_long();
        end_line();
    }
}

// ---- cell section ----

void read_option(std::int16_t code) {
    capdb_state& s = st();
    switch (code) {
    case 1: case 2: case 3: case 7: case 10: case 14: case 15:
    case 17: case 18: case 19: case 20:
        read_int();
        break;
    case 4: case 5: // (pin, column)
        read_int();
        read_int();
        break;
    // Replaces the header's cell numbers. This takes effect because the options are read before
    // read_cells walks the table.
    case 6: {
        const int count = read_count(most_cells);
        s.cell_numbers = read_longs(count);
        break;
    }
    case 8: case 9: case 11: case 12: case 13: case 26:
        skip_counted();
        break;
    case 16: { // bank groups: bank number and capacity each
        const int groups = read_count();
        for (int i = 0; i < groups; ++i) {
            read_int();
            read_int();
        }
        break;
    }
    case 21: case 22: case 23: case 24: case 25: // four lists
        for (int i = 0; i < 4; ++i) skip_counted();
        break;
    default: pdf_scan_fail(); // 27, 28 and anything else
    }
}

// Flag j is bit 15 - j of the code, so flag 0 is the highest of the low 16 bits. For example
// 0x2400 has bits 13 and 10 set, which gives flags 2 and 5.
void take_kind_code(std::int32_t code) {
    capdb_state& s = st();
    // The flags depend on the code alone, so an equal code would decode to the same values.
    if (code == s.kind_code) return; // the flags of the previous cell stay in force
    if (code < 0) pdf_scan_fail();
    s.kind_code = code;
    for (int j = 0; j < 16; ++j) s.flags[j] = ((code >> (15 - j)) & 1) != 0;
}

// How many numbers follow depends on the selector: 3 and 4 bring two more, 5 brings one more
// except in VEXAPDF.PDF, the others none. A complaint does not stop the load; reading goes on with
// the next number.
void storage_select(vpdf_cell* c) {
    capdb_state& s = st();
    if (read_int() != -2) complain("Error is in PDF FFSI Storage Select I.\n");
    switch (read_int()) {
    // Leaves the storage kind alone and changes how bank_data reads its numbers.
    case 0: s.select_0 = true; break;
    case 1:
    case 2: c->storage_kind = 2; break;
    case 3:
    case 4:
        read_int();
        read_int();
        c->storage_kind = 5;
        break;
    case 5:
        if (s.vexa)
            c->storage_kind = 6;
        else
            read_int();
        break;
    default: complain("Error is in PDF FFSI Storage Select II.\n");
    }
}

// Reads the short form of two numbers after selector 0, otherwise the long form of six. Both keep
// flag-5 value 3, but it comes first in the short form and third in the long one.
void bank_data(vpdf_cell* c) {
    capdb_state& s = st();
    if (s.select_0) {
        c->flag5_value_3 = read_int();
        read_int();
        // Cleared once used, so that the next cell with flag 5 gets the long form unless it
        // selects 0 again.
        s.select_0 = false;
        return;
    }
    c->flag5_value_1 = read_int();
    read_int();
    c->flag5_value_3 = read_int();
    skip_numbers(3); // flag-5 value 4, bank set, bank number
}

// The tests must stay in flag order, because the numbers of the set flags follow one another in
// that order. The order also settles the storage kind: flag 3 overrides what flag 2 chose, and
// flag 15 fills in 1 only where the kind is still 0. With selector 3 and flags 2 and 15 the kind
// stays 5; with flag 3 as well it becomes 2.
void read_features(vpdf_cell* c) {
    const bool* f = st().flags;
    if (f[2]) storage_select(c);
    if (f[3]) c->storage_kind = 2;
    if (f[5]) bank_data(c);
    c->mark_6 = f[6];
    if (f[7]) skip_numbers(2);
    c->mark_8 = f[8];
    c->mark_9 = f[9];
    if (f[9]) read_int();
    for (int j = 10; j <= 14; ++j)
        if (f[j]) read_int();
    if (f[15] && c->storage_kind == 0) c->storage_kind = 1;
}

void read_cells(vpdf_device* d) {
    capdb_state& s = st();
    for (std::int32_t number : s.cell_numbers) {
        vpdf_cell* c = znew<vpdf_cell>();
        c->cell_number = static_cast<std::int16_t>(number);
        // Linked before its numbers are read, so that a failure halfway leaves the cell where
        // free_device finds it. Linking at the head is what makes the list run last read first.
        c->next = d->cells;
        d->cells = c;

        read_int(); // row count
        c->first_row = read_int();
        const std::int16_t kind = read_int();
        // The kind is a 1-based index into the header's kind codes: kind 3 takes kind_codes[2].
        // Anything outside the table is a read error.
        if (kind < 1 || kind > static_cast<int>(s.kind_codes.size())) pdf_scan_fail();
        if (s.cell_table_value > 1) read_int(); // the extra number
        take_kind_code(s.kind_codes[static_cast<std::size_t>(kind - 1)]);
        read_features(c);
    }
}

void read_cell_section(const pdf_index_entry& entry, vpdf_device* d) {
    pdf_scan_to_line(scan(), entry.cell_line);
    const int options = read_count();
    for (int i = 0; i < options; ++i) read_option(read_int());
    skip_counted(); // list A
    skip_counted(); // list B
    read_cells(d);
}

// Characters after the fifteenth keep their case: "abcdefghijklmnopq" becomes "ABCDEFGHIJKLMNOpq".
std::string upper_prefix(std::string_view name) {
    std::string wanted(name);
    for (std::size_t i = 0; i < wanted.size() && i < most_name; ++i)
        if (wanted[i] >= 'a' && wanted[i] <= 'z') wanted[i] = static_cast<char>(wanted[i] - 'a' + 'A');
    return wanted;
}

// The reading state of one load, whatever its outcome.
void end_reading() {
    capdb_state& s = st();
    vpdf_device* device = s.device;
    s = capdb_state{};
    s.device = device;
}

} // namespace

const char* vpdf_file_name(int database) {
    switch (database) {
    case vpdf_kvlexmin: return "KVLEXMIN.PDF";
    case vpdf_vexapdf: return "VEXAPDF.PDF";
    default: return nullptr;
    }
}

int vpdf_load(std::string_view name, int database) {
    // Must come before the state is reset below, which would otherwise drop the only pointer to
    // the old device.
    vpdf_unload();
    capdb_state& s = st();
    s = capdb_state{};
    s.vexa = database == vpdf_vexapdf;

    // Each stage has its own recovery point, which tells the three
    // failures apart.
    file_ptr file;
    msg_clear_error_seen();
    try {
        const char* file_name = vpdf_file_name(database);
        if (file_name) file = open_data_file(file_name);
        error_if(!file, 0);
    } catch (const phase_unwind&) {
        end_reading();
        return 1;
    }

    const std::string wanted = upper_prefix(name);
    pdf_scan_start(s.scan, file.get());
    pdf_index_entry entry;
    bool missing = false;
    msg_clear_error_seen();
    try {
        // Set before the error is raised, so the handler can tell an absent device (2) from an
        // index that could not be read (3).
        missing = !pdf_index_find(s.scan, wanted, entry);
        error_if(missing, 0);
    } catch (const phase_unwind&) {
        end_reading();
        return missing ? 2 : 3; // a malformed index is a read error
    }

    vpdf_device* d = znew<vpdf_device>();
    msg_clear_error_seen();
    try {
        if (entry.name.size() > most_name) pdf_scan_fail();
        s.is_64r32 = entry.name == "64R32";
        read_header(entry, d);
        read_cell_section(entry, d);
    } catch (const phase_unwind&) {
        free_device(d);
        end_reading();
        return 3;
    } catch (const main_unwind&) {
        // This unwind belongs to a caller further out: the half-read device is released here and
        // the exception passed on, with no status returned.
        free_device(d);
        end_reading();
        throw;
    }
    // Published only after both sections were read in full, so queries never see a partial device.
    // end_reading then carries it over the reset.
    s.device = d;
    end_reading();
    return 0;
}

void vpdf_unload() {
    capdb_state& s = st();
    free_device(s.device);
    s.last_found = nullptr;
}

const vpdf_cell* vpdf_cell_find(int number) {
    capdb_state& s = st();
    if (!s.device) return nullptr;
    // Repeated queries for one cell skip the walk. With duplicate numbers the answer is the same
    // as the walk's, since the remembered cell was itself the first match. A failed search leaves
    // the remembered cell in place.
    if (s.last_found && s.last_found->cell_number == number) return s.last_found;
    for (const vpdf_cell* c = s.device->cells; c; c = c->next)
        if (c->cell_number == number) {
            s.last_found = c;
            return c;
        }
    return nullptr;
}

// The storage and existence tests give 1 or 0, the other codes the stored number. The mask matters
// for code 290 alone: a value of 6 with mask 2 gives 2.
int vpdf_cell_attr(int code, int cell_number, int mask) {
    if (cell_number <= 0) return 0;
    const vpdf_cell* c = vpdf_cell_find(cell_number);
    if (!c) return 0;
    switch (code) {
    case 5: return c->first_row;
    case 55: return c->storage_kind == 0;
    case 60: return c->storage_kind == 1 || c->storage_kind == 5;
    case 65: return c->storage_kind == 2 || c->storage_kind == 5;
    case 110: return c->mark_6;
    case 115: return 1;
    case 140: return c->flag5_value_3;
    case 290: return c->flag5_value_1 & mask;
    case 370: return c->mark_8;
    case 375: return c->storage_kind;
    case 380: return c->mark_9;
    default: return 0;
    }
}

// If cells 40 and 3 both start at row 100 and 40 was read last, either number gives first 40,
// second 3 and result 100. The given cell can therefore come back in either place, and the caller
// has to check which one it is.
int vpdf_pin_pair(int cell_number, std::int16_t& first, std::int16_t& second) {
    const vpdf_device* d = st().device;
    if (!d) return 0;
    const vpdf_cell* own = vpdf_cell_find(cell_number);
    // Without such a cell the walk looks for first row 0. Two matches then fill both outputs, yet
    // the result is still 0, so the outputs alone do not prove a pair.
    const std::int16_t v = own ? own->first_row : 0;
    bool have_first = false;
    for (const vpdf_cell* c = d->cells; c; c = c->next) {
        if (c->first_row != v) continue;
        if (!have_first) {
            first = c->cell_number;
            have_first = true;
            continue;
        }
        second = c->cell_number;
        return v;
    }
    second = 0;
    if (cell_number <= d->pin_count) {
        first = 0;
        second = static_cast<std::int16_t>(cell_number);
    }
    return 0;
}

int vpdf_pin_count() {
    const vpdf_device* d = st().device;
    return d ? d->pin_count : 0;
}
