// The conversion drivers, one per direction and mode.
#pragma once

void tre_to_pla();
void tre_to_pla_mo();
int pla_to_tre();
int pla_to_tre_mo();
