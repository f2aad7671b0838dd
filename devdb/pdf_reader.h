// The state of the simple-device database reader, shared by its two
// halves: the device sections (pdf_read.cpp) and the statement stream
// (pdf_stmt.cpp). Not for use outside devdb.
#pragma once

#include <cstdint>
#include <vector>

#include "devdb/pdf.h"
#include "devdb/pdf_scan.h"

struct pdf_reader_state {
    // For one call of read_pdf.
    pdf_scan scan;
    bool is_64r32 = false;
    bool mark_1_always = false;             // the kept device name is 32VX10 or 610
    std::vector<std::int32_t> cell_numbers; // the cell-number table
    std::vector<std::int32_t> kind_codes;
    std::vector<std::int32_t> row_codes;
    std::int32_t kind_code = 0; // the code the feature flags were last taken from
    bool flags[16] = {};
    bool select_0 = false; // storage selector 0 seen; flag 5 then reads two numbers
    std::int32_t row_code = 0;
    bool row_flags[6] = {};
    std::int32_t row_quotient = 0;
    pdf_4010_group* dropped_group = nullptr; // a later 4010 group while it is read

    // The device being read, and after a read the device last read.
    pdf_device* device = nullptr;
    pdf_array* array = nullptr;
};

pdf_reader_state& pdf_reader();

// Writes a format complaint to the console.
void pdf_complain(const char* text);

// Number lists of the counted allocation.
void pdf_prepend(pdf_num*& list, std::int16_t value);
void pdf_free_nums(pdf_num*& list);

// Frees a 4010 group with its items.
void pdf_free_4010(pdf_4010_group*& group);

// The statement stream after the array section, up to its -9.
void pdf_stmt_loop();
