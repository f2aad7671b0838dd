// The capability databases VEXAPDF.PDF (VEXA devices) and KVLEXMIN.PDF
// (KVL devices): files in the layout of the simple-device database, of
// which condense reads only a device's pin count and, per cell, the few
// attributes its device rules ask about. Everything after the cell lines
// (array section, statements) is left unread.
//
// Differences from the full reader: the cell count may reach 200; a
// VEXAPDF.PDF header has no row-code lines; of the cell-section options
// only code 6 (a new cell table) changes anything; lists A and B are read
// past; of a cell's feature data only the values below are kept.
//
// One device is current at a time; the queries answer for it.
#pragma once

#include <cstdint>
#include <string_view>

struct vpdf_cell {
    std::int16_t cell_number;
    std::int16_t first_row;
    std::int16_t flag5_value_3;
    std::int16_t mark_6;
    std::int16_t mark_8;
    std::int16_t mark_9;
    std::int16_t flag5_value_1;
    std::int16_t storage_kind; // 0, 1, 2, 5, or 6 for a VEXAPDF.PDF storage selector 5
    vpdf_cell* next;           // the cell read before this one
};

struct vpdf_device {
    std::int16_t pin_count;
    vpdf_cell* cells; // last read first
};

// Database selectors of vpdf_load.
enum : int { vpdf_kvlexmin = 0, vpdf_vexapdf = 1 };

// The file a selector reads; null for any other value.
const char* vpdf_file_name(int database);

// Reads the device whose index entry is the first prefix of the name (its
// first 15 characters upper-cased) from the database the selector names,
// and makes it current (a device still current is released first).
// Status: 0 read, 1 file not opened, 2 device not in the index, 3 read
// error; with any status but 0 no device is current afterwards.
int vpdf_load(std::string_view name, int database);

// Releases the current device (only one read with status 0 exists).
void vpdf_unload();

// An attribute of a cell of the current device by code: 5 first row; 55
// storage kind 0; 60 storage kind 1 or 5; 65 storage kind 2 or 5; 110 mark
// 6; 115 the cell exists; 140 flag-5 value 3; 290 flag-5 value 1 AND mask;
// 370 mark 8; 375 the storage kind; 380 mark 9. 0 for a cell number of 0
// or below, for a number with no cell, and for any other code.
int vpdf_cell_attr(int code, int cell_number, int mask);

// The pairing of a pin and a node that share their first product-term
// row. With v the first row of the given cell (0 without such a cell),
// walking the cells last read first: the first cell with first row v
// gives `first`, the next one with it `second`, and the result is v.
// Without a second such cell the result is 0 and `second` is 0 (`first`
// holds the one cell found, or keeps its value when none was); then, for
// a cell number within the pin count, `first` is 0 and `second` the cell
// number itself. 0 when no device is current.
int vpdf_pin_pair(int cell_number, std::int16_t& first, std::int16_t& second);

// The current device's pin count; 0 when no device is current.
int vpdf_pin_count();

// The cell with that number (the one read last when two share it), or
// null.
const vpdf_cell* vpdf_cell_find(int number);
