// SPDX-License-Identifier: MIT
#include "music/delay.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/modes.h"
#include "music/sequencer.h"
#include "platform/pc/machine.h"
#include "tests/music/tick_log.h"
#include "tests/support/test_machine.h"

namespace {

// The time a call takes with the timer held off, so that only its own
// passes count.
template <typename F>
uint64_t time_of(tinsel_test::TestMachine& tm, F call) {
    // With interrupts off no tick handler can add its own time to the span. The closing sti is
    // unconditional, so interrupts are on afterwards whatever the caller had.
    platform::cli();
    const uint64_t before = tm.machine().now();
    call();
    const uint64_t spent = tm.machine().now() - before;
    platform::sti();
    return spent;
}

struct KindCase {
    pc::Kind kind;
    uint8_t gate_array;  // as set_mode sets it on that machine
};

class DelayPasses : public ::testing::TestWithParam<KindCase> {};

// The cost of one pass is measured first on the same machine, and every later time must be an
// exact multiple of it, so delay may have no fixed overhead.
TEST_P(DelayPasses, CountsAndHalvesOnTheGateArrayMachine) {
    const KindCase k = GetParam();
    tinsel_test::TestMachine tm(k.kind);
    // The unit has to be taken with the flag clear: with it set, delay(1) halves to zero passes
    // and there would be nothing to multiply.
    graphics::gs.gate_array_machine = 0;
    const uint64_t pass = time_of(tm, [] { music::delay(1); });
    ASSERT_GT(pass, 0u);
    graphics::gs.gate_array_machine = k.gate_array;

    struct Case {
        uint16_t count;
        uint64_t passes, passes_halved;
    };
    // Halving rounds down, so 1 gives 0 and 3 gives 1. 65535 checks that the full 16-bit range is
    // counted.
    const Case cases[] = {
        {0, 0, 0}, {1, 1, 0}, {2, 2, 1}, {3, 3, 1}, {50000, 50000, 25000}, {65535, 65535, 32767},
    };
    for (const Case& c : cases) {
        const uint64_t want = k.gate_array ? c.passes_halved : c.passes;
        EXPECT_EQ(time_of(tm, [&] { music::delay(c.count); }), want * pass) << "delay " << c.count;
    }
    // One unit of long_wait lasts as long as delay(50000), halved likewise under the flag:
    // long_wait(3) is 150,000 passes, or 75,000.
    const uint64_t period = (k.gate_array ? 25000 : 50000) * pass;
    EXPECT_EQ(time_of(tm, [] { music::long_wait(0); }), 0u);
    EXPECT_EQ(time_of(tm, [] { music::long_wait(3); }), 3 * period);
}

INSTANTIATE_TEST_SUITE_P(Machines, DelayPasses,
                         ::testing::Values(KindCase{pc::Kind::pc, 0}, KindCase{pc::Kind::jr, 0xFF},
                                           KindCase{pc::Kind::at, 0}));

// Interrupts stay on here, unlike in time_of, and each tick shows in the port log as a write to
// 0x20, the interrupt controller's acknowledge.
TEST(Delay, TheMusicPlaysOnDuringIt) {
    tinsel_test::TestMachine tm;
    music::music_install();
    music::music_start();
    tm.ports().clear();
    const uint64_t before = tm.machine().now();
    music::delay(50000);
    const uint64_t spent = tm.machine().now() - before;
    int ticks = 0;
    for (const auto& a : tm.ports()) {
        if (a.write && a.port == 0x20) ++ticks;
    }
    // The delay starts and ends at any phase of a tick, so the count may differ from the quotient
    // by one.
    EXPECT_NEAR(ticks, double(spent) / music_test::tick_master, 1.0);
    // Keeps the comparison from passing on a delay too short to hold ticks.
    EXPECT_GT(ticks, 10);
}

std::vector<uint8_t> speaker_writes(tinsel_test::TestMachine& tm) {
    std::vector<uint8_t> values;
    for (const auto& a : tm.ports()) {
        if (a.write && a.port == 0x61) values.push_back(a.value);
    }
    return values;
}

TEST(SpeakerPulses, WritesHighThenLowAndKeepsTheOtherBits) {
    struct Case {
        uint16_t a, b, c;
        uint8_t port_before;
        std::vector<uint8_t> want;
    };
    // The counts are each one less than what happens: a + 1 high writes, b + 1 low writes, the
    // pair done c + 1 times. So 1, 0, 1 gives two high and one low, twice. Only bit 1 changes, as
    // 0x31 becoming 0x33 and then 0x31 shows.
    const Case cases[] = {
        {0, 0, 0, 0x00, {0x02, 0x00}},
        {0, 0, 0, 0x31, {0x33, 0x31}},
        {2, 1, 0, 0x03, {0x03, 0x03, 0x03, 0x01, 0x01}},
        {1, 0, 1, 0x00, {0x02, 0x02, 0x00, 0x02, 0x02, 0x00}},
    };
    for (const Case& c : cases) {
        tinsel_test::TestMachine tm;
        // Set before the log is cleared, so that this write is not counted among the pulses.
        platform::out(0x61, c.port_before);
        tm.ports().clear();
        music::speaker_pulses(c.a, c.b, c.c);
        EXPECT_EQ(speaker_writes(tm), c.want) << c.a << ", " << c.b << ", " << c.c;
        EXPECT_TRUE(platform::interrupts_enabled());
    }
}

TEST(Beep, WritesAndTiming) {
    for (uint8_t before : {uint8_t(0x00), uint8_t(0x01), uint8_t(0x4D)}) {
        tinsel_test::TestMachine tm;
        // A tick every 0.84 ms, acknowledged by the tick routine: none may
        // come between the writes of one pulse.
        music::music_install();
        // Counter 0, low byte then high byte, square wave; the two writes to 0x40 must follow in
        // that order.
        platform::out(0x43, 0x36);
        platform::out(0x40, 1000 & 0xFF);
        platform::out(0x40, 1000 >> 8);
        platform::out(0x61, before);
        tm.ports().clear();
        music::beep();
        // These point into the machine's port log, so no port may be accessed until the last check
        // has used them.
        std::vector<const tinsel_test::PortAccess*> writes;
        std::vector<size_t> pulse_starts;
        bool high = false;
        size_t index = 0, ticks_between_pulses = 0;
        for (const auto& a : tm.ports()) {
            if (a.write && a.port == 0x20) {
                // The index counts speaker writes so far, and a pulse has 92, so a tick is allowed
                // only at a multiple of 92.
                EXPECT_TRUE(index % 92 == 0) << "a tick inside a pulse, after write " << index;
                ++ticks_between_pulses;
            }
            if (!a.write || a.port != 0x61) continue;
            if ((a.value & 2) && !high) pulse_starts.push_back(index);
            high = a.value & 2;
            writes.push_back(&a);
            ++index;
        }
        ASSERT_EQ(writes.size(), 8280u);
        ASSERT_EQ(pulse_starts.size(), 90u);
        // Shows that ticks really arrived during the beep; without them the check above would hold
        // trivially.
        EXPECT_GT(ticks_between_pulses, 40u);
        EXPECT_EQ(writes.back()->value & 2, 0);
        EXPECT_EQ(writes.back()->value & ~2, before & ~2);
        // Checks the last high write and the first low one: writes 90 and 91 in pulse 0, writes 1
        // and 2 in pulse 89.
        for (size_t p = 0; p < 90; ++p) {
            EXPECT_EQ(pulse_starts[p], 92 * p);
            // High for 91 - p writes, low for p + 1.
            EXPECT_EQ(writes[92 * p + 90 - p]->value & 2, 2);
            EXPECT_EQ(writes[92 * p + 91 - p]->value & 2, 0);
        }
    }
}

// On the standard PC a port access in the pulse loop takes 75 master ticks:
// a pulse of 93 accesses (the read and 92 writes) every 487 us, 2,053 Hz;
// 8,279 writes and 89 reads from the first write to the last, 43.8 ms.
TEST(Beep, PitchAndLengthOnTheStandardPc) {
    tinsel_test::TestMachine tm;
    music::beep();
    std::vector<uint64_t> rises, writes;
    bool high = false;
    for (const auto& a : tm.ports()) {
        if (!a.write || a.port != 0x61) continue;
        if ((a.value & 2) && !high) rises.push_back(a.time);
        high = a.value & 2;
        writes.push_back(a.time);
    }
    ASSERT_EQ(rises.size(), 90u);
    // Ninety rises enclose 89 whole pulses.
    const double pulse_s = pc::seconds(rises.back() - rises.front()) / 89;
    EXPECT_NEAR(1 / pulse_s, 2053, 2);
    EXPECT_NEAR(pc::seconds(writes.back() - writes.front()) * 1000, 43.8, 0.1);
}

}  // namespace
