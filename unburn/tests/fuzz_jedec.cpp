// Fuzz target: any bytes as a JEDEC map, read against the sample 16V8 and
// 22V10 descriptions in both modes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/msg.h"
#include "common/options.h"
#include "common/profile.h"
#include "common/zalloc.h"
#include "unburn/unburn.h"

// Writes the input bytes to one scratch file and runs unburn on it three times in the same
// process: with the device taken from the map, as 16V8, and as 22V10 in rewrite mode. The
// directory, KAVRIN and the program identity are set up on the first input and kept for later
// ones. Because the program's state also outlives a run, it has to be reset before each command
// line.
int run_once(const std::string& path, const char* dev, bool rewrite);

// The scratch directory of the runs, removed at exit.
struct scratch_dir {
    std::string path;
    ~scratch_dir() {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static scratch_dir scratch;
    std::string& dir = scratch.path;
    if (dir.empty()) {
        char tmpl[] = "/tmp/unburn_fuzz_XXXXXX";
        const char* d = mkdtemp(tmpl);
        if (!d) return 0;
        dir = d;
        setenv("KAVRIN", SAMPLE_DIR, 1);
        common_set_program(program_id::unburn);
    }
    const std::string path = dir + "/in.jed";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    run_once(path, nullptr, false);
    run_once(path, "16V8", false);
    run_once(path, "22V10", true);
    return 0;
}

int run_once(const std::string& path, const char* dev, bool rewrite) {
    unburn_reset();
    std::string log = path + ".log";
    std::vector<std::string> args = {"unburn", path, "-log", log};
    if (dev) {
        args.push_back("-dev");
        args.push_back(dev);
    }
    if (rewrite) args.push_back("-jdm");
    else args.push_back("-sim");
    // The pointers lead into the strings of args, so args must be complete here and outlive the
    // call. The closing null is not counted in argc.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return unburn_run(static_cast<int>(args.size()), argv.data());
}
