// condense's side of the minimizer kit: the call-backs the kit makes into
// the program (counted allocation, fatal messages, bit counts, cube texts).
#pragma once

#include <string>

#include "condense/kit/kit_hooks.h"

struct cube_desc;

void kit_glue_init();
int bit_count(unsigned char byte);
// A cube in the row characters of the PLA file with "01" for its outputs,
// in one of two buffers so that two cubes can stand in one message.
const std::string& cube_text_1(const cube_desc& desc, const set_word* cube);
const std::string& cube_text_2(const cube_desc& desc, const set_word* cube);
