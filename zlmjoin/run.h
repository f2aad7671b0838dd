// zlmjoin's start-up, in its order, and the run.
#pragma once

// The whole program; returns the exit code (or never returns, when the
// process is replaced or cleanup_exit ends it).
int zlmjoin_main(int argc, char** argv);
