// Printing services of the passes: the signal database dump, the group
// tables, name and bit lists, and the text canvas.
#pragma once

#include "placer/state.h"

namespace placer {

void Disp_sdb();
void Prt_grp_tbl();
void Prt_grp_mtx();
void Prt_covr();
void Prt_names(sym* list);
void Prt_bits(const sym_set& set);
void Clr_canvas();
void Drw_list(const canvas_item* items);
void Drw_line(const canvas_item& box);
void Drw_num(const canvas_item& scale);
void Drw_text(const canvas_item& text);
void Prt_canvas();
void Con_canvas();

}  // namespace placer
