// Fuzz target: any bytes as the JEDEC map of a VEXA device, run through
// the whole program against the sample database in both modes, with the
// device word of the map and with each sample device given by -dev.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/profile.h"
#include "unburnx/unburnx.h"

namespace {

int run_once(const std::string& path, const char* dev, bool rewrite) {
    unburnx_reset();
    const std::string log = path + ".log";
    std::vector<std::string> args = {"unburnx", path, "-log", log};
    if (dev) {
        args.push_back("-dev");
        args.push_back(dev);
    }
    if (rewrite) args.push_back("-jdm");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return unburnx_run(static_cast<int>(args.size()), argv.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/unburnx_fuzz_XXXXXX";
        const char* d = mkdtemp(tmpl);
        if (!d) return 0;
        dir = d;
        setenv("KAVRIN", SAMPLE_DIR, 1);
        common_set_program(program_id::unburnx);
    }
    const std::string path = dir + "/in.jed";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    run_once(path, nullptr, false);
    run_once(path, nullptr, true);
    for (const char* dev : {"VEXA100", "VEXA110", "VEXA215"}) run_once(path, dev, false);
    unburnx_reset();
    return 0;
}
