// The design of a tre-to-pla run: counts, the signal table with its
// attribute slots, partners and modes, the groups, and the registration
// of every equation under its target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ptree/ptree.h"

inline constexpr int attr_slot_count = 18;

// Attribute slots of a signal's equations.
enum : int {
    slot_own = 0, slot_clkf, slot_setf, slot_rstf, slot_cmbf, slot_trst, slot_r, slot_s, slot_j, slot_k,
    slot_t, slot_xor_left, slot_xor_right, slot_t1, slot_t2, slot_turbo, slot_prld, slot_setup,
};

// The slot of an attribute code; -1 when it has none.
int attr_slot(int attribute);
// The attribute code a slot stands for (0 for the own equation).
int slot_attr(int slot);
// ".SETF", ".CLKF" ... for an attribute code; empty for any other.
const char* attr_suffix(int attribute);

struct eqn_slot {
    std::int16_t true_eqn;
    std::int16_t inv_eqn;
};

struct sig_record {
    eqn_slot slot[attr_slot_count];
};

struct sig_row {
    std::int16_t eqn_count;
    std::int16_t partner;
    std::int16_t mode;
    sig_record* rec; // none for a signal named NC
};

struct design_group {
    std::string name;
    std::vector<std::string> members;
};

struct design_state {
    std::int16_t P = 0, N = 0, AP = 0, AN = 0, X = 0;
    std::string title;       // the CHIP statement's text
    std::string design_name; // the name of the header line
    char flags[6] = {'N', 'N', 'N', 'N', 'N', 'N'};
    sig_row* rows = nullptr; // one per signal, row i for signal i + 1
    int row_count = 0;
    std::vector<design_group> groups;
    std::vector<int> signal_column; // -mo: signal number -> input column, -1 when unused
    std::vector<int> column_signal; // -mo: input column -> signal number
    int mo_inputs = 0;
    int equations = 0;
};

design_state& design();
void design_reset();

enum : int { class_none = 0, class_pin = 1, class_node = 2, class_added_pin = 3, class_added_node = 4, class_extra = 5 };
int sig_class(int s);
int signal_count(); // P + N + AP + AN + X
sig_row* sig_row_of(int s);

void load_design();
void load_device_info(const ptre_node& chip);

struct eqn_target;
void eqn_register(const eqn_target& target, int n);
// Equation n as an expression node (the caller frees it); false when n
// lies outside the equations. A failed read is fatal 1101.
bool eqn_load(int n, ptre_node& node);

void set_eqn_mode(int m);
int eqn_mode();

// The text of an equation target for messages: "/" before an inverted
// target, the name, the attribute suffix.
std::string target_text(const std::string& name, bool inverted, int attribute);
