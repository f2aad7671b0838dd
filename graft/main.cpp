/*
 * Passes the command line to graft_run and returns its code as the exit status.
 */
#include "graft/graft.h"

int main(int argc, char** argv) { return graft_run(argc, argv); }
