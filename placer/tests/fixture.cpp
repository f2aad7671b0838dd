/*
 * Gives each test a scratch directory, a database and temporary files in place of the console and
 * the input. SetUp points the run state R at these, and TearDown lets go of them before deleting
 * the directory. Output is read back through console and report while the streams are still open.
 */
#include "placer/tests/fixture.h"

#include <fstream>
#include <random>
#include <sstream>

#include "placer/passes.h"
#include "placer/run.h"
#include "platform/process.h"

namespace placer::test {

// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::string sample_db() { return slurp(std::filesystem::path(SAMPLE_DIR) / "dat" / "Placer.PDF"); }

void placer_test::SetUp() {
    old_cwd = std::filesystem::current_path();
    std::random_device rd;
    do {
        dir = std::filesystem::temp_directory_path() / ("placer-test-" + std::to_string(rd()) + std::to_string(rd()));
    } while (!std::filesystem::create_directory(dir));
    inst = dir / "inst";
    std::filesystem::create_directories(inst / "dat");
    std::filesystem::create_directories(dir / "work");
    std::filesystem::current_path(dir / "work");
    os_set_env("KAVRIN", inst.string());
    use_db(sample_db());
    reset_run_state();
    reset_pass_table();
    con_file = std::tmpfile();
    in_file = std::tmpfile();
    R.console = con_file;
    R.input = in_file;
    R.self_path = (dir / "bin" / "placer").string(); // no scrambled copy beside it
}

void placer_test::TearDown() {
    // Resets R before closing the files it points to, and leaves the scratch directory before
    // removing it.
    reset_run_state();
    reset_pass_table();
    if (con_file) std::fclose(con_file);
    if (in_file) std::fclose(in_file);
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(dir);
    os_unset_env("KAVRIN");
}

void placer_test::use_db(const std::string& text) { spit(inst / "dat" / "Placer.PDF", text); }

void placer_test::open_db_and_report() {
    R.db.reset(std::fopen((inst / "dat" / "Placer.PDF").c_str(), "rb"));
    R.report.reset(std::fopen((dir / "work" / "test.Rpt").c_str(), "w+"));
}

// Returns everything written since the file was opened. Reading stops at the end, so later output
// is appended.
std::string placer_test::console() {
    std::fflush(con_file);
    std::rewind(con_file);
    std::string s;
    int c;
    while ((c = std::fgetc(con_file)) != EOF) s.push_back(static_cast<char>(c));
    return s;
}

std::string placer_test::report() {
    if (!R.report) return slurp(dir / "work" / "test.Rpt");
    // The file is read through a second handle, which sees only flushed text.
    std::fflush(R.report.get());
    return slurp(dir / "work" / "test.Rpt");
}

int placer_test::run_placer(const std::vector<std::string>& args) { return run(args); }

}  // namespace placer::test
