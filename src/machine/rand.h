// The random numbers of RND, the same on every host and C library: the
// sequence that the GNU C library's rand() yields when it was never
// seeded (its additive feedback generator with a 31-word state, seeded
// with 1). BasicInit restarts it, so every run draws the same numbers.
#pragma once

#include <cstdint>

void BasicRandInit();                         // back to the first number
std::int32_t BasicRandNext();                 // the next number, 0 .. 2^31 - 1
std::uint16_t BasicGetRand(std::uint16_t n);  // 0 .. n-1; 0 for n == 0, drawing nothing
