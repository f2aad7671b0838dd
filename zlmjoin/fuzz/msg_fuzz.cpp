// The message file and the device list on any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zlmjoin/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    msgin_text(text);
    for (int n = 0; n < 100; ++n) (void)msg_format(msg_text(n), {n, std::string("x")});
    kvlin_text(text);
    for (const choice_entry& e : device_table().entries) (void)choice_key(device_table(), e.text);
    return 0;
}
