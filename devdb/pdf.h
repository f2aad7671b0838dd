// The simple-device database KVLPDF.PDF: one device's description read
// into plain records of the counted allocation. The file format, and which
// field carries which role for the disassembler, are described in
// devdb/KVLPDF-format.md.
//
// Lists read from a count are built by prepending, so they hold the
// numbers last read first (lists 9 and 11 and the statement 2020 list keep
// file order, the statement 2000 list ascends). An empty list is null. The
// five word lists of a cell are arrays ended by -1, null while empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct pdf_num {
    std::int16_t value;
    pdf_num* next;
};

struct pdf_pin {
    std::int16_t pin;
    std::int16_t column;
    pdf_pin* next;
};

// A bank group of option 16; cells join it through feature flag 5.
struct pdf_bank {
    std::int16_t set; // always 1
    std::int16_t bank;
    std::int16_t capacity;
    std::int16_t count;    // members so far
    std::int16_t* members; // room for capacity cell numbers (null when 0)
    pdf_bank* next;
};

// The four lists of one of the options 21 to 25.
struct pdf_list_group {
    pdf_num* lists[4];
};

// The table of statement 1213: three arrays of count + 1 entries.
struct pdf_table_1213 {
    std::int16_t* first;
    std::int16_t* second;
    std::int16_t* third;
    std::int16_t count;
    std::int16_t zero;
};

struct pdf_4010_value {
    std::int16_t value;
    char mark; // blank
};

struct pdf_4010_item {
    std::int16_t a;
    std::int16_t n;
    std::int16_t b;
    pdf_4010_value* values; // n values (null when n is 0)
    pdf_4010_item* next;
};

struct pdf_4010_group {
    std::int16_t mark; // 1
    std::int16_t count;
    pdf_4010_item* items; // last read first
};

struct pdf_cell {
    std::int16_t cell_number;
    std::int16_t row_count;
    std::int16_t own_pin_row_count;
    std::int16_t first_row;
    std::int16_t own_pin_last_row;
    std::int16_t extra_number;
    std::int16_t flag7_field_1;
    std::int16_t flag9_value;
    std::int16_t flag10_value;
    std::int16_t flag11_value;
    std::int16_t flag12_value;
    std::int16_t flag13_value;
    std::int16_t flag14_value;
    std::int16_t flag5_value_3;
    std::int16_t flag5_value_4;
    std::int16_t mark_6;
    std::int16_t flag7_switch;          // 1 until flag 7 reads it
    std::int16_t flag7_switch_inverted; // 1 until the cell is finished
    std::int16_t mark_8;

    std::int16_t stmt_1199_value; // statements 1199 and 1200
    std::int16_t stmt_1230_value;
    std::int16_t mark_9;
    std::int16_t stmt_1210_value; // statements 1210, 1215 and 1216
    std::int16_t stmt_1275_mark;
    std::int16_t stmt_4015_value;
    std::int16_t stmt_4020_value;
    std::int16_t storage_selector;
    std::int16_t mark_0;
    std::int16_t stmt_2010_mark;
    std::int16_t mark_1;
    std::int16_t mark_4;
    std::int16_t stmt_1220_value;
    std::int16_t storage_kind; // 0, 1, 2 or 5
    std::int16_t stmt_1270_mark;
    std::int16_t stmt_1310_second; // statements 1310 and 1315
    std::int16_t stmt_1415_value;
    std::int16_t stmt_1416_value;
    std::int16_t stmt_1210_bits; // bit 1 set by 1215 and 1216
    std::int16_t stmt_3010_value;
    std::int16_t stmt_1225_value;
    std::int16_t flag5_value_2;
    std::int16_t flag5_value_1;
    std::int16_t bank_set;
    std::int16_t bank_number;
    std::int16_t stmt_4005_value;
    std::int16_t stmt_4000_value;
    std::int16_t stmt_1410_value;
    std::int16_t storage_value_2;
    std::int16_t storage_value_1;
    std::int16_t flag7_field_2;
    std::int16_t storage_value_3;
    std::int16_t stmt_1550_value;
    std::int16_t stmt_1315_mark;
    std::int16_t stmt_1410_word; // statements 1410 and 1415
    std::int16_t stmt_1199_mark;
    std::int16_t stmt_1310_first; // statements 1310 and 1315

    std::int16_t* stmt_1280_first;
    std::int16_t* stmt_1240_list;
    std::int16_t* stmt_1250_list;
    std::int16_t* stmt_1260_list;
    std::int16_t* stmt_1280_second;

    std::int16_t stmt_1500_value;
    std::int16_t stmt_1530_value;
    pdf_cell* next; // the cell read before this one
};

struct pdf_device {
    std::int16_t pin_count;
    std::int16_t index_value_3;
    std::int16_t header_value_2;
    std::int16_t header_value_3;
    std::int16_t option_word_10;
    std::int16_t option_word_18;
    std::int16_t option_word_19;
    std::int16_t option_word_20;
    std::int16_t index_value_4;
    std::int16_t is_22v10_class; // index name 22V10, 10H20EG8 or 10H20EV8
    std::int16_t option_word_14;
    std::int16_t option_word_17;
    std::int16_t option_word_15;

    std::int16_t stmt_1510_value;
    std::int16_t stmt_1520_value;
    std::int16_t stmt_1540_a;
    std::int16_t stmt_1540_b;
    std::int16_t stmt_4025_a;
    std::int16_t stmt_4025_b;
    std::int16_t stmt_1550_count;
    std::int16_t* stmt_1550_cells; // stmt_1550_count entries (null when 0)
    pdf_table_1213 stmt_1213;
    pdf_4010_group* stmt_4010; // the device's first 4010 group

    pdf_num* list_9;
    pdf_num* list_11;
    pdf_num* list_a;
    pdf_num* list_b;
    pdf_pin* input_pins;
    std::int16_t cell_table_value; // x of the header
    std::int16_t cell_count;
    pdf_cell* cells; // last read first
    pdf_num* list_27;
    pdf_num* list_28;
    pdf_num* vcc_pins;
    pdf_num* list_26;
    pdf_num* gnd_pins;
    pdf_num* list_13;
    pdf_list_group option_lists[5]; // options 21 to 25
    pdf_num* stmt_2000_list;
    pdf_num* stmt_2020_list;
    pdf_bank* banks; // file order
};

struct pdf_row {
    std::int16_t cell_number;
    std::int32_t quotient; // row code divided by 1000 (row codes are 32-bit)
    std::int16_t value_1;
    std::int16_t value_2;
    std::int16_t value_3;
    std::int16_t value_4;
    std::int16_t value_5;
    std::int16_t mark;
    pdf_row* next;
};

struct pdf_array {
    std::int16_t pin_count;
    pdf_num* oe_pins;
    pdf_num* clock_pins;
    pdf_num* set_pins;
    pdf_num* reset_pins;
    pdf_num* preload_pins;
    pdf_row* rows; // last row first
};

struct pdf_result {
    pdf_device* device = nullptr; // set only with status 0
    pdf_array* array = nullptr;
    std::int16_t status = 0; // 0 read, 1 file not opened, 2 not in the index, 3 read error
};

// Reads the device `name` (upper-cased in place) from KVLPDF.PDF of the
// data directory. `kept_name` is the disassembler's kept copy of the
// device name; on 32VX10 and 610 every cell has mark 1. The records
// belong to the caller, who releases them with pdf_free.
pdf_result read_pdf(std::string& name, std::string_view kept_name);

// Releases a device description (either part may be null).
void pdf_free(pdf_device* device, pdf_array* array);

// The cell of the device being read (after a read: the device last read,
// until it is released) with that number; the one read last when two
// share it; null when there is none.
pdf_cell* pdf_find_cell(int number);

// Adds a cell number to the first bank group with that set and, from
// there on, that bank number: 1, or 0 when there is no such group or it is
// full. Works on the same device as pdf_find_cell.
int pdf_bank_add(int set, int bank, int cell);
