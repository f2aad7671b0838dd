// Helpers for the tests of the device database reader and the decoder:
// a database text read through a temporary file, with what the reader
// printed on the standard output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "unburnx/cpld_pdf.h"

// A small device: 6 pins, row length 4 (inputs in columns 0/1 and 2/3),
// one block of three rows at fuses 4 to 15 (row 0 special), two outputs
// with two architecture fuses each at fuses 16 to 19.
inline const std::string vexatst_db = R"(1
VEXATST 2 6 0 4 0 2 0 0
VEXATST block
1000
 1 1 1
 2 2 3 4
 3 2 8 9
 5 1 2
 6 1 6
 7 1 5
-9
3000 1
 1 2 4 0 3
   0 0 2 0 2 1 8
   1 2 2 2 2 3 9
-9
2000 1
 1 3 0 2 1 4
   900 2 3 1 1 4 1 2
   10 0 2 3 4
   -1
-9
4000
 110 2 16 3 18 4
 130 2 17 3 19 4
-9
-99
)";

struct read_result {
    cpld_device_rec* device = nullptr;
    std::string printed;
};

inline read_result read_pdf_text(const std::string& text, const std::string& name) {
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    cpld_pdf_set_file(f);
    testing::internal::CaptureStdout();
    read_result r;
    r.device = read_cpld_pdf(name);
    r.printed = testing::internal::GetCapturedStdout();
    cpld_pdf_set_file(nullptr);
    std::fclose(f);
    return r;
}

inline std::string read_file_text(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::getc(f)) != EOF) text += static_cast<char>(c);
        std::fclose(f);
    }
    return text;
}

// Replaces the first occurrence of `from` (which must be there).
inline std::string with(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}
