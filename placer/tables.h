// Signal records, operator codes and stack, block lists, and the table
// building that copies block 1's description to the other blocks.
#pragma once

#include "placer/state.h"

namespace placer {

sig_rec* lnk_equ(sym* s, bool first);
void lnk_blk(sym* s);
void New_op_page(int n);
void sav_op(int code);
void Clr_stk();
void psh(int code);
int Pop();
void Swap();
void Swap2();
int Stk_depth();
void Copy_Sma();
void Bld_sma(int b, int m);
void Bld_Fan();
void Fix_Dev();
void Bld_tables();

}  // namespace placer
