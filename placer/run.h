// placer's run: start-up, options, the fixed order of the passes and the
// closing lines; answers the exit code.
#pragma once

#include <string>
#include <vector>

namespace placer {

// args without the program name. Answers the exit code (-2, -4 as such).
int run(const std::vector<std::string>& args);

}  // namespace placer
