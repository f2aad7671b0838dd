// A scratch directory for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

// Gives a test a directory of its own to write sample files into, and reads files back whole; both
// directions are binary, so CR LF pairs in a test's text survive.
struct temp_dir {
    std::filesystem::path root;
    temp_dir() {
        static int serial = 0;
        // The process id separates parallel test programs, and the counter separates directories
        // within one.
        root = std::filesystem::temp_directory_path() /
               ("kv-zlmform-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(root);
    }
    ~temp_dir() {
        // With the error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string path(const std::string& name) const { return (root / name).string(); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(root / name, std::ios::binary) << text;
    }
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
