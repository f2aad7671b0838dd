#include "placer/passes.h"

namespace placer {

// Pass_b to Pass_g: the fitter's inner passes leave nothing the resident
// code reads, so their stand-in does nothing.
void Pass_idle() {}

}  // namespace placer
