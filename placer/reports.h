// The resident reports: utilisation and partitioning, the unplaced
// signals and block checks, "Flags Used:", physical signal placements.
#pragma once

#include <cstdio>

#include "placer/state.h"

namespace placer {

void Dev_utl();
int Far_blocks(sym* s);
// 0: report and console; above 0: the placement file plc.
void Flags_used(int target, std::FILE* plc = nullptr);
void Phys_sig();
void Progress(bool dot);

}  // namespace placer
