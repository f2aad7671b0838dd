// The two files zlmform saves: the new design source file (declarations
// from the form, empty EQUATIONS and SIMULATION segments) and the schematic
// control (CTL) file of eight tagged lines, which it also reads back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The header values as the form holds them: trailing blanks removed,
// leading blanks and letter case kept.
struct header_values {
    std::string title, pattern, revision, author, company;
    std::string date;       // MM/DD/YY
    std::string chip_name;
    std::string device;
};

// One row of the PIN/NODE table (its row-number column is not saved).
struct pin_row {
    std::string pn, number, name, paired, storage, io;
};

// The design text for these values, LF line ends.
std::string new_design_text(const header_values& h, const std::vector<pin_row>& rows);

// The eight CTL lines for these values.
std::string ctl_text(const header_values& h);

// Each writer puts its text beside the output and renames it into place;
// 0, or -1 when the file cannot be created, written, closed or renamed, in
// which case an earlier file of that name is left as it was.
int write_new_design(const std::string& output, const header_values& h, const std::vector<pin_row>& rows);
int write_ctl(const std::string& output, const header_values& h);

// Longest word or value the CTL reader keeps.
inline constexpr std::size_t ctl_value_max = 80;

// Fills the values it reaches from a CTL file's text; values past an early
// end of the text keep what they held.
void read_ctl_text(std::string_view text, header_values& h);

// The same from a file; -1 (values untouched) when it cannot be opened.
int read_ctl(const std::string& name, header_values& h);
