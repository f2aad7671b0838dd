// The PLA record, the table of PLA types and the reading of one cube row.
//
// The keyword parser of a PLA file is the program's own; the kit reads the
// rows of cubes and keeps what they build.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "condense/kit/cover.h"

// Type flags: the covers a file gives, and the kit's other flags, which
// are stored but not used.
enum : int {
    pla_type_f = 1,
    pla_type_d = 2,
    pla_type_r = 4,
    pla_type_pleasure = 8,
    pla_type_eqntott = 16,
    pla_type_kiss = 128,
    pla_type_cons = 256,
    pla_type_scons = 512,
};

struct pla_type_entry {
    const char* word;
    int flags;
};
extern const std::array<pla_type_entry, 20> pla_types;

// The flags of a ".type" word; -1 for a word that is none.
int pla_type_of(std::string_view word);

struct pla_record {
    cover_ptr F, D, R;
    std::string filename;
    int pla_type = pla_type_f;
    set_ptr phase; // output part j set: output j in positive phase
    // One text per part: label[2k] the complemented part of input k,
    // label[2k+1] its true part, label[first_output + j] output j.
    std::vector<std::string> label;
};

using pla_ptr = std::unique_ptr<pla_record>; // freeing it frees its covers, phase and labels

pla_ptr pla_new(int type_flags);

// The label array through the labels call-back: one empty text per part.
void pla_set_labels(pla_record& pla, const cube_desc& d);

// The phase set with every output positive, when there is none.
void pla_phase_init(pla_record& pla, const cube_desc& d);
bool pla_phase(const pla_record& pla, const cube_desc& d, int output);
void pla_set_phase(pla_record& pla, const cube_desc& d, int output, bool positive);

// Reading one cube row from the stream's next character.
//
// Before each character blanks, tabs, carriage returns and '|' are
// skipped; a newline is skipped as well and counted in `line`, the row then
// being split. Per binary input: '0' the value 0, '1' the value 1, '-' or
// '2' either, '?' neither. Per output part: '1' or '4' sets it in the F
// cube, '0' or '3' in the R cube, '-' or '2' in the D cube, each only when
// the record's type has that cover, '~' in none. The three covers are
// created first when absent (room for 10 cubes each); each cover whose cube
// has an output set receives it.
//
// Any other character drops the row: the outcome holds it, its line and
// the rest of its line (with the newline, which is counted). The end of
// the stream, or a Ctrl-Z, inside a row drops it as truncated; a Ctrl-Z is
// left in the stream for the caller.
enum class row_status { read, dropped, truncated };

struct row_outcome {
    row_status status = row_status::read;
    bool split = false; // a newline inside the row
    int bad_char = 0;   // dropped: the character that ended the row
    int bad_line = 0;   // dropped: its line
    std::string rest;   // dropped: the rest of its line
};

row_outcome pla_read_cube(std::FILE* in, const cube_desc& d, pla_record& pla, int& line);
