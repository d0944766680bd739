// SPDX-License-Identifier: MIT
// What things cost on the virtual clock, per machine kind, in master ticks.
//
// The entries start from instruction timings: clock counts of the 8088 at
// 4.77 MHz (3 master ticks a clock) for pc and jr, of the 80286 at 6 MHz
// (2.386 master ticks a clock) for at. The jr runs the same 8088, but its
// program memory is shared with the display, which steals about a quarter of
// the bus: its memory-bound work costs about 1.3 times the pc's.
// Change a number here and everything paced by it follows.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/machine.h"
#include "platform/platform.h"

namespace pc {

// Clock counts turned into master ticks.
constexpr uint64_t clocks_8088(uint64_t clocks) {
    return clocks * 3;
}
constexpr uint64_t clocks_jr(uint64_t pc_clocks) {
    return (pc_clocks * 39 + 5) / 10;
}  // x1.3
constexpr uint64_t clocks_286(uint64_t clocks) {
    return (clocks * 14'318'180 + 3'000'000) / 6'000'000;
}
constexpr uint64_t microseconds(uint64_t us) {
    return us * master_hz / 1'000'000;
}
constexpr uint64_t milliseconds(uint64_t ms) {
    return ms * master_hz / 1'000;
}

constexpr size_t work_kinds = size_t(platform::Work::kinds);

struct Costs {
    uint64_t port;           // one in or out, with the loop around it
    uint64_t dos_call;       // interrupt 21h in and out, the dispatcher
    uint64_t dos_lookup;     // open, create, find, delete, rename: a directory search
    uint64_t disk_byte;      // a byte read from or written to the disk
    uint64_t bios_call;      // interrupt 10h in and out
    uint64_t clear_word;     // a word of video memory cleared by the BIOS mode set
    uint64_t timer_service;  // the system's timer interrupt around the 1Ch call
    std::array<uint64_t, work_kinds> work;  // indexed by platform::Work
};

// The program's own work in 8088 clocks, by platform::Work; the pc and the
// jr run the same code. Each table of work has exactly one entry a kind.
constexpr auto work_8088_clocks = std::to_array<uint64_t>({
    77,   // delay_pass: 13 code and 6 data bytes on a byte bus, plus refresh
    21,   // copy_byte: rep movsb 17 + the adapter's wait states
    50,   // xor_byte: lodsb 12, xor [di],al 16+EA, inc, loop 17
    60,   // shift_byte: lodsw, two shifts by cl, store
    10,   // fill_byte: rep stosw 14 a word, plus wait states
    150,  // pixel: clip compares, table lookups, masks, call and return
    110,  // glyph_row: glyph byte spread to the mode's bits, one store
    60,   // text_cell: address from the row table, one word stored
    25,   // unpack_byte: a literal's lodsb/stosb, a run's rep stosb
    600,  // random: two muls ~135, rand_below's div ~150, loads, calls
    40,   // scan_step: load, compare, advance
    60,   // call: call 19, push bp/mov bp,sp, pop, ret 20
});
static_assert(work_8088_clocks.size() == work_kinds);

// The 80286's work in its clocks, by platform::Work.
constexpr auto work_286_clocks = std::to_array<uint64_t>({
    24,   // delay_pass: about 4 us: mov, dec mem 7, test, jz, jmp 7
    8,    // copy_byte: rep movsb 4 + the adapter's cycles
    18,   // xor_byte
    22,   // shift_byte
    4,    // fill_byte
    55,   // pixel
    40,   // glyph_row
    22,   // text_cell
    9,    // unpack_byte
    130,  // random: two muls 21, div 22, loads and calls
    14,   // scan_step
    25,   // call
});
static_assert(work_286_clocks.size() == work_kinds);

constexpr std::array<uint64_t, work_kinds> work_ticks(
    uint64_t (*ticks)(uint64_t), const std::array<uint64_t, work_kinds>& clocks) {
    std::array<uint64_t, work_kinds> work{};
    for (size_t i = 0; i < work_kinds; ++i) work[i] = ticks(clocks[i]);
    return work;
}

// pc: the 8088 at 4.77 MHz with the colour adapter.
constexpr Costs pc_costs = {
    .port = clocks_8088(25),            // out dx,al 8 + loop 17; in + test + jz is 28
    .dos_call = clocks_8088(350),       // int 21h 51, register saves, dispatch, iret 32
    .dos_lookup = milliseconds(12),     // one directory sector, mostly from DOS's buffers
    .disk_byte = 165,                   // 87 KB/s: an XT hard disk, 17 sectors, 6:1 interleave
    .bios_call = clocks_8088(200),      // int 10h 51, dispatch by table, iret 32
    .clear_word = clocks_8088(20),      // rep stosw 14 + the adapter's wait states
    .timer_service = clocks_8088(300),  // interrupt 61, saves, dword increment, int 1Ch, EOI, iret
    .work = work_ticks(clocks_8088, work_8088_clocks),
};

// jr: the same 8088, its memory shared with the display, and a floppy disk.
constexpr Costs jr_costs = {
    .port = clocks_jr(25),
    .dos_call = clocks_jr(350),
    .dos_lookup = milliseconds(60),  // a step to the directory track, half a turn at 300 rpm
    .disk_byte = 795,                // 18 KB/s: 9 sectors a track read by the processor itself
    .bios_call = clocks_jr(200),
    .clear_word = clocks_jr(20),
    .timer_service = clocks_jr(300),
    .work = work_ticks(clocks_jr, work_8088_clocks),
};

// at: the 80286 at 6 MHz, one wait state, 8-bit I/O and adapter cycles.
constexpr Costs at_costs = {
    .port = clocks_286(17),  // out 3 + the 8-bit I/O cycle about 1 us + loop 8
    .dos_call = clocks_286(250),
    .dos_lookup = milliseconds(8),  // a 40 ms-class disk, sectors mostly in DOS's buffers
    .disk_byte = 90,                // about 160 KB/s: 17 sectors, 3:1 interleave
    .bios_call = clocks_286(140),
    .clear_word = clocks_286(8),  // rep stosw 4 + the adapter's 8-bit cycles
    .timer_service = clocks_286(200),
    .work = work_ticks(clocks_286, work_286_clocks),
};

constexpr const Costs& costs(Kind kind) {
    return kind == Kind::jr ? jr_costs : kind == Kind::at ? at_costs : pc_costs;
}

}  // namespace pc
