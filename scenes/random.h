// SPDX-License-Identifier: MIT
// The fixed pseudo-random generator shared by every transition.
#pragma once

#include <cstdint>

namespace scenes {

// The generator's state at program start: every run deals the same patterns.
constexpr uint16_t seed_lo = 123;
constexpr uint16_t seed_hi = 4560;
inline uint16_t rand_lo = seed_lo;
inline uint16_t rand_hi = seed_hi;

void reset_random();  // back to the seed

uint16_t rand16();
uint16_t rand_below(uint16_t n);

}  // namespace scenes
