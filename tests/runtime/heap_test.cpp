// SPDX-License-Identifier: MIT
// The heap: first fit, splitting, merging, the break, and its fatal exits.
#include "runtime/heap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_machine.h"

namespace {

using runtime::alloc;
using runtime::heap;
using runtime::heap_base;
using runtime::release;
using tinsel_test::exit_code_of;

class HeapTest : public ::testing::Test {
  protected:
    tinsel_test::TestMachine machine;
};

TEST_F(HeapTest, SizesAreMadeEvenAndZeroed) {
    const uint16_t a = alloc(0);
    EXPECT_EQ(a, heap_base + 4);
    EXPECT_EQ(runtime::block_capacity(a), 0);
    runtime::data_area[heap_base + 8] = 0xAA;  // garbage where the next block goes
    runtime::data_area[heap_base + 11] = 0xAA;
    const uint16_t b = alloc(3);
    EXPECT_EQ(b, heap_base + 8);
    EXPECT_EQ(runtime::block_capacity(b), 4);
    EXPECT_EQ(runtime::data_area[b], 0);
    EXPECT_EQ(runtime::data_area[b + 2], 0);
    EXPECT_EQ(runtime::data_area[b + 3], 0xAA) << "only the n bytes asked for are zeroed";
    EXPECT_EQ(heap.heap_break, heap_base + 12);
}

// A block the caller fills whole: the block alloc would give, from the
// free list or the break, the same heap after it and the same charge, and
// its bytes left as they were for the caller to write.
TEST_F(HeapTest, AnOverwrittenBlockIsAllocsBlockUnzeroed) {
    struct Outcome {
        uint16_t addr;
        uint64_t ticks;
        std::vector<uint8_t> heap_bytes;
    };
    for (const uint16_t n : {uint16_t(0), uint16_t(7), uint16_t(40), uint16_t(300)}) {
        SCOPED_TRACE(n);
        const auto run = [&](bool overwritten) {
            runtime::heap_reset();
            std::fill_n(runtime::data_area.begin() + heap_base, 2048, uint8_t{0xAA});
            const uint16_t hole = alloc(64);  // a free block of 64 at the bottom
            alloc(8);
            release(hole);
            std::fill_n(runtime::data_area.begin() + hole, 64, uint8_t{0xAA});
            platform::cli();  // no timer service inside the charge
            const uint64_t before = machine.machine().now();
            Outcome o;
            o.addr = overwritten ? runtime::alloc_overwritten(n) : alloc(n);
            o.ticks = machine.machine().now() - before;
            platform::sti();
            const uint8_t junk = runtime::data_area[o.addr];
            std::fill_n(runtime::data_area.begin() + o.addr, n, uint8_t{0x11});  // the caller's
            o.heap_bytes.assign(runtime::data_area.begin() + heap_base,
                                runtime::data_area.begin() + heap_base + 2048);
            return std::pair{o, junk};
        };
        const auto [zeroed, zero] = run(false);
        const auto [overwritten, left] = run(true);
        EXPECT_EQ(overwritten.addr, zeroed.addr);
        EXPECT_EQ(overwritten.ticks, zeroed.ticks);
        EXPECT_EQ(overwritten.heap_bytes, zeroed.heap_bytes);
        if (n > 0) {
            EXPECT_GT(zeroed.ticks, 0u);
            EXPECT_EQ(zero, 0);
            EXPECT_EQ(left, 0xAA);
        }
    }
}

TEST_F(HeapTest, ReleasingTheTopLowersTheBreakAndTheSameAllocReusesIt) {
    const uint16_t a = alloc(100);
    const uint16_t b = alloc(50);
    release(b);
    EXPECT_EQ(heap.heap_break, b - 4);
    EXPECT_EQ(alloc(50), b);
    (void)a;
}

TEST_F(HeapTest, AdjacentBlocksMergeInEitherOrder) {
    for (const bool forwards : {true, false}) {
        runtime::heap_reset();
        const uint16_t a = alloc(10);
        const uint16_t b = alloc(20);
        const uint16_t c = alloc(30);  // keeps the merged block off the top
        release(forwards ? a : b);
        release(forwards ? b : a);
        EXPECT_EQ(runtime::word_at(runtime::free_list_head), a - 4);
        EXPECT_EQ(runtime::word_at(a - 4), 0) << "one free block";
        EXPECT_EQ(runtime::word_at(a - 2), 10 + 4 + 20) << "covering both and b's header";
        // First fit takes the merged block and splits it.
        EXPECT_EQ(alloc(8), a);
        EXPECT_EQ(runtime::word_at(runtime::free_list_head), a + 8);
        EXPECT_EQ(runtime::word_at(a + 10), 34 - 8 - 4);
        (void)c;
    }
}

TEST_F(HeapTest, AWholeBlockIsTakenWhenTheRestCouldNotHoldAHeader) {
    const uint16_t a = alloc(12);
    const uint16_t keep = alloc(2);
    release(a);
    EXPECT_EQ(alloc(10), a) << "12 is not enough for 10 plus a 4-byte header: taken whole";
    EXPECT_EQ(runtime::word_at(a - 2), 12) << "its size stays as it was";
    EXPECT_EQ(runtime::word_at(runtime::free_list_head), 0);
    (void)keep;
}

TEST_F(HeapTest, ResetStartsAgainAtTheBase) {
    alloc(1000);
    alloc(2000);
    runtime::heap_reset();
    EXPECT_EQ(alloc(4), heap_base + 4);
}

TEST_F(HeapTest, BadReleasesEndTheProgramWithFree) {
    const uint16_t a = alloc(10);
    alloc(10);
    release(a);
    EXPECT_EQ(exit_code_of([&] { release(a); }), 136) << "released twice";
    EXPECT_EQ(exit_code_of([&] { release(heap_base + 2); }), 136) << "not a block";
    EXPECT_EQ(exit_code_of([&] { release(0x0100); }), 136) << "below the heap";
    EXPECT_NE(machine.console().find("FREE"), std::string::npos);
}

TEST_F(HeapTest, ExhaustionEndsTheProgramWithAlloc) {
    // Leave less than n + 512 bytes below the stack: the request fails although
    // memory is left.
    const uint32_t room = heap.stack_position - heap.heap_break;
    alloc(static_cast<uint16_t>(room - 512 - 4 - 100));
    EXPECT_EQ(exit_code_of([] { alloc(100); }), 7);
    EXPECT_NE(machine.console().find("ALLOC"), std::string::npos);
    EXPECT_EQ(exit_code_of([] { alloc(0xFFFF); }), 7);
}

TEST_F(HeapTest, TheExitTextsAppearAtTheBiosCursorAndReachTheHostOnce) {
    // The program writes the screen memory itself and leaves the BIOS cursor
    // where the mode change put it; DOS's console writes there.
    platform::bios_set_mode(3);
    const auto vram = platform::video_memory(0xB800);
    for (size_t column = 0; column < 7; ++column) vram[2 * column] = uint8_t("drawing"[column]);
    EXPECT_EQ(exit_code_of([] { release(0x0100); }), 136);
    std::string row0;
    for (size_t column = 0; column < 7; ++column) row0 += char(vram[2 * column]);
    EXPECT_EQ(row0, "FREEing");
    EXPECT_EQ(platform::peek(0x40, 0x50), 4);  // the BIOS cursor's column
    EXPECT_EQ(machine.reports(), "FREE\n");
}

// A plain model of the free list: a map of free blocks by address and the
// break; every operation of the heap is checked against it.
TEST_F(HeapTest, RandomisedAgainstAModelOfTheFreeList) {
    std::mt19937 rng(1985);
    std::map<uint16_t, uint16_t> free_blocks;  // header address -> user size
    std::map<uint16_t, uint16_t> used;         // user address -> user size
    uint32_t brk = heap_base;

    auto model_alloc = [&](uint16_t n) -> uint16_t {
        const uint16_t m = static_cast<uint16_t>((n + 1) & ~1);
        for (auto it = free_blocks.begin(); it != free_blocks.end(); ++it) {
            if (it->second < m) continue;
            const uint16_t b = it->first;
            const uint16_t size = it->second;
            free_blocks.erase(it);
            uint16_t given = size;
            if (size >= m + 4) {
                free_blocks[static_cast<uint16_t>(b + 4 + m)] = static_cast<uint16_t>(size - m - 4);
                given = m;
            }
            used[static_cast<uint16_t>(b + 4)] = given;
            return static_cast<uint16_t>(b + 4);
        }
        const uint16_t b = static_cast<uint16_t>(brk);
        brk += m + 4u;
        used[static_cast<uint16_t>(b + 4)] = m;
        return static_cast<uint16_t>(b + 4);
    };
    auto model_release = [&](uint16_t addr) {
        uint16_t b = static_cast<uint16_t>(addr - 4);
        uint16_t size = used[addr];
        used.erase(addr);
        auto next = free_blocks.lower_bound(b);
        if (next != free_blocks.begin()) {
            auto prev = std::prev(next);
            if (uint32_t(prev->first) + 4 + prev->second == b) {
                b = prev->first;
                size = static_cast<uint16_t>(prev->second + 4 + size);
                free_blocks.erase(prev);
            }
        }
        next = free_blocks.lower_bound(b);
        if (next != free_blocks.end() && uint32_t(b) + 4 + size == next->first) {
            size = static_cast<uint16_t>(size + 4 + next->second);
            free_blocks.erase(next);
        }
        if (uint32_t(b) + 4 + size == brk) {
            brk = b;
        } else {
            free_blocks[b] = size;
        }
    };

    for (int step = 0; step < 20000; ++step) {
        const int action = static_cast<int>(rng() % 100);
        if (action < 1) {
            runtime::heap_reset();
            free_blocks.clear();
            used.clear();
            brk = heap_base;
        } else if (action < 55 || used.empty()) {
            const uint16_t n = static_cast<uint16_t>(rng() % (rng() % 4 == 0 ? 4000 : 200));
            if (brk + n + 8 + 512 >= heap.stack_position) continue;  // stay clear of exhaustion
            ASSERT_EQ(alloc(n), model_alloc(n)) << "step " << step;
        } else {
            auto it = used.begin();
            std::advance(it, static_cast<long>(rng() % used.size()));
            const uint16_t addr = it->first;
            release(addr);
            model_release(addr);
        }
        ASSERT_EQ(heap.heap_break, brk) << "step " << step;
        // The heap's free list, walked in the data area, equals the model's.
        std::map<uint16_t, uint16_t> walked;
        for (uint16_t b = runtime::word_at(runtime::free_list_head); b != 0;
             b = runtime::word_at(b)) {
            ASSERT_LT(walked.size(), 10000u);
            walked[b] = runtime::word_at(static_cast<uint16_t>(b + 2));
        }
        ASSERT_EQ(walked, free_blocks) << "step " << step;
    }
}

}  // namespace
