// SPDX-License-Identifier: MIT
// The machine's one clock: virtual time in master ticks, and what falls due
// on it (the next display frame, the next timer-0 edge, the events of
// Machine::at). The earliest of them is kept, so that a charge that crosses
// nothing costs a compare and an add; whatever moves one of them says so.
// The time and the earliest are the program's charge clock
// (platform::WorkClock), which its charges read inline.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/platform.h"

namespace pc {

constexpr uint64_t never = UINT64_MAX;

struct Clock : platform::WorkClock {
    // now, and due: the earliest of the three below
    uint64_t next_frame = 0;
    uint64_t next_timer = never;  // the next interrupt edge of timer 0
    std::multimap<uint64_t, std::function<void()>> events;

    void set_next_frame(uint64_t when) {
        next_frame = when;
        refresh();
    }
    void set_next_timer(uint64_t when) {
        next_timer = when;
        refresh();
    }
    void add_event(uint64_t when, std::function<void()> event) {
        events.emplace(when, std::move(event));
        refresh();
    }
    // The first event, taken off the list.
    std::function<void()> take_event() {
        auto event = std::move(events.begin()->second);
        events.erase(events.begin());
        refresh();
        return event;
    }

    // A charge of this many ticks reaches nothing due.
    bool crosses_nothing(uint64_t ticks) const { return now + ticks < due; }

  private:
    void refresh() {
        due = std::min(next_frame, next_timer);
        if (!events.empty()) due = std::min(due, events.begin()->first);
    }
};

}  // namespace pc
