// The log stream (a log file named by the program, else the console), the
// run banner, and the data directory of the installation.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/files.h"

// Path of a file of the data directory: the KAVRIN value with '\' read as
// '/', a '/' when it does not end with one, "dat/", the name; without
// KAVRIN the bare name.
std::string data_file_path(std::string_view name);
// The largest installation text file read whole (message file, parse.msg):
// real ones are some kilobytes.
inline constexpr std::size_t installation_file_limit = 1u << 20;
file_ptr open_data_file(std::string_view name);

std::FILE* log_stream();
void log_set_console();
void log_open(const std::string& log_name, std::string_view program_name);
void log_close();
void print_banner(std::FILE* stream, std::string_view program_name);
