#include "placer/passes.h"

namespace placer {

// The fitter's inner pass b leaves nothing that the resident code reads.
void Pass_b() {}

}  // namespace placer
