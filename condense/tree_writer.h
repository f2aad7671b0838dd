// Parse-tree text as condense reads and writes it beside the parse-tree
// library: the rebuilt header line, copies of record lines up to a
// marker, and the scan of equation targets from the input text.
#pragma once

#include <cstdio>
#include <string>

// One record line of a parse-tree file: level, token, and the rest of the
// line after the token, as read (its leading blanks included).
struct tre_record {
    int level = 0;
    int token = 0;
    std::string rest;
    std::string text() const; // the record's text: leading blanks and tabs skipped, tabs as blanks
};

// Reads the next record line; false at the end of the input (a Ctrl-Z
// ends it) or at a line that holds no level and token.
bool tre_read_record(std::FILE* in, tre_record& record);
// Reads one line (without its line end); false at the end.
// The longest line read, as the parse-tree library takes it; a longer
// line is cut there, the rest left unread, and too_long set.
inline constexpr std::size_t tre_line_cap = 1024;
bool tre_read_line(std::FILE* in, std::string& line, bool* too_long = nullptr);

// Reads the first line of a parse tree: one that begins with ERROR (a
// parse that failed) is fatal 1401.
void tre_check_error_file(std::FILE* in);
// Opens the named tree through the library (fatal 1101 when it cannot),
// checks the MINIMIZE step (a refusal is fatal with its number) and gives
// the design name and the header flags as the check left them.
void tre_open_checked(std::string& name, char flags[6]);

// The rebuilt header line: the design name, eight blanks and the six
// flags together (flag 1 "Z" under -min, flag 3 "X" when it was x).
void tre_head_line(std::FILE* out, const std::string& name, const char flags[6], bool min);

// Copies records, each as "level token" and its rest, up to and including
// the first record with the given level and token. An input that ends
// first is fatal 1402, naming the marker.
void tre_copy_until(std::FILE* in, std::FILE* out, int level, int token);
// Reads records without copying up to the given one; with write, writes
// that one. The same fatal end.
void tre_skip_to(std::FILE* in, std::FILE* out, int level, int token, bool write);
void tre_put_record(std::FILE* out, int level, int token, const std::string& text = "");

// The target of one equation as the input text gives it.
struct eqn_target {
    int assign_token = 0; // 10, 24, 700 or 701; 0 for a statement of another kind
    bool inverted = false;
    int attribute = 0;    // the attribute token, 0 for a plain name
    std::string name;
};
// Reads the next equation of the current equation section from the input
// text, following the state records (3 300 on, 3 301 off set the
// equation mode); false at the section's -5 -5.
bool tre_get_eqn(std::FILE* in, int head_level, eqn_target& target);

struct eqn_record;
struct ptre_node;

// ---- the parse tree of a pla-to-tre run ----
void tre_writer_reset();
// The default head: header line, header items, CHIP statement, pins.
void tre_put_default_head(std::FILE* out);
void tre_put_pins(std::FILE* out);
// The head taken from the aux parse tree, with the current design's pins.
void tre_put_aux_head(std::FILE* aux, std::FILE* out);
// One equation record; the head first, before the first one.
void tre_put_eqnrec(const eqn_record* record);
void tre_put_node(std::FILE* out, const ptre_node* node, int depth);
// End markers, then the head when it was deferred.
void tre_put_end();
void tre_merge_aux(int groups);
