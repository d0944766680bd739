// SPDX-License-Identifier: MIT
// The keyboard's type-ahead as a front end fills it with Machine::push_key:
// DOS reads the keys in order, fifteen wait at most, and Ctrl-Break drops
// them, pending while the program is busy or ending its wait for a key.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/platform.h"

namespace {

// A front end that only pushes keys: the machine waits for them itself.
struct Pushing : pc::Frontend {};

int breaks_seen = 0;
void returning_break_routine() {
    ++breaks_seen;
}

struct Typing {
    Pushing front;
    std::unique_ptr<pc::Machine> machine;
    Typing() {
        pc::Config config;
        config.console = [](std::string_view) {};
        machine = std::make_unique<pc::Machine>(config, front);
        pc::make_current(machine.get());
        breaks_seen = 0;
        platform::dos_set_vector(0x23, returning_break_routine);
    }
    ~Typing() { pc::make_current(nullptr); }
    // The key pushed once the clock reaches the second.
    void push_at(double second, pc::Key key) {
        machine->at(pc::master_ticks(second), [this, key] { machine->push_key(key); });
    }
    std::string read(int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i) bytes += char(platform::dos_read_key());
        return bytes;
    }
};

pc::Key byte(char c) {
    return {pc::Key::Type::byte, uint8_t(c)};
}
constexpr pc::Key ctrl_break = {pc::Key::Type::ctrl_break, 0};

TEST(Keyboard, TypedAheadKeysComeInOrderAndASixteenthIsRefused) {
    Typing run;
    for (const char c : std::string("abcdefghijklmnop")) run.machine->push_key(byte(c));
    EXPECT_EQ(run.read(15), "abcdefghijklmno");
    EXPECT_LT(run.machine->now(), pc::master_ticks(0.01));  // no wait: they were there
    run.push_at(1.0, byte('z'));
    EXPECT_EQ(run.read(1), "z");  // not the refused 'p'
    EXPECT_GE(run.machine->now(), pc::master_ticks(1.0));
}

TEST(Keyboard, ExtendedKeysGiveZeroThenTheirScanCode) {
    Typing run;
    run.machine->push_key({pc::Key::Type::extended, 0x48});
    run.push_at(0.5, byte('y'));
    EXPECT_EQ(run.read(3), std::string("\0\x48y", 3));
}

TEST(Keyboard, CtrlBreakDropsTheTypeAheadAndIsPendingOrEndsTheWait) {
    struct Case {
        const char* what;
        std::vector<pc::Key> before;  // pushed while the program is busy
        bool pending;                 // a break pending before the read
        std::vector<double> breaks;   // Ctrl-Break pushed during the wait, at these seconds
        int routine_calls;            // of the program's 23h routine during the read
        const char* read;             // the key read ('q' comes at 3 s)
    };
    const Case cases[] = {
        {"busy: pending, the keys before it gone", {byte('a'), ctrl_break}, true, {}, 1, "q"},
        {"keys after a break while busy stay", {ctrl_break, byte('b')}, true, {}, 1, "b"},
        {"waiting: the wait ends as the break", {}, false, {1.0}, 1, "q"},
        {"two while waiting", {}, false, {1.0, 2.0}, 2, "q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Typing run;
        for (const pc::Key& key : c.before) run.machine->push_key(key);
        EXPECT_EQ(run.machine->break_pending(), c.pending);
        for (const double s : c.breaks) run.push_at(s, ctrl_break);
        run.push_at(3.0, byte('q'));
        EXPECT_EQ(run.read(1), c.read);
        EXPECT_EQ(breaks_seen, c.routine_calls);
        EXPECT_FALSE(run.machine->break_pending());
    }
}

int timer_hooks = 0;
void counting_timer_hook() {
    ++timer_hooks;
}

// The program's work done by each time: a busy loop of block copies.
struct Progress {
    std::vector<std::pair<double, int>> samples;  // (demo seconds, work done)
    int at(double second) const {
        int done = 0;
        for (const auto& [s, work] : samples)
            if (s <= second) done = work;
        return done;
    }
};

Progress busy_until(pc::Machine& machine, double end_s) {
    Progress progress;
    int work = 0;
    while (pc::seconds(machine.now()) < end_s) {
        platform::spend(platform::Work::copy_byte, 200);
        progress.samples.push_back({pc::seconds(machine.now()), ++work});
    }
    return progress;
}

TEST(Keyboard, PauseHoldsTheProgramWhileTheTimerRunsOnUntilAKeyItKeeps) {
    const double frame_s = pc::seconds(pc::master_per_frame);
    Typing plain;
    const Progress unpaused = busy_until(*plain.machine, 2.5);
    pc::make_current(nullptr);

    Typing run;
    platform::dos_set_vector(0x1C, counting_timer_hook);
    platform::sti();
    timer_hooks = 0;
    run.machine->at(pc::master_ticks(1.0), [&] { run.machine->press_pause(); });
    int hooks_at_pause = 0;
    run.machine->at(pc::master_ticks(1.1), [&] { hooks_at_pause = timer_hooks; });
    run.machine->at(pc::master_ticks(2.9), [&] {
        EXPECT_TRUE(run.machine->paused());
        EXPECT_GE(timer_hooks - hooks_at_pause, 30);  // 18.2 a second: the music plays on
    });
    run.push_at(3.0, byte('x'));  // ends the pause, not typed
    const Progress paused = busy_until(*run.machine, 4.5);
    EXPECT_FALSE(run.machine->paused());

    // Nothing done from the frame after the Pause to the key.
    EXPECT_EQ(paused.at(2.99), paused.at(1.0 + frame_s));
    // And no jump: the work by 4.5 s is the unpaused run's by 2.5 s, less
    // the part of a frame before the pause took hold.
    EXPECT_NEAR(paused.at(4.5), unpaused.at(2.5), unpaused.at(frame_s) + 1);
    run.machine->push_key(byte('y'));
    EXPECT_EQ(run.read(1), "y");  // the 'x' was the pause's
}

TEST(Keyboard, CtrlBreakEndsAPauseAsABreak) {
    Typing run;
    run.machine->at(pc::master_ticks(0.5), [&] { run.machine->press_pause(); });
    run.push_at(1.0, ctrl_break);
    busy_until(*run.machine, 1.5);
    EXPECT_FALSE(run.machine->paused());
    EXPECT_TRUE(run.machine->break_pending());
}

}  // namespace
