// The steps of a conversion that the run frame calls around the drivers.
#pragma once

#include "condense/design.h"   // load_design
#include "condense/equation.h" // sop_init
#include "condense/tree_writer.h" // tre_merge_aux, tre_put_end

