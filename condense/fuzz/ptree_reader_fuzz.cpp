// Fuzz target of the parse-tree reader: the input is a parse-tree file,
// read whole by the dump tool's walk (header, flags, header items, CHIP
// statement, pin lists, groups, 703 and 801 sections, every statement and
// every equation by number, the signal list), in condense's build, in
// condense's one-equation mode and in zlmjoin's build.
#include <cstdint>
#include <cstdio>

#include "condense/fuzz/fuzz_support.h"
#include "ptree/ptree.h"
#include "ptree/tools/dump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = fuzz::put("KAVRIN2.TRE", {reinterpret_cast<const char*>(data), size});
    static std::FILE* sink = std::fopen("/dev/null", "w");
    for (int mode = 0; mode < 3; ++mode) {
        msg_reset();
        const std::uint32_t before = zalloc_total();
        tredump_options o;
        o.one_eqn = mode == 1;
        o.zlmjoin = mode == 2;
        o.file = file;
        fuzz::guarded([&] { tredump_run(o, sink); });
        ptre_finish();
        ptre_set_one_eqn(false);
        common_set_program(program_id::condense);
        static const char* const names[] = {"parse-tree reader", "parse-tree reader, one equation at a time",
                                            "parse-tree reader, zlmjoin's build"};
        fuzz::expect_total(before, names[mode]);
    }
    return 0;
}
