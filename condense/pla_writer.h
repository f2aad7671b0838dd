// The PLA file condense writes: one group per equation with its "#DVQ"
// directive lines, or one multiple-output group with -mo.
#pragma once

#include <cstdio>
#include <string>

#include "condense/equation.h"
#include "condense/kit/pla.h"

void pla_writer_reset();
void pla_put_filename(std::FILE* out);
void pla_put_header(std::FILE* out);
void pla_put_names(std::FILE* out, int first, int end, const char* keyword);
std::string pla_label(int signal);

// One group for one equation (one output).
void pla_put_eqn(eqn_record* record);
void pla_put_endgrp(std::FILE* out);
void write_signal_groups();
void pla_put_totals(std::FILE* out);

// The covers of a group from an equation record's term lists, for one
// output column.
void pla_put_eqn_cover(eqn_record* record, pla_record& pla, const cube_desc& desc, int column);
// Writes one group of a PLA record: type line, sizes, labels, phase,
// count, rows, end.
void pla_put_group(std::FILE* out, const pla_record& pla, const cube_desc& desc, const eqn_head* head);
std::string pla_put_row(const cube_desc& desc, const set_word* cube, const char* outputs);

// The multiple-output group of -mo.
void pla_put_mo_group(std::FILE* out, pla_record& pla, const cube_desc& desc);
