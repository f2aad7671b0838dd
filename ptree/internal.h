// Shared state and helpers of the parse-tree library's modules. Not for
// the programs: they use ptree/ptree.h only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/profile.h"
#include "platform/files.h"
#include "ptree/ptree.h"

namespace ptre_impl {

inline bool zlmjoin_profile() { return common_program() == program_id::zlmjoin; }

inline bool is_mark(int token) { return token == 300 || token == 301; }
inline bool is_statement(int token) {
    return token == 10 || token == 24 || token == 35 || token == 40 || token == 700 || token == 701;
}
inline bool is_storage(int token) { return token == 10 || token == 24 || token == 700; }

// ---------------------------------------------------------------------
// Reading the file.

// A place in the file: the number of a line and the byte offset at which
// it begins (-1 while not yet known).
struct file_pos {
    long line = 3;
    std::int64_t offset = -1;
};

struct tre_record {
    int level = 0;
    int token = 0;
    std::string text; // empty for no text
    file_pos at;      // where the record's line begins
};

enum class read_result { ok, end, bad };

// Where each equation section of the file lies among the equations.
struct eq_section_info {
    int first = 0;   // index of its first equation
    int count = 0;   // its equations
    int records = 0; // from the head up to, not including, its end record
};

// The reader core's module state.
struct reader_state {
    std::string name;
    bool name_set = false;
    file_ptr file;
    file_pos pos; // the line counter: where reading continues
    bool at_end = false;

    ptre_index index{};
    bool indexed = false;
    std::vector<eq_section_info> eq_sections;
    bool has_blocks = false;
    file_pos blocks_begin, blocks_end;

    ptre_root* root = nullptr;

    // Read flags per section kind (the kind's records were loaded).
    bool loaded0 = false, loaded15 = false, loaded17 = false, loaded18 = false;
    bool loaded19 = false, loaded24 = false, loaded26 = false, loaded45 = false;
    bool loaded802 = false;
    // Still to read: the declarations, the CHIP statement, the pin lists.
    bool still_decl = true, still_chip = true, still_pins = true;

    // Equation sections.
    int head_level = 0;
    bool head_passed = false;
    int eqns_handed = 0; // equations of the current section handed out
    bool all_read = false;
    int sections_loaded = 0;
    int current_section = -1;

    int current_block = 0;
    bool header_end = false;
    bool one_eqn = false;
    std::int32_t to_load = 0; // records for the next table
    tre_record head;           // the head that ptre_find_group found
};

reader_state& rd();

bool one_eqn_active();
// Reads the next line (without its line end); false at the end of the file.
bool read_line(std::string& out, bool& too_long);
read_result read_record(tre_record& rec);
void seek_to(const file_pos& p);
void seek_start();
int close_file();
void release_if_empty();
void clear_section_flags();
void free_index();

// ---------------------------------------------------------------------
// Token table.
struct lt_pair {
    std::int16_t level;
    std::int16_t token;
};

struct table_state {
    lt_pair* lt = nullptr;
    char** texts = nullptr;
    int size = 0;
    int capacity = 0;
    int current = 0;
    // For each record, the next record at its level or above (next_le)
    // and the next one above it (next_lt); made once per table so that
    // finding the children and the span of a record costs its children,
    // not its span. Cleared whenever the table changes.
    std::vector<int> next_le, next_lt;
    bool spans_ready = false;
};

table_state& tb();
void table_truncate(int n);

// Children of record i, counted by the child-count rule; child_level and
// span_end (one past the last record of i's subtree) are set as well.
int children_of(int i, int& child_level, int& span_end);
// Records at level v from record i on, up to the first record whose level
// is below v (the child-count rule applied at a list's own level).
int siblings_from(int i, int v);
// Builds the node of record i with its subtree; last is set to the last
// record of the subtree.
int build_node_at(ptre_node& node, int i, int& last);
// Frees a node array of n nodes with their contents.
void free_nodes(ptre_node* nodes, int n);

// ---------------------------------------------------------------------
// Signal lists.
void gather_signal(int k, const std::string& name); // one-equation mode, lists 1 and 2
void clear_list(int k);
void signals_reset();

// ---------------------------------------------------------------------
// Declarations and statements, freed with the root.
struct decl_state {
    int cursor19 = 0;
    int cursor24 = 0;
    bool handed45 = false;
};
decl_state& dc();
void free_items_record(ptre_hdr_item_rec*& items);
void free_decl_record(ptre_decl*& decl);
void free_stmt_record(ptre_stmt*& stmt);
void free_eqn_sections(ptre_stmt& stmt);
void free_text_pair(ptre_text_pair& pair);
void free_703_entries(ptre_stmt& stmt);

struct stmt_state {
    bool sticky_off = false; // the last state mark met was 301
};
stmt_state& st();

struct query_state {
    int pin_count = 0;
    int node_count = 0;
    int next26 = 0; // running count of ptre_next26
    bool pins_handed[3] = {false, false, false};
};
query_state& qy();

struct steps_state {
    bool opened = false; // the header was read in this run
};
steps_state& sp();
void free_header(ptre_header*& header);

} // namespace ptre_impl
