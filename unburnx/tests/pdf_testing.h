// Helpers for the tests of the device database reader and the decoder:
// a database text read through a temporary file, with what the reader
// printed on the standard output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "unburnx/cpld_pdf.h"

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
