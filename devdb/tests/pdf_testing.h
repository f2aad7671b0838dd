// Test support: a temporary installation holding dat/KVLPDF.PDF, small
// databases written from parts, and list readers for the records.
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
#include <vector>

#include "common/heap.h"
#include "common/msg.h"
#include "common/profile.h"
#include "common/zalloc.h"
#include "devdb/pdf.h"

namespace pdf_testing {

// A small device DEV: index, an 11-line header (cells 1, 2, 3 and 65, one
// kind code 0, one row code 0) at line 3, the cell section at line 14.
struct db_text {
    std::string index = "1\nDEV 3 14 0 0\n";
    std::string header = "24 132 44\n0\n4\n1 2 3 65\n0\n0\n0\n1\n0\n1\n0\n";
    std::string options = "0\n0 0\n"; // option count, lists A and B
    std::string cells = "8 0 1\n8 8 1\n8 16 1\n8 24 1\n";
    std::string array = "0 0 0 0 0\n1 1 1 1\n";
    std::string statements = "-9\n";
    std::string text() const { return index + header + options + cells + array + statements; }
};

inline void heap_error_hook(const zmalloc_error& e) { ADD_FAILURE() << "heap error code " << e.code; }

class pdf_test : public ::testing::Test {
protected:
    void SetUp() override {
        common_set_program(program_id::unburn); // a zero-size request would reach the heap
        zmalloc_set_hook(heap_error_hook);
        msg_reset();
        if (const char* k = std::getenv("KAVRIN")) saved_kavrin_ = k;
        // Test processes may run side by side: a random directory each.
        std::random_device random;
        root_ = std::filesystem::temp_directory_path() /
                ("kv_devdb_" + std::to_string(random()) + "_" + std::to_string(random()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "dat");
        ::setenv("KAVRIN", root_.string().c_str(), 1);
        baseline_ = zalloc_total();
    }
    void TearDown() override {
        if (saved_kavrin_)
            ::setenv("KAVRIN", saved_kavrin_->c_str(), 1);
        else
            ::unsetenv("KAVRIN");
        std::filesystem::remove_all(root_);
    }

    void install(const std::string& text) {
        std::ofstream out(root_ / "dat" / "KVLPDF.PDF", std::ios::binary);
        out << text;
    }
    void install_fixture(const std::string& name) {
        std::ifstream in(std::filesystem::path(DEVDB_FIXTURES) / name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        std::ostringstream text;
        text << in.rdbuf();
        install(text.str());
    }
    void remove_database() { std::filesystem::remove(root_ / "dat" / "KVLPDF.PDF"); }

    pdf_result read(std::string name, std::string_view kept = "") { return read_pdf(name, kept); }

    // Reads, checks the status and, on failure, that nothing is left.
    pdf_result read_expect(const std::string& name, int status, std::string_view kept = "") {
        pdf_result r = read(name, kept);
        EXPECT_EQ(r.status, status);
        if (r.status != 0) {
            EXPECT_EQ(r.device, nullptr);
            EXPECT_EQ(r.array, nullptr);
            EXPECT_EQ(zalloc_total(), baseline_);
        }
        return r;
    }

    void release(pdf_result& r) {
        pdf_free(r.device, r.array);
        r = pdf_result{};
        EXPECT_EQ(zalloc_total(), baseline_);
    }

    std::uint32_t baseline_ = 0;

private:
    std::filesystem::path root_;
    std::optional<std::string> saved_kavrin_;
};

inline std::vector<int> nums(const pdf_num* list) {
    std::vector<int> out;
    for (; list; list = list->next) out.push_back(list->value);
    return out;
}

// A word list up to and including its -1; empty for a null list.
inline std::vector<int> words(const std::int16_t* list) {
    std::vector<int> out;
    if (!list) return out;
    for (;; ++list) {
        out.push_back(*list);
        if (*list == -1) break;
    }
    return out;
}

inline std::vector<int> array_of(const std::int16_t* a, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(a[i]);
    return out;
}

inline std::vector<int> cell_numbers(const pdf_device* d) {
    std::vector<int> out;
    for (const pdf_cell* c = d->cells; c; c = c->next) out.push_back(c->cell_number);
    return out;
}

// The cell of that number read last (the first in the list).
inline const pdf_cell* cell(const pdf_device* d, int number) {
    for (const pdf_cell* c = d->cells; c; c = c->next)
        if (c->cell_number == number) return c;
    return nullptr;
}

} // namespace pdf_testing
