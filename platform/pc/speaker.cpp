// SPDX-License-Identifier: MIT
#include "platform/pc/speaker.h"

namespace pc {

void Speaker::attach(Bus& bus) {
    bus.attach_reader(speaker_port, this,
                      [](void* self, uint16_t) { return static_cast<Speaker*>(self)->port(); });
    bus.attach_writer(speaker_port, this, [](void* self, uint16_t, uint8_t value) {
        static_cast<Speaker*>(self)->write(value);
    });
}

void Speaker::power_on(uint16_t timer2_divisor, uint8_t timer2_mode) {
    port61_ = 0;
    divisor_ = timer2_divisor;
    mode_ = timer2_mode;
    timeline.push_back({clock_.now, port61_, divisor_, mode_});
}

void Speaker::timer2_changed(uint16_t divisor, uint8_t mode) {
    divisor_ = divisor;
    mode_ = mode;
    record(port61_, divisor, mode);
}

void Speaker::write(uint8_t value) {
    const uint8_t before = port61_;
    port61_ = value;
    if ((before ^ value) & (speaker_gate | speaker_data)) record(value, divisor_, mode_);
}

// The state comes in as values: read back from the members just written,
// the compare became one wide load over the narrow stores still in flight,
// which the processor cannot forward, and it waited for them a call at a
// time.
void Speaker::record(uint8_t port61, uint16_t divisor, uint8_t mode) {
    constexpr uint8_t bits = speaker_gate | speaker_data;
    if (!timeline.empty()) {
        const SpeakerEvent& last = timeline.back();
        if ((last.port61 & bits) == (port61 & bits) && last.divisor == divisor &&
            last.timer2_mode == mode)
            return;
    }
    timeline.push_back({clock_.now, port61, divisor, mode});
}

}  // namespace pc
