// SPDX-License-Identifier: MIT
// The program's 64 KB data area and the heap in it.
//
// All memory the program allocates lives in one data area addressed by
// 16-bit offsets, as on the machine: static data first (the picture
// library's directory area among it), then the heap growing upwards, then
// the stack at the top. Blocks begin with a 4-byte header:
//
//   offset  size  field
//   0       2     link: the block's own address while in use; in a free
//                 block the next free block's address, or 0
//   2       2     size: bytes of the user area, always even
//   4       size  the user area; alloc returns its address
//
// alloc never returns 0: exhaustion ends the program ("ALLOC", status 7),
// and release of anything but a block in use ends it ("FREE", status 136).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace runtime {

constexpr uint32_t data_area_bytes = 0x10000;
inline std::array<uint8_t, data_area_bytes> data_area{};

// Fixed places in the static part of the data area.
constexpr uint16_t free_list_head =
    0x0010;  // the head record: link to the first free block, size 0
constexpr uint16_t directory_area = 0x0800;  // the picture library's directory, 4,098 bytes
constexpr uint16_t directory_area_bytes = 4098;
constexpr uint16_t heap_base = 0x2000;  // even, right after the static data
constexpr uint16_t stack_margin = 512;

// 16-bit little-endian words of the data area; addresses wrap as on the machine.
inline uint16_t word_at(uint16_t addr) {
    return static_cast<uint16_t>(data_area[addr] | data_area[static_cast<uint16_t>(addr + 1)] << 8);
}
inline void set_word_at(uint16_t addr, uint16_t value) {
    data_area[addr] = static_cast<uint8_t>(value);
    data_area[static_cast<uint16_t>(addr + 1)] = static_cast<uint8_t>(value >> 8);
}

// Bytes [addr, addr + count) of the data area, cut at its end.
std::span<uint8_t> bytes_at(uint16_t addr, uint32_t count);

uint16_t alloc(uint16_t n);
// alloc for a block whose n bytes the caller writes at once: the same block
// and the same charge for the zeroing, which the host leaves out.
uint16_t alloc_overwritten(uint16_t n);
void release(uint16_t addr);
void heap_reset();
uint16_t heap_extend(uint16_t n);  // 0 when there is no room

// The user-area size of the block whose user area starts at addr, when addr
// is a block in use; 0 otherwise. Lets readers of a picture keep to its block.
uint16_t block_capacity(uint16_t addr);

// The heap's state, for the start-up and for tests. The free list's head
// record lies in the data area at free_list_head.
struct HeapState {
    uint16_t heap_break = heap_base;
    uint16_t stack_position = 0xFE00;  // the deepest point the program's stack reaches
};
inline HeapState heap{};

}  // namespace runtime
