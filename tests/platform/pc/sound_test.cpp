// SPDX-License-Identifier: MIT
#include "platform/pc/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "tests/music/audio_analysis.h"

namespace {

using pc::SpeakerEvent;

constexpr double pit_hz = 1193182.0;
constexpr int rate = pc::sound_rate_hz;

uint64_t at_ms(double ms) {
    return pc::master_ticks(ms / 1000);
}

// Power-on: speaker off, timer 2 in mode 3.
std::vector<SpeakerEvent> power_on() {
    return {{0, 0x00, 0x0533, 3}};
}

std::vector<int16_t> render(const std::vector<SpeakerEvent>& events, double until_ms) {
    pc::SpeakerRenderer renderer;
    std::vector<int16_t> out;
    renderer.render(events, at_ms(until_ms), out);
    return out;
}

std::span<const int16_t> window(const std::vector<int16_t>& s, double from_ms, double to_ms) {
    const size_t a = size_t(from_ms * rate / 1000), b = size_t(to_ms * rate / 1000);
    return std::span<const int16_t>(s).subspan(a, b - a);
}

int peak(std::span<const int16_t> s) {
    int p = 0;
    for (int16_t v : s) p = std::max(p, std::abs(int(v)));
    return p;
}

TEST(SpeakerRenderer, ToneHasTheTimersPitch) {
    for (uint16_t divisor : {uint16_t(9661), uint16_t(2712), uint16_t(1076), uint16_t(718)}) {
        auto events = power_on();
        events.push_back({at_ms(10), 0x03, divisor, 3});
        const auto s = render(events, 400);
        const double want = pit_hz / divisor;
        EXPECT_NEAR(audio_test::pitch_hz(window(s, 100, 300), rate, 80, 3000), want, want * 0.001)
            << "divisor " << divisor;
        EXPECT_GT(peak(window(s, 100, 300)), 4000);
        EXPECT_LT(peak(s), 32000);
    }
}

// Everything but the harmonics of the tone (and their few bins of window
// leakage) is aliasing: it must stay 60 dB down, also for the highest tones
// the tune makes (its highest note's octave step).
TEST(SpeakerRenderer, HighTonesDoNotAlias) {
    for (uint16_t divisor : {uint16_t(718), uint16_t(538), uint16_t(359)}) {
        auto events = power_on();
        events.push_back({0, 0x03, divisor, 3});
        const auto s = render(events, 1000);
        const auto power = audio_test::power_spectrum(window(s, 200, 900));
        const double bin_hz = double(rate) / double(2 * power.size());
        const double f0 = pit_hz / divisor;
        double total = 0, stray = 0;
        for (size_t b = 8; b < power.size(); ++b) {
            const double f = double(b) * bin_hz;
            const double k = std::round(f / f0);
            const bool harmonic = k >= 1 && std::abs(f - k * f0) <= 6 * bin_hz;
            total += power[b];
            if (!harmonic) stray += power[b];
        }
        EXPECT_LT(10 * std::log10(stray / total), -60) << "divisor " << divisor;
    }
}

TEST(SpeakerRenderer, SilentWhenNothingChanges) {
    struct Case {
        const char* name;
        std::vector<SpeakerEvent> changes;
        double quiet_from_ms;
    };
    const std::vector<Case> cases = {
        {"never switched on", {}, 0},
        // Speaker data high with the gate closed: a push of the cone, then rest.
        {"held high", {{at_ms(5), 0x02, 0x0533, 3}}, 60},
        {"a tone switched off", {{at_ms(5), 0x03, 2712, 3}, {at_ms(30), 0x00, 2712, 3}}, 90},
        // Gate open, speaker data low: the timer runs but the speaker is cut off.
        {"gate only", {{at_ms(5), 0x01, 2712, 3}}, 0},
        // Far above hearing: only its mean is left, a step like "held high".
        {"ultrasonic", {{at_ms(5), 0x03, 12, 3}}, 60},
        {"divisor 1", {{at_ms(5), 0x03, 1, 3}}, 60},
    };
    for (const Case& c : cases) {
        auto events = power_on();
        events.insert(events.end(), c.changes.begin(), c.changes.end());
        const auto s = render(events, 300);
        EXPECT_EQ(peak(window(s, c.quiet_from_ms, 300)), 0) << c.name;
    }
}

TEST(SpeakerRenderer, DirectTogglingIsATone) {
    // The data bit switched every 250 us with the gate closed: 2 kHz.
    auto events = power_on();
    for (int i = 0; i < 400; ++i) {
        events.push_back({at_ms(10 + 0.25 * i), uint8_t(i % 2 ? 0x00 : 0x02), 0x0533, 3});
    }
    const auto s = render(events, 150);
    EXPECT_NEAR(audio_test::pitch_hz(window(s, 20, 100), rate, 200, 5000), 2000, 2);
    EXPECT_EQ(peak(window(s, 130, 150)), 0);
}

TEST(SpeakerRenderer, PiecewiseRenderingIsTheSameAsOneCall) {
    auto events = power_on();
    uint64_t t = at_ms(3);
    uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 300; ++i) {
        t += 2000 + next() % 200000;
        const uint8_t port = uint8_t(next() % 4);
        const uint16_t divisor = uint16_t(500 + next() % 9000);
        events.push_back({t, port, divisor, 3});
    }
    const uint64_t end = t + at_ms(20);
    std::vector<int16_t> whole;
    pc::SpeakerRenderer(rate).render(events, end, whole);
    EXPECT_EQ(whole.size(), size_t((unsigned __int128)end * rate / pc::master_hz + 1));

    // As a front end calls it: up to now, with events arriving as time passes,
    // and now sometimes exactly at an event.
    pc::SpeakerRenderer renderer(rate);
    std::vector<int16_t> pieces;
    std::vector<SpeakerEvent> known;
    size_t e = 0;
    for (uint64_t now = 0; now < end;) {
        now = std::min(end, now + (next() % 3 == 0 && e < events.size() ? events[e].time - now
                                                                        : 1 + next() % 400000));
        while (e < events.size() && events[e].time <= now) known.push_back(events[e++]);
        renderer.render(known, now, pieces);
    }
    ASSERT_EQ(pieces.size(), whole.size());
    EXPECT_TRUE(std::equal(pieces.begin(), pieces.end(), whole.begin()));

    // As the window plays for ever: what is rendered is dropped from the
    // timeline (all but its last change, as the machine keeps it).
    pc::SpeakerRenderer forgetful(rate);
    std::vector<int16_t> streamed;
    std::vector<SpeakerEvent> timeline;
    uint64_t first = 0;  // the number of timeline[0] among all changes
    e = 0;
    size_t longest = 0;
    for (uint64_t now = 0; now < end;) {
        now = std::min(end, now + 1 + next() % 400000);
        while (e < events.size() && events[e].time <= now) timeline.push_back(events[e++]);
        forgetful.render(timeline, now, streamed, first);
        const size_t dropped =
            std::min(size_t(forgetful.events_rendered() - first), timeline.size() - 1);
        timeline.erase(timeline.begin(), timeline.begin() + std::ptrdiff_t(dropped));
        first += dropped;
        longest = std::max(longest, timeline.size());
    }
    ASSERT_EQ(streamed.size(), whole.size());
    EXPECT_TRUE(std::equal(streamed.begin(), streamed.end(), whole.begin()));
    EXPECT_LT(longest, events.size() / 4) << "the timeline stays short";
}

TEST(SpeakerRenderer, NewDivisorTakesOverAtTheNextHalfCycle) {
    // A tone of divisor 2712 rewritten with 1356 halfway through: the pitch
    // doubles from then on, without a gap.
    auto events = power_on();
    events.push_back({at_ms(10), 0x03, 2712, 3});
    events.push_back({at_ms(200), 0x03, 1356, 3});
    const auto s = render(events, 400);
    EXPECT_NEAR(audio_test::pitch_hz(window(s, 50, 190), rate, 100, 2000), pit_hz / 2712, 0.5);
    EXPECT_NEAR(audio_test::pitch_hz(window(s, 210, 390), rate, 100, 2000), pit_hz / 1356, 1);
    EXPECT_GT(peak(window(s, 195, 205)), 4000);
}

}  // namespace

// Two or four filters run at once make what each makes alone, to the bit,
// lined up as the WAV stream's workers line them up (when one's segment is through, its
// next goes beside what is left of the other's): through tones, settled
// silences (zeros that are not filtered) and segments of unequal lengths.
TEST(SpeakerFilter, SeveralAtOnceAreEachAlone) {
    struct Lane {
        std::vector<double> steps;
        std::vector<size_t> segments;
        std::vector<int16_t> alone, both;
        std::vector<pc::SpeakerFilter::State> alone_ends, both_ends;
        pc::SpeakerFilter filter;
        size_t k = 0, at = 0;
        pc::SpeakerFilter::Run run{};
        void next() {
            if (k > 0) both_ends.push_back(filter.state);
            run = {};
            if (k == segments.size()) return;
            run = {&steps[at], segments[k], &both[at]};
            at += segments[k++];
        }
    };
    const auto lane_of = [](const std::vector<SpeakerEvent>& events, double until_ms,
                            bool reversed) {
        Lane lane;
        pc::SpeakerRenderer renderer;
        while (const size_t n = renderer.next_steps(events, at_ms(until_ms), 0, lane.steps))
            lane.segments.push_back(n);
        if (reversed) std::reverse(lane.segments.begin(), lane.segments.end());
        lane.alone.resize(lane.steps.size());
        lane.both.resize(lane.steps.size());
        pc::SpeakerFilter alone;
        size_t at = 0;
        for (const size_t n : lane.segments) {
            alone.run(&lane.steps[at], n, &lane.alone[at]);
            lane.alone_ends.push_back(alone.state);
            at += n;
        }
        return lane;
    };
    auto tone = power_on();
    tone.push_back({at_ms(2), 0x03, 1076, 3});
    auto pauses = power_on();
    for (int i = 0; i < 6; ++i) {
        pauses.push_back({at_ms(10 + 400 * i), 0x03, uint16_t(700 + 300 * i), 3});
        pauses.push_back({at_ms(60 + 400 * i), 0x00, 700, 3});
    }
    auto toggles = power_on();
    for (int i = 0; i < 3000; ++i)
        toggles.push_back({at_ms(5 + 0.3 * i + (i % 7) * 0.01), uint8_t(i % 2 ? 0 : 2), 0, 3});
    toggles.push_back({at_ms(1200), 0x03, 20, 3});  // above hearing
    const std::vector<std::pair<const std::vector<SpeakerEvent>*, double>> timelines = {
        {&tone, 900}, {&pauses, 2500}, {&toggles, 1800}};
    // Every pair of the timelines, and four at once: each pair beside the
    // next pair along.
    for (size_t x = 0; x < timelines.size(); ++x) {
        for (size_t y = 0; y < timelines.size(); ++y) {
            for (const size_t width : {2u, 4u}) {
                std::vector<Lane> lanes;
                for (size_t j = 0; j < width; ++j) {
                    const size_t t = ((j % 2 ? y : x) + j / 2) % timelines.size();
                    lanes.push_back(lane_of(*timelines[t].first, timelines[t].second, j % 2));
                }
                for (Lane& lane : lanes) lane.next();
                const auto busy = [&] {
                    return std::ranges::all_of(lanes, [](const Lane& l) { return l.run.count; });
                };
                while (busy()) {
                    if (width == 2) {
                        pc::SpeakerFilter::run_two(lanes[0].filter, lanes[0].run, lanes[1].filter,
                                                   lanes[1].run);
                    } else {
                        pc::SpeakerFilter::run_four(
                            {&lanes[0].filter, &lanes[1].filter, &lanes[2].filter,
                             &lanes[3].filter},
                            {&lanes[0].run, &lanes[1].run, &lanes[2].run, &lanes[3].run});
                    }
                    for (Lane& lane : lanes)
                        if (lane.run.count == 0) lane.next();
                }
                for (Lane& lane : lanes) {
                    while (lane.run.count) {
                        lane.filter.run(lane.run.steps, lane.run.count, lane.run.samples);
                        lane.next();
                    }
                }
                for (size_t j = 0; j < width; ++j) {
                    const Lane& lane = lanes[j];
                    EXPECT_TRUE(lane.both == lane.alone)
                        << x << " " << y << " " << width << " " << j;
                    ASSERT_EQ(lane.both_ends.size(), lane.alone_ends.size());
                    for (size_t k = 0; k < lane.both_ends.size(); ++k)
                        EXPECT_TRUE(pc::identical(lane.both_ends[k], lane.alone_ends[k]))
                            << x << " " << y << " " << width << " " << j << " " << k;
                }
            }
        }
    }
}

// A state that decays to nothing in a silence cut into one-sample segments
// (each filtered, as a segment's first sample is): flushed to zero at the
// same sample by both.
TEST(SpeakerFilter, SeveralAtOnceFlushAlike) {
    const pc::SpeakerFilter::State faint = {0, 4e-27, -3e-27, 2e-27, -1e-27};
    pc::SpeakerFilter alone;
    std::array<pc::SpeakerFilter, 6> at_once;
    alone.state = faint;
    for (pc::SpeakerFilter& f : at_once) f.state = faint;
    const double zero = 0;
    int16_t sample = 0;
    bool flushed = false;
    for (int i = 0; i < 3000; ++i) {
        alone.run(&zero, 1, &sample);
        std::array<pc::SpeakerFilter::Run, 6> runs;
        runs.fill({&zero, 1, &sample});
        pc::SpeakerFilter::run_two(at_once[0], runs[0], at_once[1], runs[1]);
        pc::SpeakerFilter::run_four({&at_once[2], &at_once[3], &at_once[4], &at_once[5]},
                                    {&runs[2], &runs[3], &runs[4], &runs[5]});
        for (size_t k = 0; k < at_once.size(); ++k) {
            ASSERT_EQ(runs[k].count, 0u);
            ASSERT_TRUE(pc::identical(alone.state, at_once[k].state)) << i << " " << k;
        }
        flushed = flushed || alone.state.high_z1 == 0;
    }
    EXPECT_TRUE(flushed);
}

// The running sum as run() keeps it, one add after another from the start
// to the bit, over steps with zeros in and between blocks, signed zeros
// and lengths that end inside a block.
TEST(SpeakerFilter, TheStepsSumIsTheOneAfterAnother) {
    auto notes = power_on();
    notes.push_back({at_ms(1), 0x03, 1500, 3});
    notes.push_back({at_ms(30), 0x00, 1500, 3});
    notes.push_back({at_ms(61), 0x03, 900, 3});
    notes.push_back({at_ms(62), 0x00, 900, 3});
    pc::SpeakerRenderer renderer;
    std::vector<double> tune;
    while (renderer.next_steps(notes, at_ms(90), 0, tune)) {
    }
    const std::vector<std::vector<double>> cases = {
        {},
        {0.25},
        {0, 0, 0, 0, 0, 0, 0, 0, 1e-3, 0, 0, 0, 0, 0, 0, 0, -0.0, 0, 3},
        {-0.0, -0.0, 0, 0, 0, 0, 0, 0.5, 1e-17, 0.125},
        tune,
    };
    for (const double start : {0.0, 0.7}) {
        for (const auto& steps : cases) {
            for (size_t n = 0; n <= steps.size(); n += std::max<size_t>(1, steps.size() / 97)) {
                double want = start;
                for (size_t i = 0; i < n; ++i) want += steps[i];
                const double got =
                    pc::SpeakerFilter::integral_after(start, std::span(steps).first(n));
                ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want))
                    << steps.size() << " steps, the first " << n << ", from " << start;
            }
        }
    }
}

// Outside where a segment's steps are said to be touched they are +0, to
// the bit, whatever the times rendered up to (short segments carry steps
// over into the next), so the running sum over the touched ones alone is
// the sum over all: for tones, silences, toggling and a tone above hearing.
// Tones, silences, toggling and a tone above hearing; the time after them.
std::pair<std::vector<pc::SpeakerEvent>, uint64_t> mixed_changes() {
    auto events = power_on();
    uint64_t t = at_ms(2);
    for (int i = 0; i < 30; ++i) {
        events.push_back({t, 0x03, uint16_t(400 + 977 * i % 9000), 3});
        events.push_back({t += at_ms(7 + i % 5 * 9), 0x00, 700, 3});
        for (int k = 0; k < (i % 4 == 0 ? 12 : 0); ++k)
            events.push_back({t += at_ms(0.3), uint8_t(k % 2 ? 0 : 2), 0, 3});
        t += at_ms(i % 3 * 70);
    }
    events.push_back({t, 0x03, 25, 3});
    events.push_back({t + at_ms(40), 0x00, 25, 3});
    return {events, t + at_ms(120)};
}

// Render strides that make whole, short and ragged segments.
const uint64_t render_strides[] = {at_ms(1000), at_ms(0.3), at_ms(7.77)};

// Each time a front end renders up to, a stride apart, with the changes
// known by then.
template <class At>
void in_strides(const std::vector<SpeakerEvent>& events, uint64_t end, uint64_t stride, At at) {
    for (uint64_t now = 0; now < end && !testing::Test::HasFatalFailure();) {
        now = std::min(end, now + stride);
        size_t known = 0;
        while (known < events.size() && events[known].time <= now) ++known;
        at(std::span(events).first(known), now);
    }
}

TEST(SpeakerRenderer, StepsOutsideTheTouchedAreZero) {
    const auto [events, end] = mixed_changes();
    for (const uint64_t stride : render_strides) {
        pc::SpeakerRenderer renderer;
        std::vector<double> steps;
        std::vector<pc::SpeakerRenderer::Touched> touched;
        double all = 0, touched_only = 0;
        size_t segments = 0, touched_steps = 0;
        in_strides(events, end, stride, [&](std::span<const SpeakerEvent> so_far, uint64_t now) {
            steps.clear();
            while (const size_t n = renderer.next_steps(so_far, now, 0, steps, &touched)) {
                const auto segment = std::span(steps).last(n);
                size_t from = 0;
                for (const auto& [a, b] : touched) {
                    ASSERT_TRUE(from <= a && a < b && b <= n) << segments;
                    for (size_t i = from; i < a; ++i)
                        ASSERT_EQ(std::bit_cast<uint64_t>(segment[i]), 0u) << segments << " " << i;
                    touched_only =
                        pc::SpeakerFilter::integral_after(touched_only, segment.subspan(a, b - a));
                    touched_steps += b - a;
                    from = b;
                }
                for (size_t i = std::min(from, n); i < n; ++i)
                    ASSERT_EQ(std::bit_cast<uint64_t>(segment[i]), 0u) << segments << " " << i;
                all = pc::SpeakerFilter::integral_after(all, segment);
                ++segments;
            }
        });
        EXPECT_EQ(std::bit_cast<uint64_t>(touched_only), std::bit_cast<uint64_t>(all));
        EXPECT_GT(touched_steps, 0u);
        EXPECT_LT(touched_steps * 2, size_t((end * pc::sound_rate_hz) / pc::master_hz));
    }
}

// Made over room that is only cleared where it was touched, the steps are
// next_steps' to the bit, segment by segment, and the rest of the room is
// +0 again after each: nothing of a segment is left over into the next.
TEST(SpeakerRenderer, StepsOverZerosAreTheSteps) {
    const auto [events, end] = mixed_changes();
    for (const uint64_t stride : render_strides) {
        pc::SpeakerRenderer renderer, over_zeros;
        std::vector<double> steps, room(pc::SpeakerRenderer::steps_room, 0.0);
        std::vector<pc::SpeakerRenderer::Touched> touched;
        size_t segments = 0;
        in_strides(events, end, stride, [&](std::span<const SpeakerEvent> so_far, uint64_t now) {
            for (;;) {
                steps.clear();
                const size_t n = renderer.next_steps(so_far, now, 0, steps);
                ASSERT_EQ(over_zeros.next_steps_over_zeros(so_far, now, 0, room, touched), n);
                if (n == 0) break;
                for (size_t i = 0; i < n; ++i)
                    ASSERT_EQ(std::bit_cast<uint64_t>(room[i]), std::bit_cast<uint64_t>(steps[i]))
                        << segments << " " << i;
                for (const auto& [a, b] : touched) std::fill(&room[a], &room[b], 0.0);
                for (size_t i = 0; i < room.size(); ++i)
                    ASSERT_EQ(std::bit_cast<uint64_t>(room[i]), 0u) << segments << " " << i;
                ++segments;
            }
        });
        EXPECT_GT(segments, 10u);
    }
}

// Planned, a segment's steps laid from its plan and the steps carried into
// it are next_steps' to the bit; the renderer that only plans carries the
// same steps on, so a copy of it makes the next segment's steps as well.
TEST(SpeakerRenderer, PlannedStepsAreTheSteps) {
    const auto [events, end] = mixed_changes();
    for (const uint64_t stride : render_strides) {
        pc::SpeakerRenderer renderer, planner;
        std::vector<double> steps, copy_steps, room(pc::SpeakerRenderer::steps_room, 0.0);
        std::vector<double> carried(pc::SpeakerRenderer::kernel_taps, 0.0);
        std::vector<pc::SpeakerRenderer::PlannedStep> plan;
        std::vector<pc::SpeakerRenderer::Touched> touched;
        size_t segments = 0, short_segments = 0;
        in_strides(events, end, stride, [&](std::span<const SpeakerEvent> so_far, uint64_t now) {
            for (;;) {
                pc::SpeakerRenderer copy = planner;
                copy_steps.clear();
                steps.clear();
                const size_t n = renderer.next_steps(so_far, now, 0, steps);
                ASSERT_EQ(copy.next_steps(so_far, now, 0, copy_steps), n);
                plan.clear();
                ASSERT_EQ(planner.next_plan(so_far, now, 0, plan), n);
                if (n == 0) break;
                planner.lay_steps(plan, carried.data(), n, room.data(), &touched);
                for (size_t i = 0; i < n; ++i) {
                    ASSERT_EQ(std::bit_cast<uint64_t>(copy_steps[i]),
                              std::bit_cast<uint64_t>(steps[i]))
                        << segments << " " << i;
                    ASSERT_EQ(std::bit_cast<uint64_t>(room[i]), std::bit_cast<uint64_t>(steps[i]))
                        << segments << " " << i;
                }
                for (const auto& [a, b] : touched) std::fill(&room[a], &room[b], 0.0);
                for (size_t i = 0; i < room.size(); ++i)
                    ASSERT_EQ(std::bit_cast<uint64_t>(room[i]), 0u) << segments << " " << i;
                ++segments;
                if (n < pc::SpeakerRenderer::kernel_taps) ++short_segments;
            }
        });
        EXPECT_GT(segments, 10u);
        if (stride == render_strides[1]) {
            EXPECT_GT(short_segments, 0u);
        }
    }
}
