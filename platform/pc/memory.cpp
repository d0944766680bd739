// SPDX-License-Identifier: MIT
#include "platform/pc/memory.h"

#include "platform/pc/font8x8.h"
#include "platform/pc/machine_impl.h"

namespace pc {

namespace {

constexpr uint32_t font_base = 0xFFA6E;

uint8_t model_byte(Kind kind) {
    return kind == Kind::jr ? 0xFD : kind == Kind::at ? 0xFC : 0xFF;
}

}  // namespace

uint8_t Memory::peek(uint32_t a) const {
    if (a >= 0x400 && a < 0x500) return bios_data[a - 0x400];
    if (a >= 0xB8000 && a < 0xC0000) return vram[(a - 0xB8000) & 0x3FFF];
    if (kind == Kind::jr && a >= 0x18000 && a < 0x20000) return jr_page[a - 0x18000];
    if (adapter == Adapter::enhanced && a >= 0xC0000 && a < 0xC4000) {
        switch (a - 0xC0000) {
            case 0:
                return 0x55;
            case 1:
                return 0xAA;
            case 2:
                return 0x20;  // 16 KB, in 512-byte blocks
            case 0x1E:
                return enhanced_signature[0];
            case 0x1F:
                return enhanced_signature[1];
            case 0x20:
                return enhanced_signature[2];
            default:
                return 0x00;
        }
    }
    if (a >= font_base && a < font_base + 1024) return font8x8[a - font_base];
    if (a == 0xFFFFE) return model_byte(kind);
    return 0xFF;
}

void Memory::poke(uint32_t a, uint8_t value) {
    if (a >= 0x400 && a < 0x500) {
        bios_data[a - 0x400] = value;
    } else if (a >= 0xB8000 && a < 0xC0000) {
        vram[(a - 0xB8000) & 0x3FFF] = value;
    } else if (kind == Kind::jr && a >= 0x18000 && a < 0x20000) {
        jr_page[a - 0x18000] = value;
    }
}

uint16_t Memory::data_word(uint16_t offset) const {
    return uint16_t(bios_data[offset & 0xFF] | bios_data[(offset + 1) & 0xFF] << 8);
}

void Memory::set_data_word(uint16_t offset, uint16_t value) {
    bios_data[offset & 0xFF] = uint8_t(value);
    bios_data[(offset + 1) & 0xFF] = uint8_t(value >> 8);
}

}  // namespace pc

namespace platform {

namespace {
uint32_t linear(uint16_t segment, uint16_t offset) {
    return (uint32_t(segment) << 4) + offset;
}
}  // namespace

uint8_t peek(uint16_t segment, uint16_t offset) {
    return pc::board().memory.peek(linear(segment, offset));
}

uint16_t peek_word(uint16_t segment, uint16_t offset) {
    const pc::Memory& m = pc::board().memory;
    // The second byte wraps within the segment, as a word read at FFFF does.
    return uint16_t(m.peek(linear(segment, offset)) | m.peek(linear(segment, uint16_t(offset + 1)))
                                                          << 8);
}

void poke(uint16_t segment, uint16_t offset, uint8_t value) {
    pc::board().memory.poke(linear(segment, offset), value);
}

std::span<uint8_t> video_memory(uint16_t segment) {
    pc::Memory& m = pc::board().memory;
    if (segment == 0xB800) return m.vram;
    if (segment == 0x1800 && m.kind == pc::Kind::jr) return m.jr_page;
    return {};
}

}  // namespace platform
