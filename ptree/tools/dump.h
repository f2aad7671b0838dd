// The work of the tredump tool: opens a parse tree through the library
// and prints what the programs would get from it.
//
// Output, one item a line:
//   header NAME | header none
//   flags [F1][F2][F3][F4][F5][F6]
//   number N
//   item T "TEXT" | item T absent CODE        (T from 85 to 90)
//   chip NODE
//   pins1 COUNT pins P nodes N, then "  I NODE" per entry (I from 1)
//   pins2 COUNT, pins3 COUNT, each with its entries
//   group NODE | sec703 NODE | sec801 NODE
//   values 51=V 52=V 53=V 54=V 55=V 56=V 57=V 58=V 59=V 64=V 521=V
//   section T "TEXT" items N | equations none
//   eqn on|off NODE                           (each statement in order)
//   byno N NODE | byno N absent               (condense: by number)
//   signals COUNT, then "  I "NAME" flag F storage S text "TEXT"" per entry
// A NODE prints as (TOKEN ["TEXT"] [#LIST:NUMBER] CHILD...), a missing
// text as nothing; entry names print as stored (zlmjoin's with their flag
// character).
#pragma once

#include <cstdio>
#include <string>

struct tredump_options {
    bool zlmjoin = false;
    bool one_eqn = false;
    std::string file;
};

// The library's answer code of the first step that failed, else 0.
int tredump_run(const tredump_options& options, std::FILE* out);
