// PLA groups back to equations: the covers of a group become term lists
// under the group's heads, and the equations of one signal are gathered
// and written as parse-tree records.
#pragma once

#include "condense/equation.h"
#include "condense/kit/pla.h"

term_cell* cover_to_terms(const cover* c, const cube_desc& desc, const term_vector& vector, int column);
void pla_group_to_eqns(pla_record& pla, const cube_desc& desc, eqn_record* record, int column, int& count_out);
void eqn_store(eqn_record* record, result_record* result);
// Reports, expands and writes one equation record whose term lists and
// assignment nodes are filled.
void put_equation(eqn_record* record);
// Writes the equations of the current result list.
void tre_put_signal();
// An assignment node for a head: target (inverted when asked, under its
// attribute) and a right side to be filled by the expansion.
ptre_node* assign_node_for(const eqn_head* head, bool inverted);
// Gives each form of a record that has a term list its assignment node.
void attach_assignments(eqn_record* record);
