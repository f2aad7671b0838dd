/*
 * The first call of root() builds the folder, fills it and sets the process-wide state; later
 * calls return the stored path, so every input of a process shares one installation.
 */
#include "condense/fuzz/fuzz_support.h"

#include <unistd.h>

namespace fuzz {

const std::filesystem::path& root() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv-fuzz-XXXXXX").string();
        // mkdtemp replaces the six X's in pattern itself, so the path is taken from it only
        // afterwards.
        if (!::mkdtemp(pattern.data())) std::abort();
        const std::filesystem::path p(pattern);
        std::filesystem::create_directories(p / "dat");
        for (const char* f : {"CONDENSE.MSG", "parse.msg", "VEXAPDF.PDF", "KVLEXMIN.PDF", "TVQPDF.PDF"}) {
            // A failed copy is ignored, leaving that file absent.
            std::error_code ec;
            std::filesystem::copy_file(std::filesystem::path(KAVRIN_SAMPLE_DIR) / "dat" / f, p / "dat" / f, ec);
        }
        ::setenv("KAVRIN", p.c_str(), 1);
        // The readers' plain-text complaints would only slow the fuzzer.
        if (!std::getenv("KAVRIN_FUZZ_VERBOSE")) {
            if (!std::freopen("/dev/null", "w", stdout)) std::abort();
        }
        common_set_program(program_id::condense);
        common_set_exit_cleanup([] { throw program_exit{}; });
        // The folder goes when the process ends.
        static struct remover {
            // Its own copy, because dir is completed later and so destroyed before this object.
            std::filesystem::path path;
            ~remover() {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } cleanup{p};
        return p;
    }();
    return dir;
}

} // namespace fuzz
