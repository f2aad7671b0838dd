#include "condense/drivers.h"

#include "condense/convert.h"

// The conversions themselves are not part of this build yet: a run goes
// through its whole frame (options, work files, settling, summary) and
// writes empty work files.
void sop_init() {}
void load_design() {}
void tre_merge_aux(int) {}
void tre_put_end() {}
void tre_to_pla() {}
void tre_to_pla_mo() {}
int pla_to_tre() { return 1; }
int pla_to_tre_mo() { return 1; }
