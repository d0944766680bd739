// SPDX-License-Identifier: MIT
// The ports: the 8253's access order, the speaker port and its timeline, the
// status port's timing, the CRT controller, the gate array, the rest 0xFF.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/timing.h"
#include "platform/platform.h"
#include "tests/support/test_machine.h"

namespace {

using tinsel_test::TestMachine;

struct TimerCase {
    const char* what;
    uint8_t control;  // 0 for no control word: the power-on setting
    std::vector<uint8_t> counts;
    std::vector<uint16_t> divisors;  // timer 2 divisors the speaker sees, in order
    uint8_t mode;
};

TEST(Timer, AccessOrderOfTheCountBytes) {
    const TimerCase cases[] = {
        {"power-on: low then high", 0, {0xA9, 0x04}, {0x04A9}, 3},
        {"low then high", 0xB6, {0x34, 0x12}, {0x1234}, 3},
        {"the flip-flop goes on", 0xB6, {0x01, 0x02, 0x03, 0x04}, {0x0201, 0x0403}, 3},
        {"low byte only", 0x96, {0x34, 0x56}, {0x0034, 0x0056}, 3},
        {"high byte only", 0xA6, {0x12}, {0x1200}, 3},
        {"a new mode shows at once, with the old count", 0xB4, {0x10, 0x00}, {0x0533, 0x0010}, 2},
        {"mode 7 is mode 3, BCD ignored", 0xBF, {0x00, 0x10}, {0x1000}, 3},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestMachine t;
        if (c.control) platform::out(0x43, c.control);
        for (uint8_t b : c.counts) platform::out(0x42, b);
        std::vector<uint16_t> seen;  // after the power-on state
        for (size_t i = 1; i < t.machine().speaker().size(); ++i)
            seen.push_back(t.machine().speaker()[i].divisor);
        EXPECT_EQ(seen, c.divisors);
        EXPECT_EQ(t.machine().speaker().back().timer2_mode, c.mode);
    }
}

TEST(Timer, LatchedCountIsReadLowThenHigh) {
    TestMachine t;
    platform::out(0x43, 0x34);  // timer 0, low then high, mode 2: counts down by one
    platform::out(0x40, 1000 & 0xFF);
    const uint64_t loaded = t.machine().now();
    platform::out(0x40, 1000 >> 8);
    t.machine().idle(300 * pc::master_per_pit);
    const uint64_t latched = t.machine().now();
    platform::out(0x43, 0x00);  // latch timer 0
    t.machine().idle(200 * pc::master_per_pit);
    const uint8_t low = platform::in(0x40);
    const uint8_t high = platform::in(0x40);
    const uint16_t expected = uint16_t(1000 - (latched - loaded) / pc::master_per_pit);
    EXPECT_EQ(uint16_t(low | high << 8), expected);
    // Unlatched again: the next pair is the running count, lower.
    const uint8_t low2 = platform::in(0x40);
    const uint8_t high2 = platform::in(0x40);
    EXPECT_LT(uint16_t(low2 | high2 << 8), expected);
}

TEST(Speaker, PortReadsBackAndOnlyGateOrDataChangesAreRecorded) {
    TestMachine t;
    EXPECT_EQ(platform::in(0x61), 0x00);
    ASSERT_EQ(t.machine().speaker().size(), 1u);  // the power-on state
    EXPECT_EQ(t.machine().speaker()[0].divisor, 0x0533);
    EXPECT_EQ(t.machine().speaker()[0].timer2_mode, 3);
    platform::out(0x61, 0x03);
    platform::out(0x61, 0x03);  // the same again
    platform::out(0x61, 0x07);  // another bit only
    EXPECT_EQ(platform::in(0x61), 0x07);
    platform::out(0x61, 0x05);  // speaker data off
    const auto& events = t.machine().speaker();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].port61 & 3, 3);
    EXPECT_EQ(events[2].port61, 0x05);
    EXPECT_LT(events[1].time, events[2].time);

    // Dropping rendered changes keeps at least the speaker's state now.
    t.machine().drop_speaker_events(1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].port61 & 3, 3);
    t.machine().drop_speaker_events(100);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].port61, 0x05);
}

// Reads the status port for a while: the times at which bit 3 rises, the
// longest run of bit 3, and the share of reads with bit 0.
struct StatusWatch {
    std::vector<uint64_t> rises;
    uint64_t longest_sync = 0;
    double blank_share = 0;
};

StatusWatch watch_status(pc::Machine& m, double seconds) {
    StatusWatch w;
    const uint64_t end = m.now() + pc::master_ticks(seconds);
    bool sync = false;
    uint64_t sync_start = 0;
    uint64_t reads = 0, blank = 0;
    while (m.now() < end) {
        const uint64_t when = m.now();
        const uint8_t s = platform::in(0x3DA);
        ++reads;
        if (s & 1) ++blank;
        const bool now_sync = (s & 8) != 0;
        if (now_sync && !sync) {
            w.rises.push_back(when);
            sync_start = when;
        }
        if (now_sync) w.longest_sync = std::max(w.longest_sync, when - sync_start);
        sync = now_sync;
    }
    w.blank_share = double(blank) / double(reads);
    return w;
}

TEST(Status, RetraceComesAboutSixtyTimesASecondForSixteenLines) {
    TestMachine t;
    const StatusWatch w = watch_status(t.machine(), 2.0);
    ASSERT_GE(w.rises.size(), 119u);
    ASSERT_LE(w.rises.size(), 120u);
    const double fps = double(w.rises.size() - 1) / pc::seconds(w.rises.back() - w.rises.front());
    EXPECT_NEAR(fps, 59.92, 0.01);
    // Vertical sync lasts 16 lines of 912 master ticks (about 1 ms).
    EXPECT_NEAR(double(w.longest_sync), 16.0 * 912, 2.0 * 75);
    // Bit 0: horizontal blanking (272 of 912) on the 200 lines, all of the 62 others.
    const double expected_blank = 1.0 - (640.0 * 200) / (912.0 * 262);
    EXPECT_NEAR(w.blank_share, expected_blank, 0.01);
}

TEST(Status, BitsAtKnownPositionsOfTheFrame) {
    struct Case {
        uint64_t line, dot;
        uint8_t expected;
    };
    const Case cases[] = {
        {0, 0, 0x00},     {0, 639, 0x00}, {0, 640, 0x01},   {199, 911, 0x01}, {200, 0, 0x01},
        {223, 911, 0x01}, {224, 0, 0x09}, {239, 911, 0x09}, {240, 0, 0x01},   {261, 911, 0x01},
    };
    for (const Case& c : cases) {
        TestMachine t;
        t.machine().idle(pc::master_per_frame + c.line * pc::master_per_line + c.dot);
        EXPECT_EQ(platform::in(0x3DA), c.expected) << "line " << c.line << " dot " << c.dot;
    }
}

TEST(Crtc, AllRegistersReadBack) {
    TestMachine t;
    for (uint8_t r = 0; r < 18; ++r) {
        platform::out(0x3D4, r);
        platform::out(0x3D5, uint8_t(0xA0 + r));
    }
    for (uint8_t r = 0; r < 18; ++r) {
        platform::out(0x3D4, r);
        EXPECT_EQ(platform::in(0x3D5), 0xA0 + r) << int(r);
    }
    EXPECT_EQ(t.machine().cursor_location(), 0xAEAF);
    EXPECT_EQ(t.machine().display().crtc[6], 0xA6);
    platform::out(0x3D4, 18);
    EXPECT_EQ(platform::in(0x3D5), 0xFF);
}

TEST(Adapter, ModeControlAndColourSelectReachTheDisplay) {
    TestMachine t;
    platform::out(0x3D8, 0x0A);
    platform::out(0x3D9, 0x21);
    const pc::DisplayState d = t.machine().display();
    EXPECT_EQ(d.mode_control, 0x0A);
    EXPECT_EQ(d.colour_select, 0x21);
    EXPECT_FALSE(d.blink);
    EXPECT_FALSE(d.palette_regs_active);
}

TEST(GateArray, AddressThenDataAndAReadResetsTheOrder) {
    TestMachine t(pc::Kind::jr);
    EXPECT_TRUE(t.machine().display().blink);  // text mode at start: blink on
    platform::out(0x3DA, 0x03);
    platform::out(0x3DA, 0x00);
    EXPECT_FALSE(t.machine().display().blink);
    platform::out(0x3DA, 0x10);  // an address, then a read: back to addresses
    (void)platform::in(0x3DA);
    platform::out(0x3DA, 0x11);
    platform::out(0x3DA, 0x0C);
    platform::out(0x3DA, 0x02);  // the border
    platform::out(0x3DA, 0x09);
    const pc::DisplayState d = t.machine().display();
    EXPECT_TRUE(d.palette_regs_active);
    EXPECT_EQ(d.palette_regs[0], 0);
    EXPECT_EQ(d.palette_regs[1], 0x0C);
    EXPECT_EQ(d.palette_regs[16], 0x09);
}

TEST(GateArray, OnlyTheJrHasOne) {
    TestMachine t(pc::Kind::pc);
    const pc::DisplayState before = t.machine().display();
    platform::out(0x3DA, 0x03);
    platform::out(0x3DA, 0x00);
    EXPECT_EQ(t.machine().display().blink, before.blink);
}

TEST(Ports, UnmodelledPortsReadFFAndIgnoreWrites) {
    TestMachine t;
    for (uint16_t port : {0x21, 0x60, 0x64, 0x201, 0x378, 0x3B4, 0x3D8, 0x3D9, 0x43, 0x3F8}) {
        platform::out(port, 0x12);
        EXPECT_EQ(platform::in(port), 0xFF) << std::hex << port;
    }
}

TEST(Ports, EachAccessCostsTimeAfterItActs) {
    TestMachine t;
    const uint64_t start = t.machine().now();
    platform::out(0x61, 0x02);
    (void)platform::in(0x61);
    ASSERT_EQ(t.ports().size(), 2u);
    EXPECT_EQ(t.ports()[0].time, start);
    EXPECT_TRUE(t.ports()[0].write);
    EXPECT_EQ(t.ports()[1].time, start + pc::pc_costs.port);
    EXPECT_EQ(t.machine().speaker().back().time, start);
}

}  // namespace
