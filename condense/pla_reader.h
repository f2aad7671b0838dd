// The PLA reader of a pla-to-tre run: reads the PLA file one group at a
// time, with its "#DVQ" directive lines, which rebuild the design's
// signals, device and groups, and the ".ob" labels, which fill the
// group's equation heads. Each group comes back as a PLA record with its
// F, D and R covers; its heads and term vector are left in the caller's
// equation record, and its cube description stays in force until the
// next group is read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "condense/equation.h"
#include "condense/kit/cube.h"
#include "condense/kit/pla.h"

// What the last pla_read_group ended at.
enum class pla_end {
    group,       // a group was handed over
    signal_end,  // "#DVQ ENDGRP": the end of one signal's groups
    file_end,    // the end of the file
    empty_group, // a group with neither an F nor an R cover
};

// What pla_parse stopped at.
enum class pla_stop { group_done, signal_end, file_end };

struct pla_reader_state {
    // The current group.
    int line = 1;               // its line count
    bool split_warned = false;  // warning 1010 given for it
    bool desc_ready = false;    // its cube description is set up
    cube_desc desc;
    int inputs = -1;            // ".i" read, else -1
    bool phase_given = false;   // ".phase" read
    bool state2_given = false;  // "#.phase" read

    // The directives.
    bool device_seen = false, pin_seen = false, node_seen = false;
    bool device_node_seen = false; // a NODE label with a number of the device
    int next_signal = 0; // the last signal number given to a label without one
    std::optional<std::string> title;
    std::string file_name;
    std::optional<std::uint32_t> memory;

    // -mo: signal number -> input column (-1 when unused), column -> signal.
    std::vector<int> signal_column;
    std::vector<int> column_signal;

    pla_end last = pla_end::file_end;
    long column = 0; // characters read on the current line
};

// The longest line the reader takes: past it the reader stops with
// fatal 1026.
inline constexpr long pla_line_bound = 1L << 20;
// The reader's characters, counted per line against the bound; the kit
// reads its cube rows through them too.
int pla_getc(std::FILE* in);
void pla_ungetc(int c, std::FILE* in);

pla_reader_state& pla_reader();
void pla_reader_reset();

// The cube description of the current group; none before its ".o" line.
const cube_desc* pla_cube_desc();
// What the last pla_read_group ended at.
pla_end pla_read_end();

// Reads the next group from the input PLA (or from the stream given): a
// fresh term vector for the record, then the group. Nothing at the end of
// a signal's groups, at the end of the file, or for a group with neither
// an F nor an R cover; the record's term vector is then released.
pla_ptr pla_read_group(eqn_record* record, std::FILE* in = nullptr);
// One group into a new PLA record of type f, in equation mode 1; nothing
// when the group gave no F and no R cover.
pla_ptr pla_read(std::FILE* in, eqn_record* record);
pla_stop pla_parse(std::FILE* in, pla_record& pla, eqn_record* record);

// Skips blanks, tabs and line ends, then reads one word up to the next
// such character (left in the stream) or the end of the file; false when
// there is no word.
bool pla_word(std::FILE* in, std::string& word);
// Reads the rest of the line and counts it, copying it (with its newline)
// to copy when one is given.
void pla_skip_line(std::FILE* in, std::FILE* copy);

// A label split into its pieces: name[.attribute][+|-][:number][/text].
struct pla_label_parts {
    std::string name;
    std::string attribute;
    int polarity = 1;    // '+' 1, '-' 0
    long number = 0;     // 0 when the label has none
    bool number_ok = true; // the number text is decimal digits
    std::string text;
};
pla_label_parts pla_label_parse(std::string_view label);
// The storage kind of a label attribute: 24, 700, 10 or 0.
int label_kind(std::string_view attribute);
// The attribute code of a label attribute.
int label_attr(std::string_view attribute);

// Handles the directive after "#DVQ"; true at "ENDGRP".
bool pla_directive(std::FILE* in);

// The record's label array for the current cube description.
void pla_labels(pla_record& pla);
