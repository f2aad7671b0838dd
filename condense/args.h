// condense's command line: the two kind words, the options, the default
// file names, and the table of faults that is reported after the banner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum : int { kind_unset = 0, kind_tre = 1, kind_pla = 2, kind_blif = 3 };

struct arg_entry {
    int kind = 0; // 1 error, 2 warning, 21 help
    int number = 0;
    std::string text;
};

struct run_options {
    int input_kind = kind_unset;
    int output_kind = kind_unset;
    std::string input, output, aux_input, aux_output, log;
    bool auxi = false, auxo = false, one_eqn = false, xor_split = false, min = false, mo = false, typef = false,
         debug = false, a = false, ao = false, ah = false, al = false, d = false, t = false, dt = false;
    std::int16_t p = 0;  // product-term limit for splitting, 0 when not given
    bool processing = false;
    bool help = false;
    std::vector<arg_entry> errors; // at most 7 entries
    std::string base = "KAVRIN2";
};

run_options& run_opts();
void run_opts_reset();

void parse_args(int argc, char** argv, std::string_view tag);
void report_arg_errors();

int polarity_mode();
std::string make_file_name(const std::string* text, std::string_view base, std::string_view extension);
std::size_t ext_pos(std::string& name);

// Argument classes.
enum arg_class : int {
    arg_other = 0,
    arg_tre = 1,
    arg_pla = 2,
    arg_blif = 3,
    arg_help = 20,
    arg_log, arg_opt_pla, arg_opt_tre, arg_auxi, arg_auxo, arg_xor, arg_min, arg_mo, arg_typef,
    arg_a, arg_ao, arg_ah, arg_al, arg_d, arg_t, arg_dt, arg_p, arg_1eqn, arg_debug,
};
int arg_kind(std::string_view word);
