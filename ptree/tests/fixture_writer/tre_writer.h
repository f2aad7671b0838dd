// Writes KAVRIN2.TRE parse-tree text from a compact description, for the
// tests. One directive a line; blank lines and lines starting with '#'
// are passed over.
//
//   crlf                     the following lines end in CR LF
//   head TEXT                the header line, as given
//   number N                 the header-number line "1 N"
//   item TOKEN [TEXT]        a header item (level 1)
//   items                    the six header items 85 to 90 without text
//   endhdr                   -2 -2
//   chip DEVICE PINS [NAME]  1 60 / 2 1 NAME / 2 DEVICE PINS
//   pin TREE...              pin records, each tree at level 2
//   endlist                  -3 -3
//   group NAME MEMBER...     2 512 / 3 1 NAME / 3 1 MEMBER ... / -200 -200
//   s703 T1 T2 TREE...       2 703 / 3 1 T1 / 3 1 T2 / members / -102 -102
//   s801 TEXT, s802 TEXT     2 801 / 3 1 TEXT / -103 -103 (-104 for 802)
//   eqns [LEVEL [TEXT]]      LEVEL 65 (level 3 when not given)
//   on, off                  state marks 300 and 301 at the section's level
//   s TREE                   a statement (or item) at the section's level
//   endeqns                  -5 -5
//   sec81 [LEVEL]            LEVEL 81 (level 3); part2 gives LEVEL 82
//   end81                    -4 -4
//   sec71 [LEVEL]            LEVEL 71 (level 4); end71 gives -6 -6
//   single TOKEN             3 TOKEN (the single records 523 and 524)
//   end                      -9 -9
//   at LEVEL TREE...         trees whose roots stand at LEVEL
//   raw LEVEL TOKEN [TEXT]   one record as given
//   line TEXT                one line as given
//   ctrlz                    a Ctrl-Z byte
//
// A TREE is a word or (HEAD ["TEXT"] TREE...). A word that is a number
// is a record of that token; an operator word is its token (+ 16, * 17,
// / 18, :+: 14, :*: 15, = 24, := 10, *= 700, vcc 74, gnd 75, nc 73,
// pwr 77, on 300, off 301, if 40, case 35); any other word is an
// identifier, token 1 with the word as its text. "TEXT" gives a numbered
// or operator head a text. Children stand one level below their parent.
#pragma once

#include <string>

// False, with the line and reason in error, for a description it cannot read.
bool tre_describe(const std::string& description, std::string& out, std::string& error);
