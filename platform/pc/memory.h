// SPDX-License-Identifier: MIT
// Machine memory as the program sees it, by linear address:
//
//   00400-004FF   the BIOS data area (read and write)
//   18000-1FFFF   the jr's 32 KB display page (jr only)
//   B8000-BFFFF   the colour adapter's 16 KB, seen twice
//   C0000-       the enhanced adapter's ROM: 55 AA, its size, its mark at 1E-20
//   FFA6E-FFE6D   the 8 x 8 character set, codes 0-127
//   FFFFE         the model byte: FF pc, FD jr, FC at
//
// Everything else reads 0xFF and ignores writes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc/machine.h"

namespace pc {

// Offsets in the BIOS data area (segment 0x40) that the machine keeps.
constexpr uint16_t bda_equipment = 0x10;
constexpr uint16_t bda_memory_kb = 0x13;
constexpr uint16_t bda_video_mode = 0x49;
constexpr uint16_t bda_columns = 0x4A;
constexpr uint16_t bda_page_bytes = 0x4C;
constexpr uint16_t bda_page_start = 0x4E;
constexpr uint16_t bda_cursor_positions = 0x50;  // 8 words, one a page
constexpr uint16_t bda_cursor_lines = 0x60;
constexpr uint16_t bda_active_page = 0x62;
constexpr uint16_t bda_crtc_port = 0x63;
constexpr uint16_t bda_mode_control = 0x65;
constexpr uint16_t bda_colour_select = 0x66;
constexpr uint16_t bda_tick_count = 0x6C;  // a double word
constexpr uint16_t bda_new_day = 0x70;
constexpr uint16_t bda_save_pointer = 0xA8;  // a far pointer: the enhanced adapter's table

struct Memory {
    Memory(Kind kind, Adapter adapter) : kind(kind), adapter(adapter) {}

    uint8_t peek(uint32_t linear) const;
    void poke(uint32_t linear, uint8_t value);
    uint16_t data_word(uint16_t offset) const;
    void set_data_word(uint16_t offset, uint16_t value);

    Kind kind;
    Adapter adapter;
    std::array<uint8_t, 256> bios_data{};
    std::vector<uint8_t> vram = std::vector<uint8_t>(0x4000);     // B800
    std::vector<uint8_t> jr_page = std::vector<uint8_t>(0x8000);  // 1800, jr only
};

}  // namespace pc
