// The device rules applied to a signal's equations between collecting and
// writing them: register forms, polarity, XOR halves; and, reading back,
// the cheaper register form, moving and splitting.
//
// Every rule works on the current result list (current_results()).
#pragma once

struct eqn_head;
struct eqn_record;
struct result_record;

// The rules of the run's direction for one signal (and its partner).
// tre to pla: dt_convert, then polarity_all. pla to tre:
// pair_choose_cheaper, eqn_move_outputs (signal), split_equations. The
// count is not used.
void post_process(int signal, int count);

// Splits an equation whose right-hand side is an exclusive or into two
// halves (tre to pla), or joins the halves again (pla to tre).
void xor_split(eqn_record* record);
// Phase 1 becomes 0 and 0 becomes 1; any other value stays.
void phase_flip(eqn_head* head);

// ---- tre to pla ----

// Register conversion between the own equation (D form) and the .T slot,
// by -t, -d or -dt, for every record from the last to the first.
void dt_convert();
// The polarity option (-al, -ah, -ao, -a) over every record in list order.
void polarity_all();
// The polarity rule for one attribute slot of a record.
void polarity_one(result_record* record, int slot);
// The polarity rule for the two XOR halves of a record.
void polarity_pair(result_record* record, int left, int right);
// Reports a polarity the device fixes otherwise: error 1901 for the
// attributes whose polarity cannot be turned, nothing for the clock,
// reset, set, enable and output-enable attributes, warning 1902 for any
// other. Answers 1 when the phase is to be flipped.
int attr_polarity_msg(int signal, int attribute);

// ---- pla to tre ----

// Keeps only the cheaper of the D and T forms where both came back; ties
// keep the D form.
void pair_choose_cheaper();
// Moves equations between a pin and its paired node.
void eqn_move_outputs(int signal);
// Splits equations with too many product terms into new nodes (-p).
void split_equations();

// a / b, plus one when there is a remainder (b above 0).
int ceil_div(int a, int b);

// Back to the state at run start: the counter of generated node names
// (tests, and a fresh run).
void rules_reset();
