// The readers of HANDOFF.DAT and ZZZ.INP on any bytes: the settings line
// read as the setup and as the port's open string, the first item of
// ZZZ.INP, and the received-chunk rules.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <termios.h>

#include "handoff/settings.h"
#include "platform/serial.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string line = first_line(text);

    setup_values v;
    std::string reason;
    if (setup_read(line, v, reason)) {
        // What the setup would save from a port of five characters reads
        // back the same.
        v.parity = parity_letter(v.parity);
        if (v.port.size() == 5 && v.port[0] != ' ' && v.port[0] != '\t') {
            setup_values back;
            if (!setup_read(first_line(setup_line(v)), back, reason) || !(back == v)) std::abort();
        }
        for (int i = 0; i < 12; ++i) {
            v.baud = next_baud(v.baud);
            v.parity = next_parity(v.parity);
            v.data_bits = next_data_bits(v.data_bits % 100000);
            v.stop_bits = next_stop_bits(v.stop_bits);
            v.port = next_port(v.port);
            (void)combination_refused(v);
        }
    }

    serial_settings s;
    if (serial_parse_open_string(line + ",CS,DS,CD", s, reason)) {
        termios t{};
        (void)serial_termios(s, t, reason);
    }

    const std::string name = zzz_first_item(text);
    if (name.find('\\') != std::string::npos || name.find('\n') != std::string::npos) std::abort();

    const std::string shown = received_filter(text);
    if (shown.find('\n') != std::string::npos || shown.find('\b') != std::string::npos) std::abort();
    const std::string captured = capture_bytes(shown);
    if (captured.size() < shown.size()) std::abort();
    return 0;
}
