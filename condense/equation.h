// The equation model of condense: equation heads with their name records,
// equation records with both forms of an equation as expressions and as
// term lists, and the result records of one unit of work, one per signal,
// with an equation head and term lists per attribute slot.
#pragma once

#include <cstdint>
#include <string>

#include "condense/design.h"
#include "condense/terms.h"
#include "ptree/ptree.h"

inline constexpr std::uint8_t unset8 = 255;

// State flag of a head.
enum : std::uint8_t { state_off = 0, state_on = 1, state_free_polarity = 2 };

struct name_rec {
    char* name;            // the target's name
    std::uint8_t polarity; // 1 true, 0 inverted
    std::int16_t assign;   // 10 ":=", 24 "=", 700 "*=", 701
    std::int16_t attr;     // attribute code, 0 for none
    char* attr_name;       // none when the equation has no attribute name
    std::int16_t signal;   // signal number
};

struct eqn_head {
    name_rec name;
    std::uint8_t phase;  // 1 the true form is used, 0 the inverted form, 255 unset
    std::uint8_t state2; // second state field ("#.phase"), 255 unset
    std::uint8_t state;  // 0 off, 1 on, 2 polarity left to the minimizer
    std::int16_t pterms; // product-term count
    std::int16_t split;  // product terms a node made by splitting started with
    std::int16_t flip;   // 1 when a PLA group changed the name record's polarity
};

struct eqn_record {
    ptre_node* true_expr; // assignment nodes: token, state text ("on"/"off"), left and right side
    ptre_node* inv_expr;
    term_cell* true_terms;
    term_cell* inv_terms;
    term_vector* vector;
    std::int16_t outputs;
    eqn_head** heads; // one per output
    eqn_record* second; // the right XOR half of a split equation
};

struct term_holder {
    term_vector* vector;
    term_cell* true_terms;
    term_cell* inv_terms;
};

struct result_slot {
    eqn_head* head;
    term_holder* terms;
};

struct result_record {
    result_slot slot[attr_slot_count];
};

struct result_list {
    std::int16_t count;
    result_record** entries;
    std::int16_t capacity;
};

// ---- heads, records and lists ----
eqn_head* head_new();
eqn_head* head_copy(const eqn_head* head);
void head_free(eqn_head* head);
void head_set_name(eqn_head* head, const char* name);
void head_set_attr_name(eqn_head* head, const char* attr_name);
// The attribute name an equation carries when its target has none: from
// its assignment kind.
const char* assign_attr_name(int assign);
// The attribute name of an attribute code.
const char* attr_name_of(int attribute);

eqn_record* eqn_record_new(int outputs);
void eqn_record_free(eqn_record* record); // with its second record
void eqn_record_clear_terms(eqn_record* record);

term_holder* holder_new();
term_holder* holder_copy(const term_holder* holder);
void holder_free(term_holder* holder);

result_list* result_list_new();
// A new empty entry at the end; fatal past 32767 entries.
result_record* result_list_grow(result_list* list);
void result_list_free(result_list* list);
// Moves the head, vector and term lists of an equation record's first
// output into the result slot of its attribute.
void slot_take(result_record* result, eqn_record* part);
// An equation record of one output with copies of a slot's head and lists.
eqn_record* eqn_record_from_slot(const result_slot& slot);
// The current result list of the drivers.
result_list*& current_results();

// Expression nodes built by hand: a leaf (with a copy of its text), and
// nodes of one and of two children (which they take over).
ptre_node expr_leaf(int token, const char* text = nullptr);
ptre_node expr_unary(int token, ptre_node child);
ptre_node expr_binary(int token, ptre_node a, ptre_node b);

// ---- expansion ----
term_cell* sop_expand(const ptre_node& node, term_vector& vector);
term_cell* sop_complement(term_cell* list, const term_vector& vector);
// Product terms back to an expression (the caller frees it).
ptre_node sop_to_node(const term_cell* list, const term_vector& vector);

void eqn_attach(eqn_record* record, int true_eqn, int inv_eqn);
void eqn_expand(eqn_record* record);
// Fills a result record with the signal's equations.
void sig_collect_eqns(int signal, bool report, result_record* result);
// Constants and counts after expansion.
void eqn_settle(eqn_record* record);

std::string eqn_text(const ptre_node& node);
void eqn_debug_dump(const eqn_record* record);

// Literal masks, the term pool and the equation mode at run start.
void sop_init();
