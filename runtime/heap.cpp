// SPDX-License-Identifier: MIT
// The first-fit heap over the data area: alloc, release, heap_reset.
#include "runtime/heap.h"

#include <algorithm>

#include "platform/platform.h"
#include "runtime/runtime.h"

namespace runtime {

namespace {

constexpr uint16_t header_bytes = 4;
// The largest block heap_extend can hand out.
constexpr uint16_t largest_extent = 0xFE00;

uint16_t make_even(uint16_t n) {
    return static_cast<uint16_t>((n + 1) & ~1u);
}

uint16_t link_of(uint16_t block) {
    return word_at(block);
}
uint16_t size_of(uint16_t block) {
    return word_at(static_cast<uint16_t>(block + 2));
}
void set_link(uint16_t block, uint16_t link) {
    set_word_at(block, link);
}
void set_size(uint16_t block, uint16_t size) {
    set_word_at(static_cast<uint16_t>(block + 2), size);
}

// The first byte after a block's user area, in 32 bits so that a block
// reaching the top of the data area does not wrap to 0.
uint32_t end_of(uint16_t block) {
    return uint32_t(block) + header_bytes + size_of(block);
}

bool in_heap(uint16_t block) {
    return block >= heap_base && uint32_t(block) + header_bytes <= heap.heap_break;
}

}  // namespace

std::span<uint8_t> bytes_at(uint16_t addr, uint32_t count) {
    const uint32_t available = data_area_bytes - addr;
    return std::span<uint8_t>(data_area).subspan(addr, std::min(count, available));
}

uint16_t heap_extend(uint16_t n) {
    n = make_even(n);
    if (n > largest_extent) return 0;
    const uint32_t room =
        heap.stack_position > heap.heap_break ? uint32_t(heap.stack_position - heap.heap_break) : 0;
    if (room < uint32_t(n) + stack_margin) return 0;
    const uint16_t old_break = heap.heap_break;
    heap.heap_break = static_cast<uint16_t>(heap.heap_break + n);
    return old_break;
}

namespace {

uint16_t allocate(uint16_t n, bool zero) {
    // Safe form: a request above the largest extent fails as exhaustion; made
    // even in 16 bits it would wrap to 0 and the zeroing would overrun the heap.
    if (n > largest_extent) direct_exit("ALLOC$", 7);
    const uint16_t m = make_even(n);

    uint16_t block = 0;
    uint16_t prev = free_list_head;
    for (uint16_t b = link_of(free_list_head); b != 0; prev = b, b = link_of(b)) {
        if (size_of(b) < m) continue;
        if (uint32_t(size_of(b)) >= uint32_t(m) + header_bytes) {
            const uint16_t rest = static_cast<uint16_t>(b + header_bytes + m);
            set_size(rest, static_cast<uint16_t>(size_of(b) - m - header_bytes));
            set_link(rest, link_of(b));
            set_link(prev, rest);
            set_size(b, m);
        } else {
            set_link(prev, link_of(b));
        }
        block = b;
        break;
    }
    if (block == 0) {
        block = heap_extend(static_cast<uint16_t>(m + header_bytes));
        if (block == 0) direct_exit("ALLOC$", 7);
        set_size(block, m);
    }
    set_link(block, block);

    const uint16_t user = static_cast<uint16_t>(block + header_bytes);
    if (zero) std::fill_n(data_area.begin() + user, n, uint8_t{0});
    platform::spend(platform::Work::fill_byte, n);
    return user;
}

}  // namespace

uint16_t alloc(uint16_t n) {
    return allocate(n, true);
}
uint16_t alloc_overwritten(uint16_t n) {
    return allocate(n, false);
}

void release(uint16_t addr) {
    uint16_t block = static_cast<uint16_t>(addr - header_bytes);
    // A block in use links to itself. Safe form: it must also lie in the heap,
    // so that a stray address in the static data cannot pass by chance.
    if (!in_heap(block) || link_of(block) != block) direct_exit("FREE$", 136);

    uint16_t prev = free_list_head;
    uint16_t next = link_of(free_list_head);
    while (next != 0 && next < block) {
        prev = next;
        next = link_of(next);
    }
    if (next == block) direct_exit("FREE$", 136);

    set_link(block, next);
    set_link(prev, block);
    if (prev != free_list_head && end_of(prev) == block) {
        set_size(prev, static_cast<uint16_t>(size_of(prev) + header_bytes + size_of(block)));
        set_link(prev, next);
        block = prev;
    }
    if (next != 0 && end_of(block) == next) {
        set_size(block, static_cast<uint16_t>(size_of(block) + header_bytes + size_of(next)));
        set_link(block, link_of(next));
    }
    if (end_of(block) == heap.heap_break) {
        // The block is the last one: take it off the list and lower the break.
        uint16_t before = free_list_head;
        while (link_of(before) != block) before = link_of(before);
        set_link(before, 0);
        heap.heap_break = block;
    }
}

void heap_reset() {
    set_link(free_list_head, 0);
    set_size(free_list_head, 0);
    heap.heap_break = heap_base;
}

uint16_t block_capacity(uint16_t addr) {
    const uint16_t block = static_cast<uint16_t>(addr - header_bytes);
    if (!in_heap(block) || link_of(block) != block) return 0;
    return static_cast<uint16_t>(std::min<uint32_t>(size_of(block), heap.heap_break - addr));
}

}  // namespace runtime
