// tre_fixture DESCRIPTION OUTPUT: writes the parse tree a description gives.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ptree/tests/fixture_writer/tre_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: tre_fixture DESCRIPTION OUTPUT\n", stderr);
        return 64;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tre_fixture: cannot read %s\n", argv[1]);
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string tre, error;
    if (!tre_describe(text.str(), tre, error)) {
        std::fprintf(stderr, "tre_fixture: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The output is opened only once the whole description has been read, so a description in
    // error leaves an existing OUTPUT file as it was.
    std::ofstream out(argv[2], std::ios::binary);
    out << tre;
    // A failed open shows here too, since the stream then tests false.
    return out ? 0 : 2;
}
