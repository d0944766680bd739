// The fixed pseudo-random generator shared by every transition.
#pragma once

#include <cstdint>

namespace scenes {

inline uint16_t rand_lo = 123;
inline uint16_t rand_hi = 4560;

uint16_t rand16();
uint16_t rand_below(uint16_t n);

}  // namespace scenes
