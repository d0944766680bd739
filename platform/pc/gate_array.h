// SPDX-License-Identifier: MIT
// The jr's gate array, written through the status port 0x3DA: a register
// number, then its value; reading the status sets it back to expect a
// number. Its registers as the BIOS and the program use them:
//
//   00  mode control 1        02  border colour (4 bits)
//   01  palette mask          03  mode control 2: bit 1 blink
//   10-1F  the palette: colour n shows as the RGBI colour in register 10+n
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/adapter.h"
#include "platform/pc/bus.h"

namespace pc {

constexpr uint8_t gate_mode_control_1 = 0x00;
constexpr uint8_t gate_palette_mask = 0x01;
constexpr uint8_t gate_border = 0x02;
constexpr uint8_t gate_mode_control_2 = 0x03;
constexpr uint8_t gate_palette = 0x10;
constexpr uint8_t gate_index_mask = 0x1F;
constexpr uint8_t gate_blink = 0x02;  // in mode control 2
constexpr uint8_t gate_colour_mask = 0x0F;

class GateArray {
  public:
    explicit GateArray(const ColourAdapter& adapter) : adapter_(adapter) {}
    void attach(Bus& bus);

    uint8_t read_status();
    void write(uint8_t value);

    uint8_t palette(int colour) const { return regs[gate_palette + colour] & gate_colour_mask; }
    uint8_t border() const { return regs[gate_border] & gate_colour_mask; }
    bool blink() const { return (regs[gate_mode_control_2] & gate_blink) != 0; }

    std::array<uint8_t, 32> regs{};

  private:
    const ColourAdapter& adapter_;
    bool address_next_ = true;
    uint8_t index_ = 0;
};

}  // namespace pc
