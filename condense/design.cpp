/*
 * Builds the signal table of a design while passing its declarations from the input tree file to
 * the output. load_design drives it: queries supply the pin, node and group counts as the matching
 * records are copied, the table is sized from those counts, and every equation with a target is
 * then filed under its signal by number. Signals are numbered from 1, rows and name lookups from
 * 0, so conversions by one recur throughout. Later steps fetch an equation's expression with
 * eqn_load, using the number filed in a slot.
 */
#include "condense/design.h"

#include "common/text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/devtab.h"
#include "common/msg.h"
#include "common/zalloc.h"
#include "condense/args.h"
#include "condense/capdb.h"
#include "condense/devices.h"
#include "condense/tree_writer.h"
#include "condense/workfiles.h"

namespace {

// Kept apart from the design state, so design_reset has to restore it separately. eqn_register
// stamps the current value on each row it touches.
struct mode_state_t {
    int mode = 1;
};
mode_state_t& mode_st() {
    static mode_state_t m;
    return m;
}

struct attr_entry {
    int attribute;
    int slot;
    const char* suffix;
};

// Searched in both directions, first match winning. Attributes 0 and 611 share the own slot, so
// slot_attr skips 611 and answers 0 for it.
constexpr attr_entry attr_table[] = {
    {0, slot_own, ""},        {611, slot_own, ".D"},      {50, slot_clkf, ".CLKF"},  {48, slot_setf, ".SETF"},
    {51, slot_rstf, ".RSTF"}, {49, slot_cmbf, ".CMBF"},   {53, slot_trst, ".TRST"},  {608, slot_r, ".R"},
    {609, slot_s, ".S"},      {606, slot_j, ".J"},        {607, slot_k, ".K"},       {612, slot_t, ".T"},
    {10000, slot_xor_left, ""}, {20000, slot_xor_right, ""}, {610, slot_t1, ".T1"},  {6105, slot_t2, ".T2"},
    {800, slot_turbo, ".TURBO"}, {96, slot_prld, ".PRLD"}, {52, slot_setup, ".SETUP"},
};

// Text of a library query node, as a string.
std::string node_text(const ptre_node& n) { return n.text ? n.text : ""; }

// The partner of a signal: a node whose declaration text names a signal,
// else the pin or node the device pairs it with.
int partner_of(int s) {
    const int cls = sig_class(s);
    if (cls == class_node || cls == class_added_node) {
        if (const char* text = ptre_signal_text(s, 0); text && *text) {
            const int index = ptre_signal_lookup(text, 0);
            if (index >= 0) return index + 1;
        }
    }
    // The device database pairs pins with nodes (TVQ devices have no pairs).
    const int family = device_family();
    if (family != family_kvl && family != family_vexa) return 0;
    std::int16_t first = 0, second = 0;
    if (vpdf_pin_pair(s, first, second) == 0) return 0;
    // The pair comes in list order, so the signal may be either half: for the pair 40 and 3,
    // signal 3 gets 40 and signal 40 gets 3. A pair holding neither gives 0.
    return first == s ? second : second == s ? first : 0;
}

void copy_until(int level, int token) { tre_copy_until(tre_in(), tre_out(), level, token); }

} // namespace

design_state& design() {
    static design_state d;
    return d;
}

void design_reset() {
    design_state& d = design();
    // The rows and records are raw allocations that the assignment below would not release, so
    // they are freed first, records before the array that points to them.
    if (d.rows) {
        for (int i = 0; i < d.row_count; ++i) zfree(d.rows[i].rec);
        zfree(d.rows);
    }
    d = design_state{};
    mode_st().mode = 1;
}

int attr_slot(int attribute) {
    // The halves of a split XOR keep the attribute they were split from.
    if (attribute >= 20000) return slot_xor_right;
    // Tested after 20000, which would pass this test as well. So 10050 is a left half and 20050 a
    // right half, whatever attribute was split.
    if (attribute >= 10000) return slot_xor_left;
    for (const attr_entry& e : attr_table)
        if (e.attribute == attribute) return e.slot;
    return -1;
}

int slot_attr(int slot) {
    for (const attr_entry& e : attr_table)
        if (e.slot == slot && e.attribute != 611) return e.attribute;
    return 0;
}

const char* attr_suffix(int attribute) {
    if (attribute == 0 || attribute == 10000 || attribute == 20000) return "";
    for (const attr_entry& e : attr_table)
        if (e.attribute == attribute) return e.suffix;
    return "";
}

// An inverted target "Q" with attribute 50 reads "/Q.CLKF".
std::string target_text(const std::string& name, bool inverted, int attribute) {
    return (inverted ? "/" : "") + name + attr_suffix(attribute);
}

void set_eqn_mode(int m) { mode_st().mode = m; }
int eqn_mode() { return mode_st().mode; }

int signal_count() {
    const design_state& d = design();
    return d.P + d.N + d.AP + d.AN + d.X;
}

// Numbers run through pins, nodes, added pins, added nodes and extras, and the tests go from the
// top down. With P 24, N 0, AP 2 and AN 1, signal 25 is an added pin and 27 an added node. The
// count checks keep an empty class from claiming a number.
int sig_class(int s) {
    const design_state& d = design();
    if (s == 0) return class_none;
    if (s > d.P + d.N + d.AP + d.AN && d.X > 0) return class_extra;
    if (s > d.P + d.N + d.AP && d.AN > 0) return class_added_node;
    if (s > d.P + d.N && d.AP > 0) return class_added_pin;
    if (s > d.P) return class_node;
    return class_pin;
}

// Null for 0 and for numbers past the table, so also for any number before the table is built.
sig_row* sig_row_of(int s) {
    design_state& d = design();
    if (s < 1 || s > d.row_count) return nullptr;
    return &d.rows[s - 1];
}

void load_device_info(const ptre_node& chip) {
    design_state& d = design();
    d.title = node_text(chip);
    const int code = chip.token;
    const int found = devtab_by_number(code);
    fatal_if(found == -1, 1790);
    fatal_if(found != 0, 1795);
    // Must follow the successful lookup and precede the two counts, which are read from the fields
    // it sets.
    device_fields_from_record();
    d.P = device_info().pin_count;
    d.N = device_info().node_count;
    family_setup(code);
}

// The equation is counted, and mode and partner are set, before the slot is looked at, so this
// happens even for an NC signal or an attribute without a slot. With several equations for one
// signal, the mode of the last one stays.
void eqn_register(const eqn_target& t, int n) {
    if (t.assign_token == 0) return; // a conditional or selection: no target of its own
    const int index = ptre_signal_lookup(t.name.c_str(), 0);
    sig_row* row = sig_row_of(index + 1);
    if (index < 0 || !row) return;
    const int s = index + 1;
    ++row->eqn_count;
    row->mode = static_cast<std::int16_t>(eqn_mode());
    row->partner = static_cast<std::int16_t>(partner_of(s));
    const int slot = attr_slot(t.attribute);
    if (slot < 0 || !row->rec) return;
    eqn_slot& e = row->rec->slot[slot];
    std::int16_t& form = t.inverted ? e.inv_eqn : e.true_eqn;
    // 0 marks a free form, which is why equation numbers start at 1. The true and inverted forms
    // are separate, so Q and /Q can both be defined, but Q and Q.D share one slot and the second
    // of them is fatal.
    fatal_if(form != 0, 820, target_text(t.name, t.inverted, t.attribute));
    form = static_cast<std::int16_t>(n);
}

bool eqn_load(int n, ptre_node& node) {
    // Done before the range check, so the caller gets an initialised node even when the result is
    // false.
    node = ptre_fresh_node();
    if (n < 1 || n > design().equations) return false;
    fatal_if(ptre_eqn_at(&node, n) != 0, 1101);
    return true;
}

void load_design() {
    design_state& d = design();
    const run_options& o = run_opts();
    std::FILE* in = tre_in();
    std::FILE* out = tre_out();

    tre_check_error_file(in);
    std::rewind(in);
    ptre_set_one_eqn(o.one_eqn);
    tre_open_checked(d.design_name, d.flags);
    tre_head_line(out, d.design_name, d.flags, o.min);
    ptre_close();

    // The first pass served the header line alone; copying starts again from the top of the file.
    std::rewind(in);
    tre_check_error_file(in);
    copy_until(-2, -2);

    // Declarations: the CHIP statement and the three pin lists.
    fatal_if(ptre_group15() != 0, 1101);
    copy_until(-3, -3);
    if (ptre_design_index().pin_list_parts >= 2) {
        copy_until(-3, -3);
        copy_until(-3, -3);
    }
    ptre_node n = ptre_fresh_node();
    fatal_if(ptre_chip(n) != 0, 1101);
    // For other input kinds P and N are left as they were and no device is set up.
    if (o.input_kind == kind_tre) load_device_info(n);
    ptre_free_value(n);

    n = ptre_fresh_node();
    if (ptre_pins2(n) == 0) d.AP = n.child_count;
    ptre_free_value(n);
    n = ptre_fresh_node();
    if (ptre_pins3(n) == 0) d.AN = n.child_count;
    ptre_free_value(n);

    if (ptre_design_index().groups > 0 && ptre_group19() == 0) {
        for (;;) {
            n = ptre_fresh_node();
            if (ptre_next19(n) != 0) {
                ptre_free_value(n);
                break;
            }
            // One record is copied for each group fetched, which keeps the output in step with the
            // queries.
            copy_until(-200, -200);
            if (n.child_count > 0) {
                design_group g;
                // The first child is the group's name, the rest are its members.
                g.name = node_text(n.children[0]);
                for (int i = 1; i < n.child_count; ++i) g.members.push_back(node_text(n.children[i]));
                d.groups.push_back(std::move(g));
            }
            ptre_free_value(n);
        }
        ptre_end19();
    }

    if (ptre_design_index().sections_703 > 0 && ptre_group24() == 0) {
        int extras = 0;
        for (;;) {
            n = ptre_fresh_node();
            if (ptre_next24(n) != 0) {
                ptre_free_value(n);
                break;
            }
            copy_until(-102, -102);
            // Two children of each section are not extra signals: sections with 5 and 1 children
            // add 3 and 0.
            extras += std::max(0, n.child_count - 2);
            ptre_free_value(n);
        }
        d.X = static_cast<std::int16_t>(extras);
    }

    // The signal table.
    d.row_count = signal_count();
    if (d.row_count > 0) {
        // Zeroed memory gives each row a count of 0 and a null record until one is assigned.
        d.rows = static_cast<sig_row*>(zcalloc(static_cast<std::size_t>(d.row_count), sizeof(sig_row)));
        for (int i = 0; i < d.row_count; ++i) {
            d.rows[i].mode = 1;
            const char* name = i < ptre_signal_count() ? ptre_signal_name(i + 1) : nullptr;
            if (!equal_blind(name, "NC")) d.rows[i].rec = znew<sig_record>();
        }
    }
    if (o.mo) {
        // One element longer than the table because it is indexed by signal number; element 0
        // stays -1. If signals 1 and 3 of three are used, they get columns 0 and 1, signal 2 keeps
        // -1, and mo_inputs is 2.
        d.signal_column.assign(static_cast<std::size_t>(d.row_count) + 1, -1);
        for (int s = 1; s <= d.row_count && s <= ptre_signal_count(); ++s) {
            // This query takes a 0-based index, unlike ptre_signal_name above, which takes the
            // signal number.
            if (!ptre_signal_used(s - 1)) continue;
            d.signal_column[static_cast<std::size_t>(s)] = static_cast<int>(d.column_signal.size());
            d.column_signal.push_back(s);
        }
        d.mo_inputs = static_cast<int>(d.column_signal.size());
    }

    // Equations: registered from the input text, not copied.
    d.equations = ptre_design_index().equations;
    if (d.equations > 0) {
        copy_until(3, 65);
        eqn_target t;
        // Counts every equation read, including those eqn_register passes over, so that a filed
        // number stays the equation's position in the input. The rows must exist by now, or
        // nothing would be filed.
        int number = 0;
        while (tre_get_eqn(in, 3, t)) eqn_register(t, ++number);
        tre_put_record(out, -5, -5);
    }
    copy_until(-9, -9);
}
