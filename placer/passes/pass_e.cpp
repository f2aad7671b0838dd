#include "placer/passes.h"

namespace placer {

// The fitter's inner pass e leaves nothing that the resident code reads.
void Pass_e() {}

}  // namespace placer
