// Complement of a cover over binary inputs and one output part.
//
// The answer is the exact complement: every cube has the output part set,
// no cube is void, no cube lies inside another, and together with the
// cover it takes in every input combination, the two never meeting. Each
// of its cubes is a prime of the complement (no literal can go), and their
// order depends on the cover alone.
//
// The cover is split on a most binate input, each half complemented, and
// the halves joined again: a cube of one half that meets no cube of the
// cover on the other side of the split goes back without the splitting
// literal, and of two equal cubes so freed one goes. A single cube is
// complemented by De Morgan; literals that every cube shares are taken out
// first.
#pragma once

#include "condense/kit/cover.h"

// Cubes whose output part is clear or that have a void input are empty
// and ignored. A description of more or fewer than one output part is fatal
// 11400; a cover of another set size than the description fatal 1601.
cover_ptr cover_complement(const cube_desc& d, const cover& f);
