// SPDX-License-Identifier: MIT
// Keeps the virtual clock in step with the wall clock.
//
// At each virtual frame the front end asks how long to sleep: the time by
// which the demo, run at its speed, is ahead of the wall clock. A host that
// falls behind by more than behind_limit_s (a slow machine, a stalled
// window) does not race to catch up: the pacer starts again from where both
// clocks are, and the demonstration carries on, only later.
#pragma once

#include <cstdint>

namespace sdl {

class Pacer {
  public:
    explicit Pacer(double speed, double behind_limit_s = 0.1)
        : speed_(speed), behind_limit_s_(behind_limit_s) {}

    // Seconds to sleep now, 0 when on time or behind.
    double ahead(double virtual_s, double wall_s);
    // The wall time at which a virtual time is due, once ahead() has been
    // asked: ahead() is this less the wall time, when that is not behind.
    double wall_at(double virtual_s) const {
        return base_wall_s_ + (virtual_s - base_virtual_s_) / speed_;
    }
    // Lets the demo fall behind the wall clock for good by this much: the
    // audio device plays slower than the wall clock and the sound has no
    // silence to give up.
    void hold(double seconds) {
        base_wall_s_ += seconds;
        held_s += seconds;
    }

    uint64_t restarts = 0;  // how often the host fell too far behind
    double held_s = 0;

  private:
    double speed_;
    double behind_limit_s_;
    bool started_ = false;
    double base_virtual_s_ = 0;
    double base_wall_s_ = 0;
};

}  // namespace sdl
