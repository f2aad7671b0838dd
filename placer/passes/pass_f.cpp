#include "placer/passes.h"

namespace placer {

// The fitter's inner pass f leaves nothing that the resident code reads.
void Pass_f() {}

}  // namespace placer
