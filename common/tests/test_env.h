// A temporary installation for the tests of the shared services: KAVRIN
// points at it while a test runs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Lives as long as the test's installation: the destructor puts the variable back as it was and
// deletes the tree.
struct temp_install {
    std::filesystem::path root;
    std::string saved;
    // Tells an unset variable from one set to an empty text, so that either can be restored.
    bool had = false;

    temp_install() {
        // The process id keeps parallel runs apart, the serial number the installations within one
        // process.
        static int serial = 0;
        root = std::filesystem::temp_directory_path() /
               ("kv-common-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(root / "dat");
        if (const char* v = std::getenv("KAVRIN")) {
            had = true;
            saved = v;
        }
        ::setenv("KAVRIN", root.c_str(), 1);
    }
    ~temp_install() {
        if (had) ::setenv("KAVRIN", saved.c_str(), 1);
        else ::unsetenv("KAVRIN");
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void write(const std::string& name, const std::string& text) const {
        // Binary mode keeps CR LF and high bytes as given.
        std::ofstream(root / "dat" / name, std::ios::binary) << text;
    }
    std::string path(const std::string& name) const { return (root / name).string(); }
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
