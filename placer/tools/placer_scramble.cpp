// placer_scramble IN OUT: scrambles a plain fitter device database into
// the form placer finds beside itself (or back: the scrambling is its own
// inverse).
#include <cstdio>
#include <vector>

#include "placer/db.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: placer_scramble IN OUT\n", stderr);
        return 2;
    }
    file_ptr in = os_open_input(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "placer_scramble: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    int c;
    while ((c = std::fgetc(in.get())) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
    placer::scramble(bytes);
    if (os_same_file(argv[1], argv[2])) {
        std::fputs("placer_scramble: the output is the input\n", stderr);
        return 1;
    }
    file_ptr out = os_create(argv[2], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size() || !os_close(out)) {
        std::fprintf(stderr, "placer_scramble: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
