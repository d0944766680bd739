// SPDX-License-Identifier: MIT
// The fixed pseudo-random generator shared by every transition.
#include "scenes/random.h"

#include "platform/platform.h"

namespace scenes {

// Two 16-bit halves stepped separately: the high half is multiplied after the
// cross term is added, and the carry out of the low half is dropped. This is
// not a 32-bit congruential generator, and must not be "fixed" into one, or
// every dissolve and reveal pattern changes.
uint16_t rand16() {
    platform::spend(platform::Work::random);
    const uint32_t product = uint32_t{rand_lo} * 31421u;
    const uint16_t cross = static_cast<uint16_t>(product >> 16);
    rand_lo = static_cast<uint16_t>(static_cast<uint16_t>(product) + 6927u);
    rand_hi = static_cast<uint16_t>(static_cast<uint16_t>(cross + rand_hi) * 31421u);
    return static_cast<uint16_t>((rand_lo & 0xFFu) << 8 | rand_hi >> 8);
}

void reset_random() {
    rand_lo = seed_lo;
    rand_hi = seed_hi;
}

uint16_t rand_below(uint16_t n) {
    return static_cast<uint16_t>(rand16() % n);
}

}  // namespace scenes
