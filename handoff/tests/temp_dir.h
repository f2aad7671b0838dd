// A directory of its own for one test, removed after it; optionally the
// working directory while the test runs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

struct temp_dir {
    std::string path;
    std::filesystem::path was;
    bool entered = false;
    temp_dir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "handoff-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) path = tmpl;
    }
    ~temp_dir() {
        if (entered) std::filesystem::current_path(was);
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // Makes this the working directory until the end of the test.
    void enter() {
        was = std::filesystem::current_path();
        std::filesystem::current_path(path);
        entered = true;
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path + "/" + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path + "/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path + "/" + name); }
};
