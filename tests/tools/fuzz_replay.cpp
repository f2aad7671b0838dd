// Runs a fuzz target over files and folders of inputs, one call per file,
// in name order: the seeds and the regression cases of every target.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

// Defined by the fuzz target linked with this main, which stands in for libFuzzer's own driver.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Returns 1 only when the file cannot be opened; the target's return value is ignored.
static int run_file(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fuzz_replay: cannot read %s\n", p.c_str());
        return 1;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}

int main(int argc, char** argv)
{
    int failed = 0, count = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(arg)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(arg))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.push_back(arg);
        }
        // Directory iteration has no fixed order, so sorting makes runs repeatable; the arguments
        // themselves keep their order.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            // An unreadable file marks the run as failed without stopping the rest.
            failed |= run_file(f);
            ++count;
        }
    }
    // An empty folder must not pass as success.
    if (count == 0) {
        std::fprintf(stderr, "fuzz_replay: no inputs\n");
        return 1;
    }
    std::printf("fuzz_replay: %d inputs\n", count);
    return failed;
}
