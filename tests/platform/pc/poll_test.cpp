// SPDX-License-Identifier: MIT
// The one-step poll: poll_until on an unwatched machine ends at the same
// tick, with the same value and the same interrupts served, as the plain
// read loop that a watched machine (a port hook) runs.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/timing.h"
#include "platform/platform.h"

namespace {

struct Quiet : pc::Frontend {
    uint64_t frames = 0;
    void frame(pc::Machine&) override { ++frames; }
    pc::Key next_key(pc::Machine&) override { throw platform::ProgramExit{3}; }
};

uint64_t hook_calls = 0;
// A timer routine that touches the ports, as the music's does.
void busy_timer_routine() {
    ++hook_calls;
    platform::out(0x61, uint8_t(platform::in(0x61) ^ 0x02));
    platform::spend(platform::Work::call, 3);
}

struct Outcome {
    uint64_t now;
    std::vector<uint8_t> values;
    uint64_t frames;
    uint64_t hook_calls;
    uint64_t events;
    uint16_t ticks;  // the BIOS's time-of-day count
    size_t speaker_changes;
    bool operator==(const Outcome&) const = default;
};

struct Poll {
    uint8_t mask, want;
};

// Polls from a start offset, with interrupts on or off and an event of
// Machine::at falling inside the polls.
Outcome run(pc::Kind kind, bool watched, uint64_t start, bool interrupts,
            const std::vector<Poll>& polls, int rounds) {
    Quiet front;
    pc::Config config;
    config.kind = kind;
    config.console = [](std::string_view) {};
    uint64_t reads = 0;
    if (watched) config.port_hook = [&](uint64_t, uint16_t, uint8_t, bool w) { reads += !w; };
    pc::Machine machine(config, front);
    pc::make_current(&machine);
    hook_calls = 0;
    platform::dos_set_vector(0x1C, busy_timer_routine);
    uint64_t events = 0;
    machine.at(start + pc::master_per_frame / 3, [&] { ++events; });
    machine.at(start + 2 * pc::master_per_frame + 7, [&] { ++events; });
    machine.charge(start);
    if (!interrupts) platform::cli();
    Outcome o{};
    for (int round = 0; round < rounds; ++round)
        for (const Poll& p : polls) o.values.push_back(platform::poll_until(0x3DA, p.mask, p.want));
    if (!interrupts) platform::sti();
    o.now = machine.now();
    o.frames = front.frames;
    o.hook_calls = hook_calls;
    o.events = events;
    o.ticks = platform::peek_word(0x40, 0x6C);
    o.speaker_changes = machine.speaker().size();
    pc::make_current(nullptr);
    if (watched) {
        EXPECT_GT(reads, uint64_t(rounds) * polls.size());
    }
    return o;
}

TEST(Poll, OneStepEndsWhereTheReadLoopEnds) {
    const std::vector<Poll> vertical = {{0x08, 0x08}, {0x08, 0x00}};
    const std::vector<Poll> horizontal = {{0x01, 0x00}, {0x01, 0x01}};
    const std::vector<Poll> mixed = {{0x08, 0x00}, {0x08, 0x08}, {0x01, 0x00}, {0x09, 0x01}};
    struct Case {
        const char* what;
        const std::vector<Poll>* polls;
        bool interrupts;
        int rounds;  // enough to pass both events of Machine::at
    };
    const Case cases[] = {
        {"the start of the vertical sync", &vertical, true, 8},
        {"the start of a line's blank", &horizontal, true, 700},
        {"both bits", &mixed, true, 8},
        {"interrupts held while polling", &vertical, false, 8},
    };
    for (const pc::Kind kind : {pc::Kind::pc, pc::Kind::jr, pc::Kind::at}) {
        for (const Case& c : cases) {
            // Starts across a frame and a line, and at every tick of one
            // read's length, so that reads fall on each boundary too.
            std::vector<uint64_t> starts = {0,
                                            639,
                                            640,
                                            911,
                                            224 * pc::master_per_line - 1,
                                            224 * pc::master_per_line,
                                            240 * pc::master_per_line - 30,
                                            200 * pc::master_per_line,
                                            pc::master_per_frame - 1,
                                            65536 * pc::master_per_pit - 5};
            for (uint64_t i = 0; i < pc::costs(kind).port; ++i) starts.push_back(123457 + i);
            for (const uint64_t start : starts) {
                SCOPED_TRACE(testing::Message()
                             << c.what << ", kind " << int(kind) << ", start " << start);
                const Outcome one_step = run(kind, false, start, c.interrupts, *c.polls, c.rounds);
                const Outcome loop = run(kind, true, start, c.interrupts, *c.polls, c.rounds);
                EXPECT_EQ(one_step, loop);
                EXPECT_EQ(loop.events, 2u);
            }
        }
    }
}

TEST(Poll, APortWithoutAForeseeableValueIsReadAsIs) {
    // A port without a foreseeable value polls read by read: the speaker
    // port's bits that are set stay set, and the poll ends at once.
    Quiet front;
    pc::Config config;
    pc::Machine machine(config, front);
    pc::make_current(&machine);
    platform::out(0x61, 0x30);
    const uint64_t before = machine.now();
    EXPECT_EQ(platform::poll_until(0x61, 0x10, 0x10), 0x30);
    EXPECT_EQ(machine.now() - before, pc::costs(pc::Kind::pc).port);
    pc::make_current(nullptr);
}

}  // namespace
