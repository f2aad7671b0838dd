// unburn: a JEDEC fuse map of a simple device back to design source, or the
// map rewritten with fresh checksums. The module state of the run, the
// reader, the device and its fuse layout, the output records and the
// writers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devdb/pdf.h"
#include "unburn/frame.h"
#include "unburn/jedfields.h"
#include "unburn/jedfmt.h"

// ---- run frame ----
struct ub_run_state {
    char mode = 'd'; // 'd' disassemble, 'r' rewrite
    bool sim = false;
    std::string device; // -dev value or the header's device word, upper-cased
    std::string input, jdm, pl2, log, base;
    jed_input in;
    bool input_open = false;
    frame_output jdm_out, pl2_out;
};
ub_run_state& ub_run();

int unburn_run(int argc, char** argv); // the whole program; returns the exit code
void disassemble_file();
void unburn_reset(); // every module state back to the start (tests, fuzzing)

// ---- reader ----
// The fields both JEDEC readers keep are jed_reader_state's (jedfields.h).
struct ub_reader_state : jed_reader_state {
    int vectors = 0;
    bool beyond_count = false; // a fuse from the computed count on was given
    std::int64_t qf = -1;
};
ub_reader_state& ub_reader();
void read_jedec();
void jed_field_loop();
void jed_fuses_finish();
void check_transmission_sum();
// Passes the design specification field: from the file's start to the
// first '*' after STX and the blanks after it (fatal 200 without '*').
void jed_pass_header();

// ---- device ----
inline constexpr int kind_count = 14;
struct ub_device_state {
    pdf_device* dev = nullptr;
    pdf_array* arr = nullptr;
    std::string kept_name; // the device name as read, kept for the run
    int variant = 0;
    int window_low = 0, window_high = 0;
    std::vector<signed char> window; // states of the mode window, by address - low
    bool has_window = false;
};
ub_device_state& ub_device();
void device_from_header();
void identify_device();
void probe_mode_variant();
void read_mode_fuses(int first, int second, int low, int high);
void ub_free_device();

// ---- layout, classing and output records ----
struct out_rec {
    std::int16_t out_pin = 0;
    std::int16_t term_count = 0;
    std::int16_t first_row = 0;
    std::int16_t pair_partner = 0;
    std::int16_t xor_first = 0, xor_second = 0;
    std::int16_t select_index = 0;
    std::array<std::int16_t, 50> term_words{};
    std::int16_t ck_fuse = -1;
    std::int16_t k12 = 0, k13 = 0;
    std::int16_t split = 0;
    std::int16_t polarity = 0;
    std::int16_t byp_fuse = 0;
    std::int16_t latch_fuse = 0;
    std::int16_t k3 = 0, k4 = 0, k5 = 0;
    std::int16_t fb_fuse = 1;
    std::int16_t dpath_fuse = 0;
    std::int16_t k9 = 0;
    std::int16_t ext_flag = 0, ext_pin = -1;
    std::int16_t latch_pin = 0;
    char out_type = 'o';
    int out_ptr = -1; // group head (index), set by link_same_pin
    // 22IP6: the rows of a pair record, and whether it was consumed.
    int span_first = 0, span_second = 0;
    bool consumed = false;
    // Shared product terms: the record whose per-term words tell them
    // apart, the code (1 or 2) of this record's terms, the shared rows.
    int share_owner = -1, share_code = 0, share_count = 0, share_first = 0;
};

struct kind_range {
    int low = 0, high = 0, count = 0, next = 0;
    bool set = false;
    std::vector<std::pair<int, int>> list; // (pin, address), by address
};

struct pin_rec {
    int state = 0; // 1 registered, 2 latched
    int latch_addr = 0;
};

struct ub_layout_state {
    int pins = 0;
    int rows = 0, row_len = 0, used_rows = 0, used_cols = 0;
    int first_arch = 0;
    int fuse_count = 0;   // computed
    int fuse_limit = 0;   // the fuse-address bound (at least the count)
    int layout = 0;       // 0 blocks after the array, -1 addresses per cell
    std::array<kind_range, kind_count + 1> kinds{};
    kind_range pair, select, latch, signature, collector;
    int pair_total = 0, select_count = 0;
    std::vector<int> select_bits;
    std::string signature_text, collector_text;
    std::vector<pin_rec> pin_recs; // 0 .. pins
    std::vector<out_rec> recs;     // in list order
    bool lists_built = false;
    bool kind10_built = false;
    // pair bookkeeping
    int pair_rec = -1, pair_partner_rec = -1, pair_left = 0, pair_index = 0;
    int pair_first_state = -1;
    std::vector<signed char> pair_states; // 22IP6
};
ub_layout_state& ub_layout();
void init_fuse_tables();
void build_out_list();
void build_arch_fuse_lists();
int find_cell_by_fuse(int kind, int address);
void class_fuse(int address, int state);
void mark_bypass_cols();
bool device_is(const char* name);
pdf_cell* ub_cell(int pin);
pdf_row* ub_cell_row(int pin);
int cell_kind_address(const pdf_cell* c, int kind);
int cell_ext_pin(const pdf_cell* c);

// The row stream over the L fields, for the equation writer.
struct row_stream {
    std::size_t pos = 0; // unused (the reader's look-ahead carries it)
    std::int64_t addr = 0, next_l = -1;
    bool in_l = false, done = false;
};
void seek_first_l();
void read_pterm_row(std::vector<int>& row);

// ---- writers ----
void write_design();
void write_equations();
void write_simulation();
void rewrite_jedec();

// The name tables of the declarations (slot k: pin or node k).
struct ub_names_state {
    std::array<std::string, 101> slot;
    std::array<char, 101> kind{};
    std::array<int, 129> column{};
    bool swap_columns = false;
    std::vector<int> marked; // macrocell numbers marked by mark_bypass_cols
    int declared = 0;
};
ub_names_state& ub_names();
std::FILE* ub_out();
void ub_write(const std::string& text);
