// zlmform's command line: mode, next program, output, the directory of the
// help and choice-list files, and the top row of the forms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class form_mode { design, ctl };

struct run_config {
    form_mode mode = form_mode::design;
    std::string next_program;       // first argument, unchanged
    std::string output = "TXT.ZLM"; // design source or CTL file
    bool output_given = false;      // two or more arguments: a hand-over follows a save
    std::string list_file = "TXT.KVL";
    std::string help_file = "ZLMFORM.HLP";
    int top_row = 0;                // 0 or 1, so the forms fit a 25-row screen
};

// The arguments after the program's name; those past the fourth are ignored.
run_config parse_command_line(const std::vector<std::string>& args);

// A decimal number as the top row is read: leading blanks, an optional
// sign, the digits up to the first other character; 0 without digits.
long read_decimal(std::string_view text);

// "_" and the output's last path component up to its first '.'.
std::string default_chip_name(std::string_view output);
