#include "placer/passes.h"

namespace placer {

// The fitter's inner pass c leaves nothing that the resident code reads.
void Pass_c() {}

}  // namespace placer
