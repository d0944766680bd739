// SPDX-License-Identifier: MIT
// The colour adapter's registers: the CRT controller (0x3D4 index, 0x3D5
// data), mode control (0x3D8), colour select (0x3D9) and the status port
// (0x3DA). The display timing is fixed, whatever the timing registers hold:
//
//   912 master ticks a line, 640 of them displayed
//   262 lines a frame, 200 displayed; vertical sync from line 224 for 16
//
// Status (0x3DA, read):  bit 0  no display now (horizontal or vertical blank)
//                        bit 3  vertical sync
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/bus.h"
#include "platform/pc/clock.h"

namespace pc {

constexpr uint16_t crtc_index_port = 0x3D4;
constexpr uint16_t crtc_data_port = 0x3D5;
constexpr uint16_t mode_control_port = 0x3D8;
constexpr uint16_t colour_select_port = 0x3D9;
constexpr uint16_t status_port = 0x3DA;

constexpr uint8_t status_display_inactive = 0x01;
constexpr uint8_t status_vertical_sync = 0x08;

constexpr uint8_t crtc_register_count = 18;  // R0-R17
constexpr uint8_t crtc_index_mask = 0x1F;
constexpr uint8_t crtc_cursor_high = 0x0E;
constexpr uint8_t crtc_cursor_low = 0x0F;

// Mode control (0x3D8) bits.
constexpr uint8_t mode_control_blink = 0x20;  // attribute bit 7 blinks

constexpr uint64_t displayed_ticks_per_line = 640;
constexpr uint64_t displayed_lines = 200;
constexpr uint64_t vertical_sync_first_line = 224;
constexpr uint64_t vertical_sync_lines = 16;

class ColourAdapter {
  public:
    explicit ColourAdapter(const Clock& clock) : clock_(clock) {}
    // The gate array of the jr takes over the status port's reads.
    void attach(Bus& bus);

    uint8_t status() const { return status_at(clock_.now); }
    static uint8_t status_at(uint64_t time);
    // The first time after `time` at which the status bits of mask may change.
    static uint64_t status_until(uint8_t mask, uint64_t time);
    static uint64_t status_until_of(const void* part, uint16_t port, uint8_t mask, uint64_t time);
    uint16_t cursor_location() const {
        return uint16_t(crtc[crtc_cursor_high] << 8 | crtc[crtc_cursor_low]);
    }

    uint8_t crtc_index = 0;
    std::array<uint8_t, crtc_register_count> crtc{};
    uint8_t mode_control = 0;
    uint8_t colour_select = 0;

  private:
    const Clock& clock_;
};

}  // namespace pc
