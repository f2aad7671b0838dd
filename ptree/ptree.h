// The parse-tree library: reads a KAVRIN2.TRE parse-tree file into a token
// table and a tree of expression nodes, keeps the design's signal lists,
// answers queries on the header, the declarations and the equations, and
// checks and sets the step flags of the header.
//
// One source serves both programs that carry it. The program chooses the
// profile once, at start, with common_set_program (common/profile.h); the
// library asks common_program() each time it needs to know. In zlmjoin's
// profile signal entries are flag-and-name texts, there is no
// one-equation mode and no reading of equations by number, and message 90
// ends the program on the console (the message module does that).
//
// Result codes are small integers: 0 success, 1 absent or already read,
// 2 cannot open, 3 out of memory, 5 to 10 header item absent, 14 to 17
// and 30 to 32 part absent, 28 name too long, 29 failed parse or runaway
// file, 10001 to 10004 step checks.
#pragma once

#include <cstdint>
#include <string_view>

// ---------------------------------------------------------------------
// Expression node. Handed out by value: the caller passes a node record,
// the library fills it, the caller frees its contents with
// ptre_free_value. A node owns its text when own_text is set; a node
// resolved to a signal shares the signal list's name instead.
struct ptre_node {
    std::int16_t token;
    char* text;           // none when empty
    std::int16_t number;  // -1, or the entry index of the signal
    std::uint8_t list;    // 255, or the signal list (0 to 3) of number
    bool own_text;        // the text is this node's to free
    std::int16_t child_count;
    ptre_node* children;  // stored one after another; none without children
};

// A fresh node: token 0, no text, number -1, list 255, no children.
ptre_node ptre_fresh_node();

// ---------------------------------------------------------------------
// Signal list entry. In zlmjoin's profile name holds a flag character
// ('/' inverted, blank otherwise) followed by the name, and storage and
// text stay empty.
struct ptre_signal_entry {
    char* name;           // owned by the list; none in a fresh entry
    std::uint8_t flag;    // 1 active high, 0 inverted
    std::int16_t storage; // 0, or 10, 24, 700
    char* text;           // extra text (token 706); none when absent
};

// ---------------------------------------------------------------------
// Design index, filled by the prescan. Counts are kept at full width.
struct ptre_block_index {
    std::int32_t present;
    std::int32_t chips;
    std::int32_t pin_list_parts;
    std::int32_t groups;
    std::int32_t sections_703;
    std::int32_t sections_801;
    std::int32_t sections_802;
    std::int32_t equation_sections;
    std::int32_t equations;
    std::int32_t sections_71;
    std::int32_t items_71;
    std::int32_t assignments_81;
    std::int32_t sections_81;
    std::int32_t items_81;
    std::int32_t items_81_second;
    std::int32_t chip_records;
    std::int32_t pin_records;
    std::int32_t named_pins;
    std::int32_t group_records;
    std::int32_t records_703;
    std::int32_t records_801;
    std::int32_t records_802;
    std::int32_t equation_records;
    std::int32_t records_81;
    std::int32_t records_71;
    std::int32_t total_records;
    std::int16_t section_heads[25];
    std::int32_t section_sizes[25];
    std::int32_t statement_sections;
};

inline constexpr int ptre_max_blocks = 10;
inline constexpr int ptre_max_sections = 25;

struct ptre_index {
    std::int32_t present;
    std::int32_t blocks;
    std::int32_t chips;
    std::int32_t pin_list_parts;
    std::int32_t groups;
    std::int32_t sections_703;
    std::int32_t sections_801;
    std::int32_t sections_802;
    std::int32_t equation_sections;
    std::int32_t equations;
    std::int32_t* equation_counts;  // per equation: its marks, record and subtree
    std::int32_t assignments_81;
    std::int32_t sections_81;
    std::int32_t items_81;
    std::int32_t items_81_second;
    std::int32_t* counts_81;
    std::int32_t* counts_81_second;
    std::int32_t sections_71;
    std::int32_t items_71;
    std::int32_t* counts_71;
    std::uint32_t* equation_offsets; // per equation: where its own record begins
    std::int32_t* equation_marks;    // per equation: state marks just before it
    std::int32_t header_items;
    ptre_block_index* block_indexes[ptre_max_blocks];
    std::int32_t chip_records;
    std::int32_t pin_records;
    std::int32_t named_pins;
    std::int32_t group_records;
    std::int32_t records_703;
    std::int32_t records_801;
    std::int32_t records_802;
    std::int32_t equation_records;
    std::int32_t records_81;
    std::int32_t records_71;
    std::int32_t total_records;
    std::int16_t section_heads[ptre_max_sections];
    std::int32_t section_sizes[ptre_max_sections];
    std::int32_t statement_sections;
};

// ---------------------------------------------------------------------
// Records that the declaration and statement readers fill.
struct ptre_hdr_item_rec {
    std::int16_t token;
    char* text;
};

struct ptre_header {
    char* name;          // at most 12 characters; none when empty
    char flags[6];       // flag 3 is x or a blank
    std::int16_t number; // the header number
};

struct ptre_chip_rec {
    std::int16_t device;
    std::int16_t pin_count;
};

struct ptre_group_entry {
    std::int16_t token; // 512
    ptre_node name;
    std::int32_t member_count;
    ptre_node* members;
};

// A token-703 entry (also the form of an equation item's text pair).
struct ptre_text_pair {
    char* first;
    char* second;
    std::int32_t member_count;
    ptre_node* members;
};

struct ptre_holder {
    ptre_node* node;
};

struct ptre_decl {
    std::int16_t token; // 60 once the CHIP statement is read
    char* chip_name;
    ptre_chip_rec* chip;
    ptre_group_entry* groups;
    ptre_holder* section_801;
    ptre_holder* section_802;
    ptre_node* pins1;
    ptre_node* pins2;
    ptre_node* pins3;
    std::int32_t group_count;
    std::int32_t pins1_count;
    std::int32_t pins2_count;
    std::int32_t pins3_count;
};

struct ptre_eqn_item;

struct ptre_assign {
    std::int16_t token; // 10, 24, 700 or 701
    char* text;
    ptre_node left;
    ptre_node right;
};

struct ptre_cond {
    std::int16_t token; // 40
    ptre_node condition;
    std::int32_t first_count;
    ptre_eqn_item* first;
    std::int32_t second_count;
    ptre_eqn_item* second;
};

struct ptre_case {
    ptre_node value;
    std::int32_t count;
    ptre_eqn_item* statements;
};

struct ptre_select {
    std::int16_t token; // 35
    ptre_node selector;
    std::int32_t case_count;
    ptre_case* cases;
};

struct ptre_eqn_item {
    std::int16_t handed_out;
    ptre_text_pair* pair;
    ptre_assign* assign;
    ptre_cond* cond;
    ptre_select* select;
    std::int16_t* state; // 300 on, 301 off; none for an item that holds nothing
};

struct ptre_eqn_section {
    std::int16_t done;
    std::int16_t token; // 65
    char* text;
    std::int32_t item_count;
    ptre_eqn_item* items;
};

struct ptre_stmt {
    ptre_text_pair* entries_703;
    ptre_eqn_section* sections;
    std::int32_t section_count; // records with token 65
    std::int32_t count_81;      // records with token 81
    std::int32_t count_71;      // records with token 71
    std::int32_t count_703;     // records with token 703
};

// The design root: header, header items, declarations, statement sections.
struct ptre_root {
    ptre_header* header;
    ptre_hdr_item_rec* items; // six, once the header items are read
    ptre_decl* decl;
    ptre_stmt* stmt;
};

// ---------------------------------------------------------------------
// Reader core.
int ptre_set_file(std::string_view name);
int ptre_fopen();
int ptre_prescan(ptre_index& index);
int ptre_build_root();
int ptre_ready(int kind);
int ptre_read_group(int kind);
bool ptre_find_group(int kind);
int ptre_read_eqn_records(int n);
int ptre_has_group(int kind);
int ptre_finish();

// One-equation mode: switched on by condense (-1eqn) before reading.
// zlmjoin's profile has no such mode; the switch is ignored there.
void ptre_set_one_eqn(bool on);
bool ptre_one_eqn();

// The design index (all zero before the prescan), the design root (none
// before it is built) and the current block number.
const ptre_index& ptre_design_index();
const ptre_root* ptre_design_root();
int ptre_current_block();

// Section kinds of ptre_ready, ptre_read_group and ptre_find_group.
enum : int {
    ptre_kind_header = 0,
    ptre_kind_decl = 15,
    ptre_kind_chip = 17,
    ptre_kind_pins = 18,
    ptre_kind_groups = 19,
    ptre_kind_703 = 24,
    ptre_kind_eqns = 26,
    ptre_kind_801 = 45,
    ptre_kind_next_eqn = 261,
};

// ---------------------------------------------------------------------
// Token table (indexes from 0) and nodes.
int ptre_alloc_table();
void ptre_free_table();
int ptre_table_size();
int ptre_current();
void ptre_set_current(int index);
std::int16_t ptre_level(int index);
std::int16_t ptre_token(int index);
const char* ptre_text(int index);
void ptre_put_token(int index, std::int16_t level, std::int16_t token, char* text);

ptre_node* ptre_alloc_nodes(int n);
char* ptre_alloc_text(int n);
int ptre_build_node(ptre_node& node);
int ptre_child_count(int level);
int ptre_copy_node(ptre_node& destination, const ptre_node& source);
void ptre_free_value(ptre_node& node);
void ptre_free_node(ptre_node* node);
void ptre_release();

// ---------------------------------------------------------------------
// Signal lists (numbers from 1, entry indexes from 0).
void ptre_signals_from_pins(ptre_node* nodes, int n);
void ptre_signals_from_decl(ptre_node& node, int k);
void ptre_resolve_assign(ptre_assign& assignment);
void ptre_resolve_signals(ptre_node& node, int k);
void ptre_signal_find(ptre_node& node, int k);
int ptre_signal_lookup(const char* name, int k);
void ptre_list_grow(int k);

const char* ptre_signal_name(int i);
const char* ptre_signal_text(int i, int k);
std::uint8_t ptre_signal_flag(int i);
void ptre_signal_set_flag(int i, int f);
void ptre_signal_append(int i, const char* name);
void ptre_set_signal_name(int i, const char* name);
void ptre_signal_set(int i, const ptre_signal_entry& entry);
int ptre_signal_index(int i);

int ptre_signal_count();
int ptre_list_count(int k);
const char* ptre_entry_name(int i, int k);
int ptre_signal_used(int i);
ptre_signal_entry* ptre_entry(int i, int k);

// ---------------------------------------------------------------------
// Declarations.
int ptre_group0();
void ptre_end0();
int ptre_group15();
void ptre_end15();
int ptre_read_chip();
void ptre_end17(); // release of the chip record
int ptre_read_pins();
void ptre_end18(); // release of the pin lists
int ptre_group19();
void ptre_end19();
int ptre_group24();
void ptre_end24();
int ptre_group45();
void ptre_end45();
int ptre_decl_present(int token);

// ---------------------------------------------------------------------
// Statement sections.
int ptre_group26();
int ptre_read_eqn_item();
int ptre_build_eqn(ptre_eqn_item& item);
int ptre_build_assign(ptre_assign& record);
int ptre_eqn_at_seek(ptre_eqn_item& item, int n);
void ptre_end26();
void ptre_free_item(ptre_eqn_item& item);
// The equation section that ptre_next26 and ptre_read_eqn_item work on;
// none before ptre_group26.
ptre_eqn_section* ptre_eqn_section_current();

// ---------------------------------------------------------------------
// Query interface.
int ptre_title(ptre_node& node);
int ptre_hdr_flag(ptre_node& node, int k); // k from 1 to 6
int ptre_hdr_flag1(ptre_node& node);
int ptre_hdr_flag2(ptre_node& node);
int ptre_hdr_flag3(ptre_node& node);
int ptre_hdr_flag4(ptre_node& node);
int ptre_hdr_flag5(ptre_node& node);
int ptre_hdr_flag6(ptre_node& node);
int ptre_hdr_number(ptre_node& node);
int ptre_hdr_item(ptre_node& node, int k); // k from 1 to 6
int ptre_hdr_item1(ptre_node& node);
int ptre_hdr_item2(ptre_node& node);
int ptre_hdr_item3(ptre_node& node);
int ptre_hdr_item4(ptre_node& node);
int ptre_hdr_item5(ptre_node& node);
int ptre_hdr_item6(ptre_node& node);

int ptre_chip(ptre_node& node);
int ptre_pins(ptre_node& node);
int ptre_pins2(ptre_node& node);
int ptre_pins3(ptre_node& node);
int ptre_next19(ptre_node& node);
int ptre_next24(ptre_node& node);
int ptre_next45(ptre_node& node);

int ptre_next26(ptre_node& node);
int ptre_eqn_at(ptre_node* node, int n);
int ptre_eqn_node(ptre_node& node, const ptre_eqn_item& item);

std::int32_t ptre_value(int selector);
// What ptre_pins recorded: the device's pin count and the number of
// nodes (pin list 1's count minus the pin count).
int ptre_pin_count();
int ptre_node_count();

// ---------------------------------------------------------------------
// Header and step flags.
int ptre_open();
void ptre_close();
int ptre_step_check(std::string_view step);
int ptre_step_clear(std::string_view step);
