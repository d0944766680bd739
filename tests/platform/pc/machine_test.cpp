// SPDX-License-Identifier: MIT
// The machine's one clock: the timer service and its 1Ch hook, the hold of
// a tick while interrupts are disabled, display frames and timed events,
// and the program's charges, watched or not.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/timing.h"
#include "platform/platform.h"
#include "tests/support/test_machine.h"

namespace {

using tinsel_test::TestMachine;

constexpr uint64_t standard_period = 65536 * pc::master_per_pit;

uint32_t tick_count() {
    return uint32_t(platform::peek_word(0x40, 0x6C)) | uint32_t(platform::peek_word(0x40, 0x6E))
                                                           << 16;
}

// What the 1Ch routine of a test saw at each call.
struct HookCalls {
    std::vector<uint64_t> times;
    std::vector<bool> interrupts_on;
};
HookCalls hook_calls;

void recording_hook() {
    hook_calls.times.push_back(pc::current().now());
    hook_calls.interrupts_on.push_back(platform::interrupts_enabled());
}

// A routine like the music tick: enables interrupts, acknowledges, does port
// I/O that costs time (and so runs the clock from inside the service).
void busy_hook() {
    recording_hook();
    platform::sti();
    platform::out(0x20, 0x20);
    for (int i = 0; i < 20; ++i) platform::out(0x42, uint8_t(i));
}

class Clock : public ::testing::Test {
  protected:
    void SetUp() override { hook_calls = {}; }
    TestMachine t;
};

TEST_F(Clock, TimerServiceCountsTicksAtTheStandardRate) {
    // 65,536 counts of 1,193,182 Hz: 18.2 ticks a second.
    t.machine().charge(standard_period - 1);
    EXPECT_EQ(tick_count(), 0u);
    t.machine().charge(1);
    EXPECT_EQ(tick_count(), 1u);
    t.machine().idle(pc::master_ticks(10.0) - standard_period);
    EXPECT_EQ(tick_count(), 182u);  // 10 s x 18.2065
}

TEST_F(Clock, HookRunsWithInterruptsDisabledAndTheFlagComesBack) {
    platform::dos_set_vector(0x1C, recording_hook);
    const uint64_t start = t.machine().now();
    t.machine().idle(3 * standard_period);
    ASSERT_EQ(hook_calls.times.size(), 3u);
    for (bool on : hook_calls.interrupts_on) EXPECT_FALSE(on);
    EXPECT_TRUE(platform::interrupts_enabled());
    // The service runs when the clock crosses each period.
    EXPECT_GE(hook_calls.times[0], standard_period);
    EXPECT_LT(hook_calls.times[0] - standard_period, pc::pc_costs.timer_service + 1);
    EXPECT_GT(hook_calls.times[0], start);
}

TEST_F(Clock, DisabledInterruptsHoldOneTickUntilEnabled) {
    platform::dos_set_vector(0x1C, recording_hook);
    platform::cli();
    t.machine().charge(3 * standard_period + 100);  // three periods pass
    EXPECT_TRUE(hook_calls.times.empty());
    EXPECT_EQ(tick_count(), 0u);
    const uint64_t before = t.machine().now();
    platform::sti();  // the latch holds one request, delivered at once
    ASSERT_EQ(hook_calls.times.size(), 1u);
    EXPECT_EQ(hook_calls.times[0] - before, pc::pc_costs.timer_service);
    EXPECT_EQ(tick_count(), 1u);
    platform::sti();  // nothing more is pending
    EXPECT_EQ(hook_calls.times.size(), 1u);
}

TEST_F(Clock, ServiceIsNotReenteredAndLengthensTheWorkItInterrupts) {
    platform::dos_set_vector(0x1C, busy_hook);
    // Speed the timer up so that ticks come fast: mode 3, divisor 1000.
    platform::out(0x43, 0x36);
    platform::out(0x40, 1000 & 0xFF);
    platform::out(0x40, 1000 >> 8);
    const uint64_t start = t.machine().now();
    const uint64_t work = 100 * 1000 * pc::master_per_pit;  // 100 periods of work
    t.machine().charge(work);
    // Each service spends time, and the work ends that much later.
    const size_t calls = hook_calls.times.size();
    ASSERT_GT(calls, 100u);
    EXPECT_GE(t.machine().now() - start, work + calls * pc::pc_costs.timer_service);
    for (size_t i = 1; i < calls; ++i) EXPECT_GT(hook_calls.times[i], hook_calls.times[i - 1]);
}

TEST_F(Clock, WaitingEndsOnTimeWhileWorkIsPushedOut) {
    platform::dos_set_vector(0x1C, busy_hook);
    const uint64_t per_service = pc::pc_costs.timer_service + 21 * pc::pc_costs.port;
    const uint64_t span = 10 * standard_period;
    // A wait ends at its time, or when a service running across it is done.
    uint64_t start = t.machine().now();
    t.machine().idle(span);
    EXPECT_EQ(hook_calls.times.size(), 10u);
    EXPECT_GE(t.machine().now() - start, span);
    EXPECT_LT(t.machine().now() - start, span + per_service);
    // Work lasts its own time plus every service that falls inside it.
    start = t.machine().now();
    const size_t before = hook_calls.times.size();
    t.machine().charge(span);
    const size_t services = hook_calls.times.size() - before;
    EXPECT_GE(services, 10u);
    EXPECT_EQ(t.machine().now() - start, span + services * per_service);
}

TEST_F(Clock, ReprogrammedTimerRestartsItsPeriod) {
    platform::dos_set_vector(0x1C, recording_hook);
    t.machine().charge(1000);
    // The sequencer's rate: divisor 25,250, 47.25 ticks a second.
    platform::out(0x43, 0x36);
    platform::out(0x40, 25250 & 0xFF);
    const uint64_t loaded = t.machine().now();
    platform::out(0x40, 25250 >> 8);
    t.machine().idle(pc::master_ticks(1.0));
    ASSERT_GE(hook_calls.times.size(), 47u);
    EXPECT_LE(hook_calls.times.size(), 48u);
    const uint64_t period = 25250 * pc::master_per_pit;
    // The count completes with the high byte; the hook runs after the service's own work.
    EXPECT_EQ(hook_calls.times[0], loaded + period + pc::pc_costs.timer_service);
    EXPECT_NEAR(double(hook_calls.times[1] - hook_calls.times[0]), double(period),
                double(pc::pc_costs.timer_service));
}

TEST_F(Clock, TimerStopsBetweenControlWordAndCount) {
    platform::dos_set_vector(0x1C, recording_hook);
    platform::out(0x43, 0x36);
    platform::out(0x40, 0x00);  // the high byte never comes
    t.machine().idle(10 * standard_period);
    EXPECT_TRUE(hook_calls.times.empty());
}

TEST_F(Clock, FramesAndEventsComeInTimeOrder) {
    struct Counter : pc::Frontend {
        int frames = 0;
        void frame(pc::Machine&) override { ++frames; }
        pc::Key next_key(pc::Machine&) override { throw platform::ProgramExit{3}; }
    } front;
    pc::Config config;
    config.demo_dir = t.dir();
    pc::Machine m(config, front);
    pc::make_current(&m);
    std::vector<int> order;
    m.at(pc::master_ticks(0.5), [&] { order.push_back(2); });
    m.at(pc::master_ticks(0.25), [&] { order.push_back(1); });
    m.at(pc::master_ticks(0.5), [&] { order.push_back(3); });  // same time: as added
    m.idle(pc::master_ticks(0.4));
    EXPECT_EQ(order, std::vector<int>({1}));
    m.idle(pc::master_ticks(0.6));
    EXPECT_EQ(order, std::vector<int>({1, 2, 3}));
    // One frame starts every 912 x 262 master ticks, the first at 0: 59.92 a second.
    EXPECT_EQ(front.frames, 60);
    pc::make_current(&t.machine());
}

TEST_F(Clock, WorkCostsFollowTheKindTable) {
    struct Case {
        pc::Kind kind;
        double delay_pass_us_min, delay_pass_us_max;
    };
    for (const Case c :
         {Case{pc::Kind::pc, 15, 18}, Case{pc::Kind::jr, 20, 24}, Case{pc::Kind::at, 3.5, 4.5}}) {
        TestMachine k(c.kind);
        const uint64_t before = k.machine().now();
        platform::spend(platform::Work::delay_pass, 1000);
        const double us = pc::seconds(k.machine().now() - before) * 1e6 / 1000;
        EXPECT_GE(us, c.delay_pass_us_min) << int(c.kind);
        EXPECT_LE(us, c.delay_pass_us_max) << int(c.kind);
    }
}

TEST(Machine, OnlyMachinesThatExistedAreBuilt) {
    struct Case {
        pc::Kind kind;
        pc::Adapter adapter;
        bool existed;
    };
    const Case cases[] = {
        {pc::Kind::pc, pc::Adapter::cga, true},       {pc::Kind::pc, pc::Adapter::enhanced, true},
        {pc::Kind::at, pc::Adapter::cga, true},       {pc::Kind::at, pc::Adapter::enhanced, true},
        {pc::Kind::jr, pc::Adapter::cga, true},  // its own display, colour-adapter compatible
        {pc::Kind::jr, pc::Adapter::enhanced, false},
    };
    struct NoKeys : pc::Frontend {
        pc::Key next_key(pc::Machine&) override { throw platform::ProgramExit{3}; }
    } frontend;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind) * 10 + int(c.adapter));
        EXPECT_EQ(pc::impossible_machine(c.kind, c.adapter).empty(), c.existed);
        pc::Config config;
        config.kind = c.kind;
        config.adapter = c.adapter;
        config.demo_dir = std::filesystem::temp_directory_path();
        if (c.existed) {
            EXPECT_NO_THROW(pc::Machine(config, frontend));
        } else {
            EXPECT_THROW(pc::Machine(config, frontend), std::invalid_argument);
        }
    }
}

// The adapter's memory that platform.h holds for the pixel writers is the
// current machine's video_memory(0xB800), whichever machine that is, and
// none once no machine is current or the current one is gone.
TEST(Machine, TheAdapterMemoryIsTheCurrentMachines) {
    pc::Frontend frontend;
    pc::Config config;
    config.demo_dir = std::filesystem::temp_directory_path();
    pc::Machine first(config, frontend);
    {
        config.kind = pc::Kind::jr;
        pc::Machine second(config, frontend);
        for (pc::Machine* machine : {&first, &second, &first, &second}) {
            pc::make_current(machine);
            const std::span<uint8_t> adapter = platform::video_memory(0xB800);
            EXPECT_EQ(platform::adapter_memory.data(), adapter.data());
            EXPECT_EQ(platform::adapter_memory.size(), adapter.size());
        }
    }
    EXPECT_TRUE(platform::adapter_memory.empty());  // the current one is gone
    pc::make_current(&first);
    EXPECT_FALSE(platform::adapter_memory.empty());
    pc::make_current(nullptr);
    EXPECT_TRUE(platform::adapter_memory.empty());
    EXPECT_THROW(platform::video_memory(0xB800), std::logic_error);
}

// A charge that nothing watches is added in the caller unless it reaches
// something due; one that a work hook sees takes the machine's way. Both
// serve every timer interrupt, frame and event inside the same charge and
// end it at the same tick, whatever the kind of work and its count, also
// when a charge ends exactly where something falls due.
TEST(Machine, ChargesEndAtTheSameTickWatchedOrNot) {
    struct Frames : pc::Frontend {
        std::vector<uint64_t>* seen = nullptr;
        void frame(pc::Machine& m) override { seen->push_back(m.now()); }
        pc::Key next_key(pc::Machine&) override { throw platform::ProgramExit{3}; }
    };
    // Each charge's end, and each service, frame and event as the number of
    // the charge it came in and its tick.
    static std::vector<uint64_t> seen;
    static pc::Machine* machine = nullptr;
    const auto run = [](pc::Kind kind, bool watched, uint64_t start) {
        seen.clear();
        Frames front;
        front.seen = &seen;
        pc::Config config;
        config.kind = kind;
        config.console = [](std::string_view) {};
        uint64_t hooked = 0;
        if (watched) config.work_hook = [&](platform::Work, uint32_t) { ++hooked; };
        pc::Machine m(config, front);
        machine = &m;
        pc::make_current(&m);
        platform::dos_set_vector(0x1C, [] {
            seen.push_back(machine->now());
            platform::spend(platform::Work::call, 5);  // a charge inside the service
        });
        m.charge(start);
        const uint64_t call_ticks = pc::costs(kind).work[size_t(platform::Work::call)];
        uint32_t seed = 7;
        size_t charges = 0;
        for (int i = 0; i < 4000; ++i, ++charges) {
            seed = seed * 1103515245u + 12345u;
            if (i % 50 == 0) {  // an event where the third call from here ends
                m.at(m.now() + 3 * call_ticks, [] { seen.push_back(machine->now() + 1); });
                for (int j = 0; j < 3; ++j, ++charges) {
                    platform::spend(platform::Work::call);
                    seen.push_back(m.now());
                }
            }
            const auto work = platform::Work((seed >> 8) % size_t(platform::Work::kinds));
            const uint32_t count = (seed >> 20) % 3 == 0 ? (seed >> 12) % 2000 : 1;
            platform::spend(work, count);
            seen.push_back(m.now());
        }
        pc::make_current(nullptr);
        if (watched) {
            EXPECT_GE(hooked, charges);
        }
        return seen;
    };
    for (const pc::Kind kind : {pc::Kind::pc, pc::Kind::jr, pc::Kind::at}) {
        for (const uint64_t start : {uint64_t{0}, standard_period - 1, pc::master_per_frame - 3}) {
            SCOPED_TRACE(std::to_string(int(kind)) + " from " + std::to_string(start));
            const std::vector<uint64_t> watched = run(kind, true, start);
            EXPECT_GT(watched.size(), 4000u + 80u + 10u);  // events, services and frames among them
            EXPECT_EQ(run(kind, false, start), watched);
        }
    }
    EXPECT_THROW(platform::spend(platform::Work::call), std::logic_error);  // no machine
}

}  // namespace
