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

// rand16's step without its charge (platform::Work::random), on a copy of
// the state (rand_lo, rand_hi) that a caller keeps while it charges a run
// of values at once.
//
// Two 16-bit halves stepped separately: the high half is multiplied after the
// cross term is added, and the carry out of the low half is dropped. This is
// not a 32-bit congruential generator, and must not be "fixed" into one, or
// every dissolve and reveal pattern changes.
inline uint16_t rand16_uncharged(uint16_t& lo, uint16_t& hi) {
    const uint32_t product = uint32_t{lo} * 31421u;
    const uint16_t cross = static_cast<uint16_t>(product >> 16);
    lo = static_cast<uint16_t>(static_cast<uint16_t>(product) + 6927u);
    hi = static_cast<uint16_t>(static_cast<uint16_t>(cross + hi) * 31421u);
    return static_cast<uint16_t>((lo & 0xFFu) << 8 | hi >> 8);
}

// Division of 16-bit values by one 16-bit divisor n >= 1, by a multiply and
// a shift: m = ceil(2^32 / n) (0 for n = 1) has enough bits that the
// quotient and the remainder are exact for every value and divisor.
struct Divisor {
    explicit Divisor(uint16_t divisor) : n(divisor), m(0xFFFF'FFFFu / divisor + 1) {}
    uint16_t quotient(uint16_t x) const {
        return n == 1 ? x : static_cast<uint16_t>(uint64_t{m} * x >> 32);
    }
    uint16_t remainder(uint16_t x) const {
        return static_cast<uint16_t>(uint64_t{static_cast<uint32_t>(m * x)} * n >> 32);
    }
    uint16_t n;
    uint32_t m;
};

}  // namespace scenes
