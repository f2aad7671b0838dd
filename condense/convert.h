// The steps of a conversion that the run frame calls around the drivers.
#pragma once

void sop_init();                 // literal masks, term pool, equation mode
void load_design();              // the parse tree of a tre-to-pla run
void tre_merge_aux(int groups);  // pla to tre with an aux parse tree
void tre_put_end();              // pla to tre: end markers and the head
