#include "placer/passes.h"

namespace placer {

// The fitter's inner pass d leaves nothing that the resident code reads.
void Pass_d() {}

}  // namespace placer
