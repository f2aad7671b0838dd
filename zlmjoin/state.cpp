/*
 * Keeps one state per process, built on the first call of zj(). Its lists are emptied in two
 * layers: empty_input clears the input side and leaves the output design standing, and free_all
 * does that and then drops the output lists too.
 */
#include "zlmjoin/state.h"

#include "common/text.h"

#include <memory>

namespace {
std::unique_ptr<zj_state> current;
} // namespace

zj_state& zj() {
    if (!current) current = std::make_unique<zj_state>();
    return *current;
}

void zj_reset() {
    if (current) free_all(*current);
    // The old state is destroyed here, so a reference kept from an earlier zj() call dangles and
    // must be fetched again.
    current = std::make_unique<zj_state>();
}

void empty_input(zj_state& s) {
    remove_items(s.in_items, 0xFFFF);
    remove_items(s.in_pins, 0xFFFF);
    remove_items(s.binds, 0xFFFF);
    remove_items(s.conflicts, 0xFFFF);
    remove_items(s.in_header, 0xFFFF);
    remove_items(s.pairs, 0xFFFF);
    // Binds may have marked output pins; they belong to no bind any more.
    for (item* it = s.out_pins.first; it; it = it->next) pin_set_mark(it, 0);
    // The output counts, files_combined and the unused counts keep their values.
    s.m1.pins_nodes = s.m1.input_pins = s.m1.input_nodes = s.m1.input_floating = s.m1.input_unref = 0;
    s.flags.input_loaded = s.flags.bind_done = s.flags.resolution_done = s.flags.pin_list_edited = false;
    s.next_name.clear();
}

void add_combined(zj_state& s, const std::string& name) {
    item* it = new_item(item_file);
    it->text1 = name;
    // in_combined and the swap file writer read text2, not text1.
    it->text2 = name;
    list_insert(s.combined, it);
}

bool in_combined(const zj_state& s, const std::string& name) {
    for (const item* it = s.combined.first; it; it = it->next)
        if (equal_blind(it->text2, name)) return true;
    return false;
}

void free_all(zj_state& s) {
    empty_input(s);
    for (item_list* l : {&s.out_items, &s.out_pins, &s.combined}) remove_items(*l, 0xFFFF);
}
