/*
 * Hands the arguments to zlmjoin_main and returns its result.
 */
#include "zlmjoin/run.h"

int main(int argc, char** argv) { return zlmjoin_main(argc, argv); }
