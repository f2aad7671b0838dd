// The symbol table: pages of 64 symbols, the name pool, 32 hash buckets,
// reference lists, placement from pin and node numbers, register pairs.
#pragma once

#include <string>
#include <string_view>

#include "placer/state.h"

namespace placer {

// The bucket of a name; upper-cases R.hash_buf (the name as stored
// without -C).
int Hash_sym(std::string_view name);
sym* Add_Sym(std::string_view name, int value, int kind, int polarity);
sym* Fnd_Sym(std::string_view name);
sym* Idx_sym(int n);
std::string_view sym_name(const sym& s);
void Add_ref(int value, int s);
void Pin_loc(sym* s);
void Sig_kind(sym* s);
std::string Short_name(const sym& s);
std::string Short_name2(const sym& s);
void Pair_chk(int mode, sym* a, sym* b, std::string_view text);
void Prt_pair(sym* a, sym* b, std::string_view text);
void Sym_init();
// Cells per block (the "eq" figure).
int cells_per_block();

}  // namespace placer
