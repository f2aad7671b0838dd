/*
 * Passes the arguments after the program name to placer::run; -2 exits as 254.
 */
#include <string>
#include <vector>

#include "placer/run.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return placer::run(args) & 0xFF;
}
