// Keyed messages and the help text of the fitter device database, the
// run's end, and the number texts of the command line and the reports.
#pragma once

#include <string>
#include <string_view>

namespace placer {

// Finds key in the database, prints its text with %1 and %2 replaced,
// counts it and gives the run up when the level or the error count says so.
void Msg(std::string_view key, std::string_view text1, std::string_view text2);

// Prints the help section of the database and ends the run with 0.
[[noreturn]] void Show_help();

// Ends every orderly run: erases this run's working copy, closes the
// report, waits for a line under -P; -2 when the error count is negative.
[[noreturn]] void Quit(int code);

// An output the run cannot write ends it at once: a console line naming
// the file, then Quit(4).
[[noreturn]] void output_failed(std::string_view name);

// A text of at most 5 characters that reads as a 16-bit integer, else -99.
int Str_int(std::string_view s);
std::string Int_str(long long v);

// The report name as created: base + ".rpt" (PLA mode) or ".Rpt".
std::string report_as_created();

// The database's text up to its first byte 26, one line a call.
bool db_read_line(std::string& line);
void db_rewind();

}  // namespace placer
