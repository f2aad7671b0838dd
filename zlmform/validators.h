// The checks behind zlmform's form fields: chip name, device, and the
// columns of the PIN/NODE table, with the number-list and signal-name rules.
//
// A check reads the values it is given (trailing blanks already removed),
// answers accept, refuse or skip, and on a refusal leaves the message-line
// text in the state. The table checks share what the last P/N check found
// (the row's P/N and whether the row is used), the last expanded number
// list, and the remembered column defaults.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class check_result : int { refuse = 0, accept = 1, skip = 2 };

// An expanded number list, kept as its count and bounds only: a range such
// as 1..9999 is counted without storing its numbers.
struct number_list {
    std::int64_t count = 0;
    int minimum = 9999;
    int maximum = -1;
};

struct check_state {
    std::string current_pn;          // P/N read by the last P/N check (4 characters at most)
    bool row_used = false;           // cleared when the last P/N check found an empty row
    number_list list;                // the last list expanded
    std::int64_t number_count = 0;   // count of the last Number value that passed
    std::string dflt_pn = "PIN";     // remembered column defaults
    std::string dflt_storage;
    std::string dflt_io;
    int max_pins = 200;
    int max_nodes = 200;
    std::string message;             // text of the last refusal, for the message line
};

// Header fields.
check_result ValChipName(check_state& s, std::string_view value);
check_result ValDeviceName(check_state& s, std::string_view value);

// Table columns. `backward` is true when the cursor moves to an earlier
// column of the same row.
check_result ValPINNODE(check_state& s, std::string_view pn, std::string_view number);
check_result ValPinNumber(check_state& s, std::string_view number, bool backward);
check_result ValPinName(check_state& s, std::string_view number, std::string_view name, bool backward);
check_result ValPaired(check_state& s, std::string_view value);
check_result ValStorage(check_state& s, std::string_view value);
check_result ValIO(check_state& s, std::string_view value);

// The number check used by ValPinNumber and ValPinName: accept, skip (moving
// backward, an unused empty row, a lone '?') or refuse.
check_result check_pin_number(check_state& s, std::string_view number, bool backward);

// Syntax of a number list; positions in messages count from `start`.
check_result check_numlist_syntax(check_state& s, std::string_view list, int start);

// Expands a list that passed its syntax into s.list (count, minimum,
// maximum). A digit run of more than four digits refuses.
check_result parse_numlist(check_state& s, std::string_view list);
