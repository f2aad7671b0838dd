// Test fixture: a scratch directory as the current directory, an
// installation with a database of the test's own (or the sample's), the
// console and the report captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "placer/state.h"

namespace placer::test {

std::string slurp(const std::filesystem::path& p);
void spit(const std::filesystem::path& p, const std::string& text);

// The sample database's text.
std::string sample_db();

class placer_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A database for the run (written to the installation's dat/).
    void use_db(const std::string& text);
    // Opens the installation's database in R and a report to capture, as
    // start-up and Open_design would, for tests of the resident routines.
    void open_db_and_report();
    std::string console();  // what the console got so far
    std::string report();   // what the report got so far (in-process)
    int run_placer(const std::vector<std::string>& args);

    std::filesystem::path dir, inst, old_cwd;
    std::FILE* con_file = nullptr;
    std::FILE* in_file = nullptr;
};

}  // namespace placer::test
