// placer's run state and resident tables: the symbol table, the signal
// records, the block records, the operator buffer and stack, the cell
// tables of the device, the group tables and the drawing canvas. One run,
// one design: everything lives in the one run_state `R`.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace placer {

inline constexpr std::int16_t not_set = -98;
inline constexpr std::int16_t none = -99;

// Ends the run with an exit code: thrown by Quit and caught by the run.
struct run_exit {
    int code;
};

// A set of members 0 to bits-1, member n in byte n div 8 at bit 7 - (n mod 8).
template <int Bytes>
struct byte_set {
    std::array<std::uint8_t, Bytes> b{};
    static constexpr int members = Bytes * 8;
    bool has(int n) const {
        return n >= 0 && n < members && (b[static_cast<std::size_t>(n / 8)] & (0x80 >> (n % 8)));
    }
    int count() const {
        int c = 0;
        for (int n = 0; n < members; ++n) c += has(n) ? 1 : 0;
        return c;
    }
    bool empty() const {
        for (auto v : b)
            if (v) return false;
        return true;
    }
    void join(const byte_set& o) {
        for (std::size_t i = 0; i < b.size(); ++i) b[i] |= o.b[i];
    }
};
using sym_set = byte_set<32>;   // symbols 0 to 255
using input_set = byte_set<28>; // symbols 0 to 223

// Including or excluding a member outside the set's range prints the
// member in 6 columns in the report and changes nothing.
template <int Bytes> void set_incl(byte_set<Bytes>& s, int n);
template <int Bytes> void set_excl(byte_set<Bytes>& s, int n);
// fan_blocks: a 16-bit set of blocks 0 to 15 in the same bit order.
void fan_incl(std::uint16_t& s, int n);
void fan_excl(std::uint16_t& s, int n);
bool fan_has(std::uint16_t s, int n);

struct sig_rec;
struct op_page;

struct ref_chunk {
    std::uint8_t count = 0;
    std::array<std::int16_t, 8> entry{};
    std::unique_ptr<ref_chunk> next;
};

struct sym {
    sym* link = nullptr;
    sym* blk_next = nullptr;
    sym* attached = nullptr;
    sym* blk_prev = nullptr;
    sig_rec* signals = nullptr;
    bool has_name = false; // the name pointer: set once the name is stored
    std::unique_ptr<ref_chunk> refs;
    std::int16_t number = 0;
    std::int16_t ref_word = 0;
    std::int16_t value = 0;
    std::int16_t signal_no = none;
    std::int16_t name_len = 0;
    std::int32_t name_pos = 0;
    std::uint16_t fan_blocks = 0;
    std::int16_t aux_word_1 = not_set;
    std::int16_t place_state = -1;
    std::array<std::int8_t, 8> per_block{-98, -98, -98, -98, -98, -98, -98, -98};
    std::int8_t kind = -98;
    std::int8_t use_kind = -98;
    std::int8_t list_mark = -98;
    std::int8_t block = -98;
    std::int8_t cell = -98;
    std::uint8_t polarity = 1;
    std::uint8_t aux_byte_1 = 1, aux_byte_2 = 1;
    std::uint8_t aux_byte_3 = 0;
    std::int16_t aux_word_2 = 0, aux_word_3 = 0;
};

struct sym_page {
    sym_page* prev = nullptr;
    sym_page* next = nullptr;
    std::int16_t last = 0;
    std::array<sym, 65> slot;
};

struct name_page {
    name_page* prev = nullptr;
    name_page* next = nullptr;
    std::int32_t page_no = 0;
    std::array<char, 256> text{};
};

struct sig_link {
    std::int16_t sig = not_set;
    std::int8_t link = -98;
};

struct sig_rec {
    sig_rec* next = nullptr;
    sym* symbol = nullptr;
    std::int16_t depth = 0;
    std::int32_t op_pos = -1;
    op_page* page = nullptr;
    std::int16_t sig_aux_1 = 3;
    std::int16_t sig_aux_2 = not_set, sig_aux_3 = not_set;
    std::int16_t sig_aux_4 = not_set, sig_aux_5 = not_set;
    std::array<std::uint8_t, 3> pass_data{};
    std::array<sig_link, 6> links{};
    std::uint8_t sig_aux_6 = 1;
    std::uint8_t links_used = 0;
    std::uint8_t first_sig_no = 0;
    std::uint8_t io = 0;
    std::uint8_t pt = 1;
    input_set inputs;
};

struct block_rec {
    sym* first = nullptr;
    std::array<sym_set, 7> sets{};
    std::int16_t blk_aux_1 = 0;
    std::int16_t fail_share = 0; // the block's fan-out word
    std::int16_t trsts = 0;
    std::int16_t set_bank = not_set, rst_bank = not_set;
    std::array<std::int16_t, 5> words{-98, -98, -98, -98, -98};
    std::int16_t pt_left = 0;
    std::int8_t inputs_avail = 0;
    std::int8_t eqs_left = 0;
    std::int8_t pins_left = 0;
    std::int8_t pairs_left = 0;
    std::int8_t blk_aux_2 = 0;
    std::int8_t io_used = 0;
    std::int8_t buried_used = 0;
    std::int8_t inputs_used = 0;
    std::int8_t blk_aux_3 = 1;
    std::int8_t blk_aux_4 = -98;
};

struct op_page {
    op_page* prev = nullptr;
    op_page* next = nullptr;
    std::int32_t running = 0;
    std::array<std::uint8_t, 1900> code{};
};

struct cell_link {
    std::int8_t block = 0;
    std::int8_t cell = 0;
};

struct sm_entry {
    std::int16_t sym_no = not_set;
    std::int8_t sm_aux_1 = -98;
    std::array<std::int8_t, 4> back{-98, -98, -98, -98};
    std::int8_t sm_aux_2 = -98, sm_aux_3 = -98;
    std::uint8_t n_links = 0;
    std::vector<cell_link> links; // room for 120 once made
    std::int8_t sm_aux_4 = 0;
    std::int16_t sm_aux_5 = 0;
};

struct fo_entry {
    std::int16_t fo_aux_1 = not_set;
    std::int8_t pterms = -98;
    std::array<std::int8_t, 4> cell_links{-98, -98, -98, -98};
    std::int8_t fo_aux_2 = -98, fo_aux_3 = -98;
    std::uint8_t n_fo = 0;
    std::vector<cell_link> entries; // room for 120 once made
    std::int8_t fo_aux_4 = 0;
    std::int16_t fo_aux_5 = 0, oe_group = not_set, fo_aux_6 = 0;
};

struct pc_entry {
    std::int8_t pin = -98;
    std::int16_t sym_no = not_set;
};

struct group_rec {
    std::array<std::int16_t, 5> num{};
    std::int16_t word = 0;
    std::int16_t count = 0;
    std::array<std::int16_t, 84> member{};
};

struct canvas_item {
    std::unique_ptr<canvas_item> next;
    std::uint8_t kind = 0; // 1 box, 2 number scale, 3 text
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;           // box
    int x = 0, y = 0, step = 0, first = 0, last = 0; // scale and text
    bool reverse = false;                          // scale direction / text reversed
    bool horizontal = true;
    std::string text;
};

// A device line of the database: "=DEV code name pins blocks cells pterms iocells inputs".
struct device_line {
    int code = 0;
    std::string name;
    int pins = 0, blocks = 0, cells = 0, pterms = 0, iocells = 0, inputs = 0;
};

inline constexpr int max_blocks = 8;
inline constexpr int max_cell = 26;
inline constexpr int sig_array_size = 224;
inline constexpr int op_page_size = 1900;
inline constexpr int stack_size = 1900;

struct run_state {
    // Options and run values of main.
    std::int16_t verbosity = 0;
    std::uint16_t trace = 0;
    std::int16_t errors = 0;
    std::int16_t warnings = 0;
    std::uint8_t fits = 1;
    std::uint8_t stop = 1;
    std::int16_t util = not_set;
    std::int16_t percent = 0;
    std::int16_t failures = 99;
    std::int16_t selector = 0;
    std::uint8_t pt_flag = 0;
    std::int8_t jedec_switch = 0;
    std::int16_t repeat = 0;
    std::int16_t pass_counter = none;
    std::string design_arg;
    bool plc_present = false;
    bool pla_mode = false, pause = false, unplace = false, max_packing = false, expand_small = false,
         expand_all = false, keep_case = false, opt_w = false, opt_y = false, opt_z = false;
    std::int16_t z_value = not_set;
    std::array<std::string, 6> header{};
    std::int16_t last_sym = -1;
    std::uint8_t clock_flag = 0;
    std::int16_t progress = 0;

    // Files.
    std::FILE* console = stdout;
    std::FILE* input = stdin;
    file_ptr db;
    file_ptr design;
    file_ptr plc;
    file_ptr report;
    std::string db_name;
    bool made_copy = false;   // this run wrote placer.pdf
    std::string copy_name;    // the copy as made
    std::string design_file;
    std::string design_name, base_name, report_name, fuse_plot_name;
    std::int16_t last_explained = 0;
    // Free bytes of the current directory, for tests; -1 asks the file system.
    long long free_space_override = -1;
    std::string self_path; // the executable's path; empty asks the kernel

    // Device figures.
    std::int16_t n_blocks = 0, highest_cell = 0, device_code = 0, pin_count = 0, io_pin_total = 0;
    std::array<std::int16_t, 4> dev_words{};
    std::int16_t fig_sig = 0, fig_eq = 0, fig_ptb = 0, fig_ptoe = 0, fig_pin = 0;
    std::int16_t n1 = 0, n2 = 0, d1 = 0, d2 = 0;
    device_line dev;  // the device line the readers found
    bool have_dev = false;

    // Symbol table.
    std::vector<std::unique_ptr<sym_page>> sym_pages;
    std::vector<std::unique_ptr<name_page>> name_pages;
    std::int32_t name_next = 1;
    std::array<sym*, 33> buckets{};
    sym* current = nullptr;
    std::string hash_buf;
    std::array<std::array<std::int8_t, 2>, 85> pin_table{};

    // Signal records.
    std::int16_t sig_count = 0;
    std::vector<sig_rec> sig_array = std::vector<sig_rec>(sig_array_size + 1);
    std::vector<std::unique_ptr<sig_rec>> more_sigs;
    std::array<std::int16_t, 225> sig_words{};
    std::array<std::uint8_t, 9> blk_flags{};
    std::array<sym_set, 7> init_sets{};
    std::array<block_rec, 9> blocks{};

    // Operator buffer and stack.
    std::vector<std::unique_ptr<op_page>> op_pages;
    op_page* op_cur = nullptr;
    std::int32_t op_pos = -1;
    std::array<std::int16_t, stack_size + 1> stack{};
    std::int16_t top = -1;
    std::int16_t eqn_counter = 1;

    // Cell tables.
    std::array<std::array<sm_entry, max_cell + 1>, 9> sm{};
    std::array<std::array<fo_entry, max_cell + 1>, 9> fo{};
    std::array<std::array<pc_entry, max_cell + 1>, 9> pc{};

    // Group tables and canvas.
    std::vector<group_rec> groups = std::vector<group_rec>(84);
    std::int16_t group_count = 0, column_count = 0;
    std::vector<std::array<std::int16_t, 84>> member_mtx = std::vector<std::array<std::int16_t, 84>>(84);
    std::vector<std::array<std::int16_t, 84>> cover_mtx = std::vector<std::array<std::int16_t, 84>>(84);
    std::vector<std::string> canvas = std::vector<std::string>(71, std::string(120, ' '));
    int canvas_rows = 0, canvas_cols = 0;

    // Pages made from the one allocator; tests lower the budget.
    long long page_budget = 1LL << 40;

    // Tokenizer.
    std::string line;       // the current line of the design file
    std::size_t line_pos = 0;
    bool line_done = true;  // the current line is finished
    bool at_eof = false;
    std::string word;       // the current word
    std::string raw;        // the word as read, '*' behind it
    int raw_count = 0;
    bool word_ended_line = false;
    long line_no = 0;
    std::string tok_line;   // the current line of Get_tok
    std::size_t tok_pos = 1;
};

extern run_state R;

// Starts a fresh run state (tests call it between cases).
void reset_run_state();
// The same, keeping the console, the input, and the test settings (free
// space, executable path, page budget).
void reset_run_state_keep_io();

// The one allocator of name, symbol and operator pages: false (and
// "MEM.ERR") when the budget cannot hold a page of that many bytes.
bool take_page(long long bytes);

// Trace member n of the -X bits.
bool trace_on(int member);

// Writing helpers: right-aligned columns, text to the report and console.
std::string rj(long long v, int width);
std::string rj(std::string_view s, int width);
void rpt(std::string_view s);
void con(std::string_view s);
void rpt_nl();
void con_nl();
char block_letter(int b);

}  // namespace placer
