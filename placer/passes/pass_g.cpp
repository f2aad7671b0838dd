#include "placer/passes.h"

namespace placer {

// The fitter's inner pass g leaves nothing that the resident code reads.
void Pass_g() {}

}  // namespace placer
