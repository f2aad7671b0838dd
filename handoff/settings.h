// The files and text rules of handoff that need no screen: the settings
// line of HANDOFF.DAT and its saved form, the setup's items and cycles,
// the first item of ZZZ.INP, and the rules that turn received chunks into
// screen and capture bytes.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* handoff_dat = "HANDOFF.DAT";
inline constexpr const char* zzz_inp = "ZZZ.INP";
inline constexpr const char* default_settings = "COM1: 2400,E,7,1";

inline constexpr unsigned char ch_xoff = 19;
inline constexpr unsigned char ch_xon = 17;
inline constexpr unsigned char ch_lf = 10;
inline constexpr unsigned char ch_cr = 13;
inline constexpr unsigned char ch_bell = 7;
inline constexpr unsigned char ch_bs = 8;
inline constexpr unsigned char ch_left = 29;   // cursor one column left, no erase
inline constexpr unsigned char ch_eof = 26;    // Ctrl-Z

// The first line of a text: up to CR or LF; a Ctrl-Z ends the text.
std::string first_line(std::string_view text);

// Reads the first line of a file whole. False with errno's reason when
// the file cannot be opened or read; missing tells a missing file apart.
bool read_first_line(const std::string& name, std::string& line, std::string& reason, bool& missing);

// Writes a file of the given bytes beside its name and renames it into
// place; the old file stays when anything fails. False with a reason.
bool write_replacing(const std::string& name, std::string_view bytes, std::string& reason);

// The five values of the setup screen as they are edited.
struct setup_values {
    std::string port;     // "COM1:" or "COM2:" (another text is kept)
    long baud = 0;
    std::string parity;   // as shown: a letter or a word
    long data_bits = 0;
    long stop_bits = 0;
    bool operator==(const setup_values&) const = default;
};

// Reads the four comma-separated items of a settings line as the setup
// does: a text (the port in its first five characters, then the baud
// rate), a text (parity), a number (data bits), a number (stop bits).
// False with a reason when there are not four items or the bits are not
// numbers.
bool setup_read(std::string_view line, setup_values& out, std::string& reason);

// The saved settings line, CR LF included, each number with one blank
// before and one after it: "COM2: 1200 ,O, 7 , 2 " CR LF.
std::string setup_line(const setup_values& v);

// A number as shown: one blank before its digits (a minus sign there).
std::string shown_number(long v);

// One step along each value's cycle.
std::string next_port(const std::string& port);
long next_baud(long baud);               // a rate not in the list gives 75
std::string next_parity(const std::string& shown);
long next_data_bits(long bits);
long next_stop_bits(long bits);
// The parity letter a shown value is kept as.
std::string parity_letter(const std::string& shown);
// Parity N with 4 data bits, or another parity with 8, is refused.
bool combination_refused(const setup_values& v);

// The first item of ZZZ.INP's text: leading blanks skipped, up to the
// first comma or line end, a quoted item up to its closing quote; '\'
// read as '/'.
std::string zzz_first_item(std::string_view text);
// The name of the file to send from ZZZ.INP, found blind to case; empty
// when the file is missing or unreadable.
std::string read_zzz_inp();

// A received chunk with every line feed removed and every backspace
// turned into character 29.
std::string received_filter(std::string_view chunk);
// The capture bytes of a filtered chunk: each carriage return followed
// by a line feed.
std::string capture_bytes(std::string_view filtered);
