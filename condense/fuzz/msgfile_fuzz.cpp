// Fuzz target of the message file: the input is CONDENSE.MSG; messages are
// looked up in rising and falling order, missing ones included, and
// formatted with a text, a 16-bit and a 32-bit value.
#include <cstdint>

#include "condense/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::put("dat/CONDENSE.MSG", {reinterpret_cast<const char*>(data), size});
    msg_reset();
    static constexpr int numbers[] = {100, 101, 102, 150, 120, 501, 1012, 1012, 1026, 99, 60, 32767, 100, 11400, 5};
    const msg_value values[] = {msg_value("KAVRIN2.TRE"), msg_value(-32768), msg_value(2147483647L), msg_value("x")};
    fuzz::guarded([&] {
        msg_open_file("CONDENSE.MSG");
        for (const int n : numbers) msg_format(n, values);
    });
    fuzz::guarded([] { msg_close_file(); });
    msg_reset();
    return 0;
}
