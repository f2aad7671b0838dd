// Fuzz target of the device table of parse.msg: the input is parse.msg;
// devices are looked up by number and by name and every field of the
// record found is read.
#include <cstdint>
#include <string>

#include "common/devtab.h"
#include "condense/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::put("dat/parse.msg", {reinterpret_cast<const char*>(data), size});
    msg_reset();
    const std::uint32_t before = zalloc_total();
    fuzz::guarded([] {
        for (const int number : {201, 203, 231, 244, 0, -1, 65535}) {
            if (devtab_by_number(number) != 0) continue;
            for (int k = 0; k <= 17; ++k) devtab_field(k);
        }
        for (const char* name : {"KVL18V8", "vexa236", "TVQ168", "", "#"}) {
            if (devtab_by_name(name) != 0) continue;
            for (int k = 0; k <= 17; ++k) devtab_field(k);
        }
    });
    fuzz::expect_total(before, "device table reader");
    return 0;
}
