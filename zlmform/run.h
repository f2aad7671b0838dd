// The zlmform run: command line, start-up in its order, the form loop, the
// ending, and what the hand-over needs. The program's main starts the
// screen between the two halves; tests run the second on a headless one.
#pragma once

#include <string>
#include <vector>

struct run_outcome {
    int exit_code = 0;
    bool hand_over = false; // replace the process by `program` with {".", output}
    std::string program;
    std::string output;
};

// Start-up before the screen: the command line, the check that the output
// is no input, the help and choice-list files. 0, or 1 after its message
// went to the standard error.
int zlmform_start(const std::vector<std::string>& args);

// On a started screen: the forms, the form loop, the save and the ending.
run_outcome zlmform_forms();
