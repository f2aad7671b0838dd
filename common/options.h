// The option table of unburn and unburnx: declared names, a given flag
// and a value each, and the rule that turns a value into a file name.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

void set_valid_options(std::initializer_list<std::string_view> names);
void parse_options(int argc, char** argv); // argv[0] is the program name
void set_option(std::string_view word, std::string_view value);
bool option_given(std::string_view name);
std::string option_file_name(std::string_view name, std::string_view base, std::string_view extension);
int option_name_unique(std::string_view name);
std::size_t find_ext_dot(std::string_view file_name);
bool option_unmatched();
const std::string* option_value(std::string_view name); // null when none
void options_reset();
