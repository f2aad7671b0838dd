#include "placer/passes.h"

namespace placer {

// A second partition starts over with the same rule.
void Repartition() { Partition(); }

}  // namespace placer
