// The random numbers of RND, the same on every host and C library: the
// sequence that the GNU C library's rand() yields when it was never
// seeded (its additive feedback generator with a 31-word state, seeded
// with 1). BasicInit restarts it, so every run draws the same numbers.
#pragma once

#include <cstdint>

void BasicRandInit();                         // back to the first number
std::int32_t BasicRandNext();                 // the next number, 0 .. 2^31 - 1
std::uint16_t BasicGetRand(std::uint16_t n);  // 0 .. n-1; 0 for n == 0, drawing nothing

// The generator's state, for a host that goes back to an earlier point of
// a run: BasicRandGetSize() bytes, copied out by BasicRandSave and back by
// BasicRandLoad, after which the same numbers follow again.
int BasicRandGetSize();
void BasicRandSave(void *out);
void BasicRandLoad(const void *in);
