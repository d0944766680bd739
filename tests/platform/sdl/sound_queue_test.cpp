// SPDX-License-Identifier: MIT
#include "platform/sdl/sound_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <numeric>
#include <vector>

namespace {

constexpr sdl::SoundQueueLimits limits = {
    .start_samples = 100,
    .soft_max_samples = 200,
    .hard_max_samples = 300,
    .ramp_samples = 20,
};

std::vector<int16_t> pull(sdl::SoundQueue& queue, size_t count) {
    std::vector<int16_t> out(count);
    queue.pull(out);
    return out;
}

std::vector<int16_t> ramp(size_t count, int first = 1) {
    std::vector<int16_t> v(count);
    std::iota(v.begin(), v.end(), int16_t(first));
    return v;
}

// The largest jump between neighbouring samples: what a listener hears as a click.
int largest_step(const std::vector<int16_t>& samples, int16_t before = 0) {
    int step = 0;
    int previous = before;
    for (int16_t s : samples) {
        step = std::max(step, std::abs(s - previous));
        previous = s;
    }
    return step;
}

TEST(SoundQueue, GivesTheSamplesUnchangedOnceStartedAndSilenceBefore) {
    sdl::SoundQueue queue(limits);
    queue.push(ramp(60, 0));
    EXPECT_EQ(pull(queue, 30), std::vector<int16_t>(30, 0));  // not started: 60 < 100
    EXPECT_FALSE(queue.playing());
    queue.push(ramp(60, 60));
    EXPECT_EQ(pull(queue, 120), ramp(120, 0));
    // Topped up in time: it plays on without a break.
    queue.push(ramp(100, 120));
    EXPECT_EQ(pull(queue, 100), ramp(100, 120));
    EXPECT_EQ(queue.underruns, 0u);
}

TEST(SoundQueue, RunningDryFadesOutAndStartingAgainJoinsWithoutAClick) {
    // A loud constant level is the worst case: any gap would step by all of it.
    sdl::SoundQueue queue(limits);
    const std::vector<int16_t> loud(150, 12000);
    queue.push(loud);
    std::vector<int16_t> out = pull(queue, 150);
    const std::vector<int16_t> dry = pull(queue, 60);
    EXPECT_EQ(queue.underruns, 1u);
    EXPECT_EQ(dry.back(), 0);  // faded out within the ramp
    EXPECT_LE(largest_step(dry, out.back()), 12000 / 20 + 1);
    // Loud again while still fading: no jump either way.
    queue.push(std::vector<int16_t>(120, -12000));
    const std::vector<int16_t> again = pull(queue, 120);
    EXPECT_LE(largest_step(again, dry.back()), 24000 / 20 + 1);
    EXPECT_EQ(again.back(), -12000);
}

std::vector<int16_t> joined(std::initializer_list<std::vector<int16_t>> parts) {
    std::vector<int16_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<int16_t> loud(size_t count) {
    std::vector<int16_t> v = ramp(count, 0);
    for (int16_t& s : v) s = int16_t(s * 100);
    return v;
}

TEST(SoundQueue, PastItsSoftLimitItCutsOutAStretchOfSilence) {
    sdl::SoundQueue queue(limits);
    // 300 samples, 100 over the soft limit, in a silent stretch of 240
    // (within the noise level): 120 go, to come below the limit by a ramp.
    std::vector<int16_t> silence(240, 0);
    silence[7] = 8;
    silence[100] = -8;
    const std::vector<int16_t> tail = ramp(30, 100);
    queue.push(joined({loud(30), silence, tail}));
    EXPECT_EQ(queue.silence_cut, 120u);
    EXPECT_EQ(queue.dropped, 0u);
    // The sound either side is untouched: only silence went.
    EXPECT_EQ(pull(queue, 180),
              joined({loud(30), std::vector<int16_t>(silence.begin() + 120, silence.end()), tail}));
}

TEST(SoundQueue, PastItsHardLimitWithoutSilenceItDropsTheOldest) {
    sdl::SoundQueue queue(limits);
    const std::vector<int16_t> silence(100, 3);  // too short for the 140 to cut
    const std::vector<int16_t> tail = ramp(80, 100);
    queue.push(joined({loud(140), silence, tail}));  // 320
    EXPECT_EQ(queue.silence_cut, 0u);
    EXPECT_EQ(queue.dropped, 220u);
    EXPECT_EQ(queue.size(), limits.start_samples);  // back to the start level
    // Between the limits nothing is done: the latency may wander there.
    sdl::SoundQueue between(limits);
    between.push(loud(250));
    EXPECT_EQ(between.size(), 250u);
    EXPECT_EQ(between.dropped + between.silence_cut, 0u);
}

// A machine running ahead hands over samples before their time: the limits
// are for how late the newest sample plays, not for what is held.
TEST(SoundQueue, SamplesHandedOverEarlyAreNoLatency) {
    sdl::SoundQueue early(limits);
    early.push(loud(900), 800);  // 100 late, 800 early
    EXPECT_EQ(early.size(), 900u);
    EXPECT_EQ(early.latency(800), 100u);
    EXPECT_EQ(early.dropped + early.silence_cut, 0u);
    // Past the hard limit by what is late, the oldest go down to the start
    // level of lateness; the early samples all stay.
    sdl::SoundQueue late(limits);
    late.push(loud(900), 500);  // 400 late
    EXPECT_EQ(late.dropped, 300u);
    EXPECT_EQ(late.latency(500), limits.start_samples);
    // What is played is the newest 600, joined to the silence before.
    const std::vector<int16_t> out = pull(late, 600), sent = loud(900);
    EXPECT_TRUE(std::equal(out.begin() + limits.ramp_samples, out.end(),
                           sent.begin() + 300 + limits.ramp_samples));
}

TEST(SoundQueue, DroppingTheOldestJoinsSmoothly) {
    sdl::SoundQueue queue(limits);
    queue.push(std::vector<int16_t>(100, 0));
    pull(queue, 50);  // playing, at silence
    // Then a flood: the oldest go and the next sample out is loud.
    queue.push(std::vector<int16_t>(300, 15000));
    EXPECT_GT(queue.dropped, 0u);
    const std::vector<int16_t> out = pull(queue, 100);
    EXPECT_LE(largest_step(out, 0), 15000 / 20 + 1);
    EXPECT_EQ(out.back(), 15000);
}

}  // namespace
