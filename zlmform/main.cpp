#include <string>
#include <vector>

#include "platform/process.h"
#include "textwin/screen.h"
#include "zlmform/run.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (const int code = zlmform_start(args); code != 0) return code;
    tw::start();
    const run_outcome r = zlmform_forms();
    // The terminal is given back as it was before the next program takes
    // zlmform's place; when it cannot be started the run ends with 0.
    tw::end();
    if (r.hand_over) os_exec_search(r.program, {".", r.output});
    return r.exit_code;
}
