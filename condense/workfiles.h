// condense's work files. Results are written to TEMP.TRE and TEMP.PLA in
// the current directory and copied to their output names only at the end
// of a run without errors; TMPHEAD.TRE holds the parse-tree head while a
// run that may add nodes writes its equations.
#pragma once

#include <cstdio>
#include <string>

inline constexpr const char* temp_tre_name = "TEMP.TRE";
inline constexpr const char* temp_pla_name = "TEMP.PLA";
inline constexpr const char* temp_head_name = "TMPHEAD.TRE";

void open_work_files();
void close_work_files();
void settle_work_files();
void work_files_reset();
// Removes every work file that was opened; for a run that ends at once
// from inside a library.
void work_files_discard();

// The open streams (null when not open).
std::FILE* tre_out();
std::FILE* pla_out();
std::FILE* pla_in();
std::FILE* head_out();
std::FILE* tre_in(); // the input parse tree (or the aux input) as text
// The parse tree the run reads: the input, or the aux input of a PLA run.
const std::string& tre_in_name();

// Puts the head written to TMPHEAD.TRE in front of TEMP.TRE and reopens
// TEMP.TRE for more records at its end.
void put_head_in_front();

int copy_text_file(const std::string& from, const std::string& to);
int file_copy(const std::string& from, const std::string& to);
int file_append(const std::string& from, const std::string& to);
bool file_rename(const std::string& from, const std::string& to);
bool file_delete(const std::string& name);
bool file_exists(const std::string& name);
