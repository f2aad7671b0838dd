// The CPLD device database UNBURNX.PDF: one VEXA device's description read
// into plain records of the counted allocation. The file format, the
// ranges the reader refuses and the sample devices are described in
// unburnx/UNBURNX-format.md.
//
// Every list is singly linked with the link last and keeps file order. An
// empty list is null.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Database status of a device record.
enum : std::uint8_t { pdf_status_good = 0, pdf_status_not_found = 1, pdf_status_error = 2 };

// Number of control-code slots of an output entry, and the most outputs a
// device may have (the output collection holds that many).
inline constexpr int cpld_code_slots = 16;
inline constexpr int cpld_max_outputs = 130;
// Signal numbers (pins and nodes) are below this; classes and names are
// kept per signal number.
inline constexpr int cpld_signal_limit = 215;
// Fuses of one product-term row at most (the row buffers hold that many).
inline constexpr int cpld_row_limit = 53;

struct cpld_byte_node {
    std::uint8_t value; // 255 until set
    cpld_byte_node* next;
};

struct cpld_pin_rec {
    std::uint8_t index; // position in the PIN subcode 2 group
    std::uint8_t pin;
    std::uint8_t node;
    std::uint8_t type; // 2 listed pin, 4 marked by subcode 4
    cpld_pin_rec* next;
};

struct cpld_code_rec {
    std::uint8_t code;
    std::int16_t value;
    cpld_code_rec* next;
};

// The control codes attached to one pin.
struct cpld_pin_codes {
    std::uint8_t pin; // 255 while the node is still empty
    bool used;        // the node belongs to a pin
    cpld_code_rec* codes;
    cpld_pin_codes* next;
};

struct cpld_output_entry {
    std::uint8_t pin;
    std::uint8_t node;
    std::uint8_t pin_type;
    std::uint8_t pin_index;
    std::uint8_t max_pterms;
    std::int16_t start_row;
    // Slots of the codes 10, 11, 30, 20, 40, 110, 111, 120, 130, 140, 141,
    // 150, 151, 160, 161, 170 in this order; -1 when no value.
    std::int16_t slots[cpld_code_slots];
    cpld_output_entry* next;
};

struct cpld_pterm_block {
    std::uint8_t id;
    std::int16_t rows;
    std::int16_t first_row;
    std::int16_t normal_rows;
    std::int16_t first_normal_row;
    std::int16_t first_fuse;
    std::uint8_t usage_mask[5]; // filled by the fuse decoder
    cpld_output_entry* outputs;
    cpld_pterm_block* next;
};

struct cpld_choice {
    std::uint8_t index;
    std::uint8_t signal;
    cpld_choice* next;
};

struct cpld_plb_input {
    std::int16_t base_fuse;
    std::uint8_t usage_bit;
    std::uint8_t group_value;
    std::uint8_t choice_count;
    std::uint8_t column;
    std::uint8_t selection; // built by the fuse decoder
    cpld_choice* choices;
    cpld_plb_input* next;
};

struct cpld_plb_rec {
    std::int16_t fuse_count;
    std::int16_t first_fuse;
    std::int16_t last_fuse;
    std::uint8_t input_count;
    std::uint8_t id;
    std::int16_t signals[cpld_row_limit]; // by column, filled by map_plb_inputs
    cpld_plb_input* inputs;
    cpld_plb_rec* next;
};

struct cpld_device_rec {
    char name[26];
    std::uint8_t shared_choice;
    std::uint8_t pin_count;
    std::uint8_t node_count;
    std::uint8_t type4_count;
    std::uint8_t row_length;
    std::uint8_t block_count;
    std::uint8_t arch_modulus;
    std::uint8_t ignored_2;
    std::int16_t ignored_1;
    std::int16_t block_divisor;
    cpld_byte_node* input_pins;
    cpld_byte_node* vcc_pins;
    cpld_byte_node* gnd_pins;
    cpld_byte_node* clock_pins;
    cpld_plb_rec* plbs;
    cpld_pterm_block* blocks;
    std::uint8_t status;
    // Held by the reader until the output records are built.
    cpld_pin_rec* pins;
    cpld_pin_codes* pin_codes;
};

// The slot of a control code in an output entry; -1 for a code without one.
int cpld_code_slot(int code);
// The code of slot i.
int cpld_slot_code(int slot);

// The open database file, set by the JEDEC reader before read_cpld_pdf.
void cpld_pdf_set_file(std::FILE* file);

// Reads the description of the named device (already upper case). The
// status says what came of it: the caller maps 2 to fatal 121 and 1 to
// fatal 130. Format complaints are printed on the standard output.
cpld_device_rec* read_cpld_pdf(std::string_view name);

// Record constructors with the initial values of the format.
cpld_device_rec* new_device_rec();
cpld_pin_rec* new_pin_rec();
cpld_pin_codes* new_pin_codes();
cpld_code_rec* new_code_rec();
cpld_byte_node* new_byte_node();
cpld_pterm_block* new_pterm_block();
cpld_output_entry* new_output_entry();
cpld_plb_rec* new_plb_rec();
cpld_plb_input* new_plb_input();
cpld_choice* new_pair_node();

// Release the parts of a description that are no longer needed once the
// output records are built, and the whole record (tests, fuzzing).
void free_pin_codes(cpld_device_rec* device);
void free_pin_list(cpld_device_rec* device);
void free_output_entries(cpld_device_rec* device);
void free_device_rec(cpld_device_rec*& device);
