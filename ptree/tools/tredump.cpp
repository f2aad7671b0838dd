// tredump [--zlmjoin] [--1eqn] FILE: prints a parse tree as the library
// reads it. Exit 0 when the file reads, else the library's answer code.
#include <cstdio>
#include <cstring>

#include "common/unwind.h"
#include "ptree/tools/dump.h"

int main(int argc, char** argv) {
    tredump_options options;
    bool have_file = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--zlmjoin") == 0) {
            options.zlmjoin = true;
        } else if (std::strcmp(argv[i], "--1eqn") == 0) {
            options.one_eqn = true;
        } else if (!have_file && argv[i][0] != '-') {
            options.file = argv[i];
            have_file = true;
        } else {
            have_file = false;
            break;
        }
    }
    if (!have_file) {
        std::fputs("usage: tredump [--zlmjoin] [--1eqn] FILE\n", stderr);
        return 64;
    }
    try {
        return tredump_run(options, stdout);
    } catch (const main_unwind&) {
        return 1; // a fatal message of the library (message 90) or of the allocation
    }
}
