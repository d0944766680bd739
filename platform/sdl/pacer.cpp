// SPDX-License-Identifier: MIT
#include "platform/sdl/pacer.h"

namespace sdl {

// Measures from a base that the first call sets from both clocks, so that call returns 0.
double Pacer::ahead(double virtual_s, double wall_s) {
    if (!started_) {
        started_ = true;
        base_virtual_s_ = virtual_s;
        base_wall_s_ = wall_s;
    }
    const double ahead_s = wall_at(virtual_s) - wall_s;
    // A smaller lag keeps the base, so later frames make it up.
    if (ahead_s < -behind_limit_s_) {
        ++restarts;
        base_virtual_s_ = virtual_s;
        base_wall_s_ = wall_s;
        return 0;
    }
    return ahead_s > 0 ? ahead_s : 0;
}

}  // namespace sdl
