// Test support for the device families and their databases: a temporary
// installation (KAVRIN points at it) holding the sample message file and
// device table and the databases a test writes, and counted-memory checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "common/heap.h"
#include "common/msg.h"
#include "common/profile.h"
#include "common/unwind.h"
#include "common/zalloc.h"

namespace devices_testing {

inline void heap_error_hook(const zmalloc_error& e) { ADD_FAILURE() << "heap error code " << e.code; }

inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Number of lines of a text whose every line ends with a newline.
inline int lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

class install_test : public ::testing::Test {
protected:
    void SetUp() override {
        common_set_program(program_id::condense);
        zmalloc_set_hook(heap_error_hook);
        msg_reset();
        if (const char* k = std::getenv("KAVRIN")) saved_kavrin_ = k;
        std::random_device random;
        root_ = std::filesystem::temp_directory_path() /
                ("kv_devices_" + std::to_string(random()) + "_" + std::to_string(random()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "dat");
        ::setenv("KAVRIN", root_.string().c_str(), 1);
        baseline_ = zalloc_total();
    }
    void TearDown() override {
        msg_close_file();
        if (saved_kavrin_)
            ::setenv("KAVRIN", saved_kavrin_->c_str(), 1);
        else
            ::unsetenv("KAVRIN");
        std::filesystem::remove_all(root_);
    }

    void install(const std::string& name, const std::string& text) {
        std::ofstream out(root_ / "dat" / name, std::ios::binary);
        out << text;
    }
    void install_sample(const std::string& name) {
        install(name, read_text(std::filesystem::path(KAVRIN_SAMPLE) / "dat" / name));
    }
    void install_fixture(const std::string& name, const std::string& as) {
        install(as, read_text(std::filesystem::path(DEVICES_FIXTURES) / name));
    }
    // The message file of the sample, so that fatal messages have texts.
    void open_messages() {
        install_sample("CONDENSE.MSG");
        msg_open_file("CONDENSE.MSG");
    }

    // Runs f and gives the number of the fatal message it ended with (0
    // when it returned normally).
    template <class F> int fatal_number(F f) {
        try {
            f();
        } catch (const main_unwind&) {
            const std::string& text = msg_buffer();
            const std::size_t at = text.find("FATAL ");
            return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 6);
        }
        return 0;
    }

    std::uint32_t baseline_ = 0;

private:
    std::filesystem::path root_;
    std::optional<std::string> saved_kavrin_;
};

} // namespace devices_testing
