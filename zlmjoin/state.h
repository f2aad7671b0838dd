// The merger's state: options, paths, run flags, counters and the model's
// lists. One process of a chain holds one of these; the swap file carries
// it to the next.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zlmjoin/model.h"

inline constexpr const char* zlmjoin_version = "(V 1.2.47)";
inline constexpr const char* zlmjoin_swap_date = "Wed Oct 10 02:44:58 PDT 1990";

struct zj_options {
    int bell = 0;          // -b
    bool vexadebug = false; // -d
    std::string editor = "ED.EXE"; // -e
    bool first = false;    // -f
    std::string retc;      // the -f value; empty when unknown
    bool retc_known = false;
    bool log = false;      // -l
    std::string logfile;
    bool null_flag = false; // -n
    std::string output = "MERGEOUT.ZLM"; // -o / -r
    bool restart = false;  // -r
    bool device_given = false; // -p
    std::string device;
    int debug = 0;         // -x
    bool kludge = false;   // -z
};

struct zj_paths {
    std::string k, exe, dat, doc;
    std::string editor, syntree, kavrin, parse_msg, zlmjoin_msg, lookup_hlp;
    std::string swap, view;
    std::string work_dir;  // empty when unknown
};

struct zj_counters {
    std::int16_t files_combined = 0, state = 0, pins_nodes = 0, strings = 0, vectors = 0, conditions = 0,
                 architecture = 0, input_pins = 0, output_pins = 0, output_nodes = 0, output_floating = 0,
                 output_unref = 0;
    std::int16_t input_nodes = 0, input_floating = 0, input_unref = 0, unused_pins = 0, unused_nodes = 0;
};

struct zj_flags {
    bool screen_built = false;
    bool input_loaded = false;
    bool output_changed = false;
    bool changed_since_save = false;
    bool header_present = false;
    bool resolution_done = false;
    bool bind_done = false;
    bool pin_list_edited = false;
};

// The output design's header fields.
struct zj_header {
    std::string title, pattern, revision, author, company, date, chip, device;
};

struct zj_state {
    zj_options opt;
    zj_paths paths;
    zj_flags flags;
    zj_counters m1;
    zj_header header;

    int screen_rows = 24, screen_cols = 80;
    int sort_order = 1;    // 1 to 4
    int float_pins = 1;    // 1 no, 2 yes
    int reuse_inputs = 1;  // 1 no, 2 yes

    // Pick patterns and the renaming template, held without trailing blanks.
    std::string file_template = "*.zlm";
    std::string edit_template = "*.zlm";
    std::string name_template = "$_#";

    std::string input_name;   // current input file
    std::string next_name;    // loaded input shown on the screen
    std::string output_shown; // output name shown on the screen

    item_list out_pins{item_pin}, out_items{item_pinref}, in_pins{item_pin}, in_items{item_pinref},
        binds{item_bind}, conflicts{item_conflict}, in_header{item_header}, pairs{item_pair},
        combined{item_file};

    int name_counter = 0; // make_new_name's counter, from 1 in each process
};

zj_state& zj();
void zj_reset(); // a fresh state (tests)

// Empties the model's input side (input pins, items, binds, conflicts,
// header values; the input counters and flags; the next-file name).
void empty_input(zj_state& s);
// Adds a name to the combined-files list.
void add_combined(zj_state& s, const std::string& name);
bool in_combined(const zj_state& s, const std::string& name);
// Frees every list (cleanup).
void free_all(zj_state& s);
