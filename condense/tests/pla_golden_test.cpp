// condense tre pla on small designs, compared byte for byte with PLA
// files written by hand from the format.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PlaGolden, DesignsAsWrittenByHand) {
    struct row {
        const char* design;
        const char* options;
        const char* golden;
    } rows[] = {
        {"demo.TRE", "", "demo.PLA"},
        {"forms.TRE", "", "forms.PLA"},
        {"demo.TRE", "-mo", "demo-mo.PLA"},
    };
    const fs::path data = fs::path(DESIGNS_DIR);
    for (const row& r : rows) {
        const fs::path work = fs::temp_directory_path() / ("kv-golden-" + std::to_string(::getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        fs::copy_file(data / r.design, work / "KAVRIN2.TRE");
        const std::string cmd = "cd '" + work.string() + "' && KAVRIN='" + SAMPLE_DIR + "' '" + CONDENSE_EXE +
                                "' tre pla " + r.options + " >/dev/null 2>&1 </dev/null";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << r.design << " " << r.options;
        EXPECT_EQ(read(work / "KAVRIN2.PLA"), read(data / r.golden)) << r.design << " " << r.options;
        fs::remove_all(work);
    }
}

} // namespace
