// Product terms: cells of 64 two-bit literal fields over an equation's
// term vector, and the algebra of sums of them (term lists).
//
// Field values: 3 the signal is absent, 2 a true literal, 1 a complemented
// literal, 0 a contradiction. Position k lies in word k/8 at bit 2*(k%8),
// the same encoding as the minimizer kit's binary cubes.
#pragma once

#include <cstdint>

inline constexpr int term_positions = 64;
inline constexpr int term_words = 8;
inline constexpr int term_pool_limit = 10000;

struct term_cell {
    term_cell* next;
    std::uint16_t map[term_words];
};

struct term_vector {
    std::int16_t count;
    std::int16_t signal[term_positions];
};

// Field values.
enum : int { field_none = 0, field_low = 1, field_high = 2, field_free = 3 };

void term_pool_init();
void term_pool_drain(); // gives every pooled cell back to the allocator
int term_pool_size();

term_cell* term_new();                       // every field 3
term_cell* term_copy(const term_cell* cell); // one cell, its link cleared
term_cell* terms_copy(const term_cell* list);
void term_free(term_cell* cell);
void terms_free(term_cell* list);
int terms_count(const term_cell* list);

int term_field(const term_cell* cell, int position);
void term_set_field(term_cell* cell, int position, int value);

term_cell* terms_vcc();
term_cell* terms_gnd();
bool terms_is_vcc(const term_cell* list);
bool terms_is_gnd(const term_cell* list);

// Position of a signal in the vector, appended when absent; a 65th signal
// is fatal 402.
int termpos_find(term_vector& vector, int signal);

// The algebra, in the equation mode given (1 simplifies, 0 keeps every
// term as generated). The operands are consumed; `words` is the number of
// map words the equation's vector uses (compared by the sum in mode 1).
term_cell* terms_product(term_cell* a, term_cell* b, int mode, int words);
term_cell* terms_sum(term_cell* a, term_cell* b, int mode, int words);
// Complement by De Morgan (mode 0), as a product of the cells' complements.
term_cell* terms_complement_demorgan(term_cell* list, int mode, int words);

// Map words used by a vector of `count` signals (at least one).
int terms_words_for(int count);

// The -debug trace of the algebra on the standard error stream.
void terms_set_trace(bool on);
void terms_trace(char c);
