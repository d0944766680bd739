// SPDX-License-Identifier: MIT
#include "platform/pc/adapter.h"

#include "platform/pc/machine.h"

namespace pc {

namespace {

constexpr uint64_t sync_start = vertical_sync_first_line * master_per_line;
constexpr uint64_t sync_end = sync_start + vertical_sync_lines * master_per_line;
constexpr uint64_t display_end = displayed_lines * master_per_line;

}  // namespace

uint8_t ColourAdapter::status_at(uint64_t time) {
    const uint64_t position = time % master_per_frame;
    const uint64_t line = position / master_per_line;
    const uint64_t dot = position % master_per_line;
    uint8_t value = 0;
    if (dot >= displayed_ticks_per_line || line >= displayed_lines)
        value |= status_display_inactive;
    if (position >= sync_start && position < sync_end) value |= status_vertical_sync;
    return value;
}

uint64_t ColourAdapter::status_until(uint8_t mask, uint64_t time) {
    // The next boundary: the end of a line's display or of its blank while
    // the picture is displayed (bit 0 only), then the start and end of the
    // sync, then the next frame.
    if (!(mask & (status_display_inactive | status_vertical_sync))) return never;
    const uint64_t position = time % master_per_frame;
    const uint64_t frame_start = time - position;
    uint64_t boundary = master_per_frame;
    if (position < display_end && (mask & status_display_inactive)) {
        const uint64_t line_start = position - position % master_per_line;
        boundary = position - line_start < displayed_ticks_per_line
                       ? line_start + displayed_ticks_per_line
                       : line_start + master_per_line;
    } else if (position < sync_start) {
        boundary = sync_start;
    } else if (position < sync_end) {
        boundary = sync_end;
    }
    return frame_start + boundary;
}

uint64_t ColourAdapter::status_until_of(const void*, uint16_t, uint8_t mask, uint64_t time) {
    return status_until(mask, time);
}

void ColourAdapter::attach(Bus& bus) {
    bus.attach_reader(
        status_port, this,
        [](void* self, uint16_t) { return static_cast<ColourAdapter*>(self)->status(); },
        status_until_of);
    bus.attach_reader(crtc_index_port, this, [](void* self, uint16_t) {
        return static_cast<ColourAdapter*>(self)->crtc_index;
    });
    bus.attach_writer(crtc_index_port, this, [](void* self, uint16_t, uint8_t value) {
        static_cast<ColourAdapter*>(self)->crtc_index = value & crtc_index_mask;
    });
    bus.attach_reader(crtc_data_port, this, [](void* self, uint16_t) -> uint8_t {
        const auto& a = *static_cast<ColourAdapter*>(self);
        return a.crtc_index < a.crtc.size() ? a.crtc[a.crtc_index] : 0xFF;
    });
    bus.attach_writer(crtc_data_port, this, [](void* self, uint16_t, uint8_t value) {
        auto& a = *static_cast<ColourAdapter*>(self);
        if (a.crtc_index < a.crtc.size()) a.crtc[a.crtc_index] = value;
    });
    bus.attach_writer(mode_control_port, this, [](void* self, uint16_t, uint8_t value) {
        static_cast<ColourAdapter*>(self)->mode_control = value;
    });
    bus.attach_writer(colour_select_port, this, [](void* self, uint16_t, uint8_t value) {
        static_cast<ColourAdapter*>(self)->colour_select = value;
    });
}

}  // namespace pc
