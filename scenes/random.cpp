// SPDX-License-Identifier: MIT
// The fixed pseudo-random generator shared by every transition.
#include "scenes/random.h"

#include "platform/platform.h"

namespace scenes {

uint16_t rand16() {
    platform::spend(platform::Work::random);
    return rand16_uncharged(rand_lo, rand_hi);
}

void reset_random() {
    rand_lo = seed_lo;
    rand_hi = seed_hi;
}

uint16_t rand_below(uint16_t n) {
    return static_cast<uint16_t>(rand16() % n);
}

}  // namespace scenes
