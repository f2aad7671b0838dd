// The fitter device database: the installed one, the scrambled copy
// beside the program, and the plain working copy a run makes from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace placer {

// Scrambles (or descrambles: it is its own inverse) whole blocks of 256
// records of 128 bytes: word k of a block is xor'ed with table word k.
void scramble(std::vector<std::uint8_t>& bytes);

// The installed database's name: KAVRIN + "dat/Placer.PDF", without
// KAVRIN "Placer.PDF", found blind to case.
std::string installed_db_name();

// Writes placer.pdf from the scrambled copy; true when a copy was made.
bool Unpack_pdf(const std::string& installed);

// Start-up: makes the working copy when it can and opens the database;
// without one, the F015 line and exit -4.
void locate_db();

// Erases the working copy when this run made it.
void erase_copy();

}  // namespace placer
