/*
 * Pairs input pins with output pins that clash by name or number and prepares a way out of each
 * clash as pending changes to the input pin. Clashes are judged on the values as read, while
 * substitutions use the effective ones. Detection can be repeated: it first sifts the records it
 * finds, then adds new ones. Pin marks steer it, and the pin counter moves with each record added
 * or removed.
 */
#include "zlmjoin/conflicts.h"

#include <cstdio>

#include "common/text.h"

// Bit 0x80 means equal names, and then 8 means the numbers differ; without 0x80, 8 means both
// share a number other than 0. Equal names with numbers 3 and 5 give 0x88, and pins alike in
// everything compared give exactly 0x80.
int pin_compare_bits(const item* out, const item* in) {
    const pin_rec& o = *out->pin;
    const pin_rec& i = *in->pin;
    int bits = 0;
    const int attrs = ((o.kind_read & kind_node) != (i.kind_read & kind_node) ? 4 : 0) |
                      ((o.pol_read & 0x20) != (i.pol_read & 0x20) ? 0x20 : 0);
    if (equal_blind(o.name_read, i.name_read))
        bits = 0x80 | (o.number_read != i.number_read ? 8 : 0) | attrs;
    else if (o.number_read == i.number_read && o.number_read != 0)
        bits = 8 | attrs;
    if (bits && o.storage_read != i.storage_read) bits |= 0x100;
    return bits;
}

int conflict_kind(const item* in, const item* out) {
    static const int table[4][4] = {{1, 5, 5, 6}, {5, 7, 7, 6}, {5, 7, 7, 6}, {6, 6, 6, 1}};
    const int o = out->pin->storage_read, i = in->pin->storage_read;
    // A storage outside 1 to 4 would index past the table, so the output's storage is returned
    // instead.
    if (o < 1 || o > 4 || i < 1 || i > 4) return o;
    return table[o - 1][i - 1];
}

void conflict_init(item* c) {
    item* out = c->a;
    item* in = c->b;
    // Effective names are compared, so a rename has to come before this call. Under different
    // names the input gives up a number it shares with the output; under equal names it takes over
    // the output's attributes.
    if (!equal_blind(get_name_str(out, view_effective), get_name_str(in, view_effective))) {
        if (pin_number(in, view_effective) == pin_number(out, view_effective)) pin_set_number(in, 0);
    } else {
        pin_set_number(in, pin_number(out, view_effective));
        pin_set_kind(in, pin_kind(out, view_effective));
        pin_set_polarity(in, pin_polarity(out, view_effective));
        pin_set_storage(in, pin_storage(out, view_effective));
    }
}

std::string make_new_name(zj_state& s, const std::string& templ, const std::string& old) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", ++s.name_counter % 100000);
    if (old.empty()) return "ERROR";
    std::string work;
    for (char c : templ) {
        if (work.size() >= 14) break;
        if (c == '#')
            work += number;
        else
            work += c;
    }
    // The '$' gives up its own place, hence 15 and not 14. With "$_#" and number 001, work has 5
    // characters, so up to 10 of the old name fit: "ADDRESS_LINE" becomes "ADDRESS_LI_001".
    std::size_t room = work.size() < 15 ? 15 - work.size() : 0;
    if (room > old.size()) room = old.size();
    std::string r;
    for (char c : work) {
        if (r.size() >= 14) break;
        if (c == '$')
            r += old.substr(0, room);
        else
            r += c;
    }
    if (r.size() > 14) r.resize(14);
    return r;
}

namespace {

bool name_taken(const item_list& l, const std::string& name) {
    for (const item* it = l.first; it; it = it->next) {
        if (it->kind != item_pin) continue;
        // The name as read stays taken even when the pin has a pending new one.
        if (equal_blind(it->pin->name_read, name)) return true;
        if ((it->pin->changes & ch_name) && equal_blind(it->pin->name_new, name)) return true;
    }
    return false;
}

} // namespace

bool rename_unique(zj_state& s, item* in) {
    for (int tries = 0; tries < 999; ++tries) {
        const std::string candidate = trim_blanks(make_new_name(s, s.name_template, in->pin->name_read));
        if (!name_taken(s.in_pins, candidate) && !name_taken(s.out_pins, candidate)) {
            pin_rename(in, candidate);
            return true;
        }
    }
    return false;
}

void detect_conflicts(zj_state& s) {
    for (item* c = s.conflicts.first; c;) {
        item* next = c->next;
        // Mark 2 keeps the later passes from adding a second record for this input pin. Wildcard
        // records (state 6) are dropped here and found afresh below.
        if (pin_mark(c->b) == 0 && c->state != 6 && equal_blind(c->a->pin->name_read, c->b->pin->name_read)) {
            pin_set_mark(c->b, 2);
        } else {
            list_remove(s.conflicts, c);
            free_item(c);
            --s.m1.pins_nodes;
        }
        c = next;
    }
    for (item* o = s.out_pins.first; o; o = o->next) {
        for (item* i = s.in_pins.first; i; i = i->next) {
            if (pin_mark(i) != 0) continue;
            const int bits = pin_compare_bits(o, i);
            if (!(bits & 0x80)) continue;
            item* c = new_item(item_conflict);
            c->a = o;
            c->b = i;
            c->state = bits == 0x80 ? 2 : 4;
            c->code = static_cast<std::int16_t>(c->state - 1); // the pair of choices
            list_insert(s.conflicts, c);
            // No free name: the resolution dialog wants one typed.
            if (!rename_unique(s, i)) c->mark = 1;
            ++s.m1.pins_nodes;
        }
    }
    for (item* o = s.out_pins.first; o; o = o->next) {
        for (item* i = s.in_pins.first; i; i = i->next) {
            if (pin_mark(i) != 0) continue;
            if (!(pin_compare_bits(o, i) & 8)) continue;
            item* c = new_item(item_conflict);
            c->a = o;
            c->b = i;
            c->state = 6;
            c->code = 5;
            list_insert(s.conflicts, c);
            conflict_init(c);
            ++s.m1.pins_nodes;
        }
    }
    // Takes back the marks set in the first pass; bound pins have no record here and keep mark 1.
    for (item* c = s.conflicts.first; c; c = c->next) pin_set_mark(c->b, 0);
}
