// The two recovery points of a run. A fatal message unwinds to the run's
// point (set by the program's main before its options are read), an error
// to the point of the current reading phase. Both are thrown as these
// types and caught where the program sets the point; library code never
// swallows them.
#pragma once

struct main_unwind {
    int value = 1; // 1 for every fatal unwind; other values are the caller's own
};

struct phase_unwind {
    int value = 1;
};
