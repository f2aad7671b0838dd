// The device table of parse.msg: one record per device, found by number
// or by name; the current record stays until the next lookup.
#pragma once

#include <string>
#include <string_view>

// 0 found, -1 parse.msg not opened, -2 no such record (or no "#" line).
int devtab_by_number(int number);
int devtab_by_name(std::string_view name);
// Field k (1 to 13) of the current record; lists A (15) and B (16) as
// their bytes, one character per number; "NO" for any other k.
std::string devtab_field(int k);
