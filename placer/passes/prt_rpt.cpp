/*
 * The report pass is a plain call to Disp_sdb.
 */
#include "placer/dumps.h"
#include "placer/passes.h"

namespace placer {

void Prt_rpt() { Disp_sdb(); }

}  // namespace placer
