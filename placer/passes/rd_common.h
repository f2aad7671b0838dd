// What the two design readers share: signal records for one equation.
#pragma once

#include <string>
#include <vector>

#include "placer/state.h"

namespace placer {

// One equation of target: its operator codes, a signal record with its
// product terms and inputs (each input Add_ref's the target's number).
// Undeclared inputs are reading faults; an undeclared target makes
// lnk_equ end the run as a corrupt design.
struct input_name {
    std::string name;
    long line = 0;
};
void add_equation(const std::string& target, int pterms, const std::vector<input_name>& inputs);

// After reading: kind 3 for a pin with records, 4 for another signal
// with records, else 1.
void settle_kinds();

}  // namespace placer
