// Fuse decoding of a VEXA device: every fuse of the map, in address order,
// is sorted into a class by the device description and recorded for what
// it means (switch selections, product-term input usage, special rows,
// the architecture bits of each output). The output records it fills are
// built from the description first (collect_outputs, build_out_list).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "unburnx/cpld_pdf.h"

// One output record, in ascending start row.
struct out_rec {
    std::uint8_t pin_num = 0;
    std::uint8_t node_num = 0;
    std::uint8_t pin_type = 0;   // 2 listed pin, 4 marked by PIN subcode 4
    std::uint8_t max_pterms = 0;
    std::uint8_t written_pin = 0; // set by the declarations writer
    std::uint8_t out_type = 0;   // 1 combinatorial, 2 registered, 3 latched
    std::uint8_t block_id = 0;
    std::uint16_t start_pterm = 0;
    std::uint16_t out_index = 0;
    std::uint8_t sp_fuse1_flag = 0;
    std::uint8_t sp_fuse2_flag = 0;
    std::uint16_t trst_pterm1 = 0;
    std::uint16_t trst_pterm2 = 0;
    std::uint16_t clock_pterm1 = 0;
    std::uint16_t preset_pterm1 = 0;
    std::uint16_t reset_pterm1 = 0;
};

// One special product-term row (output enable, clock, preset, reset).
struct spterm_row {
    std::int16_t pterm_num = -1;
    std::array<std::uint8_t, cpld_row_limit> fuses{}; // 1 for a fuse '1'
};

// Fuse classes.
enum : int { fuse_none = -1, fuse_switch = 1, fuse_normal = 2, fuse_special = 3, fuse_arch = 4 };

inline constexpr int arch_code_count = 11;

struct decoder_state {
    cpld_device_rec* device = nullptr; // not owned
    std::string device_name;           // upper case, as the reader has it
    std::uint16_t fuse_count = 0;
    // Smallest address held by any output's slot of the codes 110, 111,
    // 120, 130, 140, 141, 150, 151, 160, 161, 170; 0 when none.
    std::uint16_t code_min[arch_code_count] = {};
    std::uint16_t arch_run_start = 0;
    std::uint16_t usage[5] = {};
    std::uint8_t row_mask[5] = {};
    int row_zeros = 0;
    std::vector<out_rec> lis_out_eqn;
    std::vector<spterm_row> lis_spterm_eqn;
    std::array<std::uint8_t, cpld_row_limit> row_a{};
    // Signal classes by signal number ('+' used, '-' not used, ...).
    std::array<char, cpld_signal_limit> signal_class{};
};

decoder_state& decoder();
void decoder_reset();

// The output collection: the device's output entries sorted by start row
// and turned into output records; fatal 1400 for an output whose start
// row lies in no block.
void collect_outputs();
void build_out_list();

// Prepares the decoder for the named device: fuse count, code minimums,
// accumulators, output records.
void init_fuse_tables(cpld_device_rec* device, const std::string& device_name);

// The class of an address, and the product-term block it falls in (for
// classes 2 and 3).
int fuse_class(std::uint16_t address, const cpld_pterm_block** block = nullptr);

// Decodes one fuse ('0' or '1'); addresses come in ascending order, each
// once.
void decode_fuse(std::uint16_t address, char state);
// Decodes first to last (inclusive) as fuses of the default state.
void fill_default_range(std::uint16_t first, std::uint16_t last, char state);

void decode_switch_fuse(std::uint16_t address, char state);
void decode_special_pterm(std::uint16_t address, char state);
void decode_arch_fuse(std::uint16_t address, char state);
std::uint8_t find_special_fuse_pin(int code, std::uint16_t address);

// After reading.
void default_s4_flags();
void map_plb_inputs();
int load_spterm_row(out_rec& record);
