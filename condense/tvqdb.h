// The device database TVQPDF.PDF of the TVQ family, in a format of its
// own: an index as in the simple-device database, a header section whose
// fixed line structure leads to the records section, and a records
// section read as free-format numbers (options, the flag words of the
// pins and cells with the numbers they call for, terms, blocks, groups,
// nine numbers, statements ended by -9).
//
// One device is current: the one the last load read. The queries walk its
// lists and cells; tvq_free releases it.
#pragma once

#include <cstdint>
#include <string>

// A feature record of a pin or cell, created by a bit of its flag word;
// statements write its value 1. Extras 13 and 14 keep their selector.
struct tvq_extra {
    std::int16_t value_1;
    std::int16_t value_2;
    std::int16_t selector;
};

struct tvq_pin {
    std::int16_t number;
    std::int16_t value;
    std::int16_t kind;
    std::int16_t width;
    tvq_extra* extra_a;
    tvq_extra* extra_b;
    tvq_extra* extra_c;
    tvq_pin* next; // file order
};

struct tvq_cell {
    std::int16_t number;
    std::int16_t width;
    std::int16_t mode;
    std::int16_t value_9;
    std::int16_t value_8b;
    tvq_extra* extra_14b;
    tvq_extra* extra_14a;
    tvq_extra* extra_13;
    tvq_extra* extra_15;
    tvq_extra* extra_14c;
    tvq_extra* extra_6;
    tvq_extra* extra_10;
    tvq_extra* extra_11;
    tvq_extra* extra_7;
    tvq_extra* extra_12;
    std::int16_t kind;
    std::int16_t value_8a;
    std::int16_t line_value; // the cell value of its header (or option) line
    tvq_cell* next;          // file order
};

// An entry of a list (one, two or three numbers) or of a term's entry
// lists; statements 1270 and 1280 set its statement value.
struct tvq_entry {
    std::int16_t values[3];
    std::int16_t statement_value;
    tvq_entry* next; // file order
};

struct tvq_term {
    std::int16_t number_1;
    char* name;
    std::int16_t number_2;
    std::int16_t switch_on; // 1 when the switch is 1, else 0
    // Two lists of two-number entries, one of one-number entries, then
    // three single one-number entries.
    tvq_entry* lists[6];
    tvq_term* next; // file order
};

// An item of a statement 900 to 999: two numbers and the group's size of
// values.
struct tvq_item {
    std::int16_t a;
    std::int16_t b;
    std::int16_t count;
    std::int16_t* values; // count values (null when 0)
    tvq_item* next;       // file order
};

struct tvq_block {
    std::int16_t number;
    std::int16_t kind;       // 0 to 3
    std::int16_t kind_value; // the number that follows kind 3
    tvq_entry* values;
    std::int16_t properties[3];
    tvq_item* items; // attached by the statements 900 to 999
    tvq_block* next; // file order
};

struct tvq_group {
    std::int16_t block;
    std::int16_t code;
    std::int16_t size;
    tvq_group* next; // file order
};

struct tvq_device {
    std::int16_t index_value_4;
    std::int16_t header_values[3];
    tvq_pin* pins;
    tvq_entry* list_l; // triples
    tvq_term* terms;
    tvq_entry* list_n;
    tvq_entry* list_o;
    tvq_entry* list_third;
    tvq_entry* list_p;
    tvq_entry* list_r; // pairs
    tvq_block* blocks;
    tvq_cell* cells;
    std::int16_t nine[9];
    tvq_group* groups;
};

struct tvq_result {
    std::int16_t status = 0; // 0 read, 1 file not opened, 2 not in the index, 3 read error
    tvq_device* device = nullptr; // only with status 0
};

// Reads the device whose index entry is the first prefix of the name; the
// name's first 15 characters are upper-cased in place. The device read
// becomes the current one (with a failure, none is current).
tvq_result tvqpdf_load(std::string& name);

// Releases a device with everything it holds; it is current no more.
void tvq_free(tvq_device* device);

// Chooses a list of the current device and tells whether it has entries:
// J the pins, K the cells (the first cell becomes the current cell), L
// list L, M the entry lists of the first term, N, O, P and R those lists.
// Any other letter gives 0 and selects nothing.
int tvq_select(char letter);

// The current cell's number, and the next cell becomes current; after the
// last cell 0 (and 0 from then on, until a new selection).
int tvq_next_cell();
// The first number of the next entry of list P (list L), after P (L) was
// selected; 0 after the last entry, or when another list is selected.
int tvq_next_p();
int tvq_next_l();

// 1 when a cell's number or its cell value 8b equals the value (the current
// cell is tested first, then the cells in order), and that cell becomes
// current; else 0.
int tvq_find_cell(int value);

// A value of the current cell by code: 24 kind, 25 value 8a, 59 value 8b,
// 60 width, 61 value 9, 63 mode, 65 number, 67 the cell value of its line;
// 0 for any other code and when no cell is current.
int tvq_cell_value(int code);

// Header value 1 of the current device (0 without one).
int tvq_header_value();

// Selects list R; 1 when a pair's first number equals the value, else 0.
int tvq_find_term(int value);
