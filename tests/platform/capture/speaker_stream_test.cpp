// SPDX-License-Identifier: MIT
#include "platform/capture/speaker_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "music/sequencer.h"
#include "tests/support/test_machine.h"

namespace {

using pc::SpeakerEvent;

uint64_t at_ms(double ms) {
    return pc::master_ticks(ms / 1000);
}

// A few seconds of the tune, as the program plays it.
std::vector<SpeakerEvent> tune() {
    tinsel_test::TestMachine tm;
    music::music_install();
    music::music_start();
    tm.machine().idle(pc::master_ticks(6.0));
    return tm.machine().speaker();
}

// Tones of many pitches with silences between, direct toggling, and
// divisors above hearing.
std::vector<SpeakerEvent> mixture() {
    std::vector<SpeakerEvent> events = {{0, 0x00, 0x0533, 3}};
    uint64_t t = at_ms(3);
    uint32_t seed = 4321;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 120; ++i) {
        t += at_ms(5 + next() % 60);
        switch (next() % 5) {
            case 0:  // a silence, long enough for the filters to settle
                events.push_back({t, 0x00, 2712, 3});
                t += at_ms(150 + next() % 400);
                break;
            case 1:  // above hearing: only the mean is left
                events.push_back({t, 0x03, uint16_t(1 + next() % 39), 3});
                break;
            case 2:  // the data bit toggled by hand
                for (int k = 0; k < 40; ++k)
                    events.push_back(
                        {t += at_ms(0.2 + 0.01 * (next() % 40)), uint8_t(k % 2 * 2), 0, 3});
                break;
            default:
                events.push_back({t, 0x03, uint16_t(300 + next() % 12000), 3});
        }
    }
    events.push_back({t + at_ms(10), 0x00, 2712, 3});
    return events;
}

// The times a front end renders up to: each second, as the recording does,
// or at random, sometimes at a change's very time.
std::vector<uint64_t> each_second(uint64_t end) {
    std::vector<uint64_t> times;
    for (uint64_t now = pc::master_hz; now < end; now += pc::master_hz) times.push_back(now);
    times.push_back(end);
    return times;
}
std::vector<uint64_t> at_random(const std::vector<SpeakerEvent>& events, uint64_t end) {
    std::vector<uint64_t> times;
    uint32_t seed = 99;
    size_t e = 0;
    for (uint64_t now = 0; now < end;) {
        seed = seed * 1103515245u + 12345u;
        while (e < events.size() && events[e].time <= now) ++e;
        now = std::min(
            end, seed % 4 == 0 && e < events.size() ? events[e].time : now + 1 + seed % 300000);
        times.push_back(now);
    }
    return times;
}

// The changes as they come, rendered up to each time: by one renderer on
// this thread, and through a stream.
std::vector<int16_t> plainly(const std::vector<SpeakerEvent>& events,
                             const std::vector<uint64_t>& times) {
    pc::SpeakerRenderer renderer;
    std::vector<SpeakerEvent> known;
    std::vector<int16_t> out;
    for (uint64_t now : times) {
        while (known.size() < events.size() && events[known.size()].time <= now)
            known.push_back(events[known.size()]);
        renderer.render(known, now, out);
    }
    return out;
}
std::vector<int16_t> streamed(const std::vector<SpeakerEvent>& events,
                              const std::vector<uint64_t>& times,
                              capture::SpeakerStreamOptions options,
                              capture::SpeakerStream::Counts& counts) {
    std::vector<int16_t> out;
    capture::SpeakerStream stream(
        [&](std::span<const int16_t> samples) {
            out.insert(out.end(), samples.begin(), samples.end());
        },
        options);
    size_t given = 0;
    for (uint64_t now : times) {
        size_t known = given;
        while (known < events.size() && events[known].time <= now) ++known;
        stream.render(std::span(events).subspan(given, known - given), now);
        given = known;
    }
    stream.finish();
    counts = stream.counts();
    return out;
}

// Whatever the threads, the pieces and the warm-up, and however the filters'
// states meet, the samples are the renderer's to the byte. Without a warm-up
// and in short pieces, the states seldom meet at a piece's start: the
// samples are then filtered again, in part or whole.
TEST(SpeakerStream, TheSamplesAreThePlainRenderersToTheByte) {
    struct Timeline {
        const char* name;
        std::vector<SpeakerEvent> events;
    };
    const std::vector<Timeline> timelines = {{"tune", tune()}, {"mixture", mixture()}};
    struct Way {
        const char* name;
        capture::SpeakerStreamOptions options;
        bool states_meet_late;
    };
    const std::vector<Way> ways = {
        {"as recorded", {}, false},
        {"one worker", {1, 3, 1 << 17}, false},
        {"no warm-up, short pieces", {3, 0, 20000}, true},
        {"a piece a call", {2, 1, 1}, true},
    };
    for (const Timeline& timeline : timelines) {
        const uint64_t end = timeline.events.back().time + at_ms(700);
        for (const auto& times : {each_second(end), at_random(timeline.events, end)}) {
            const std::vector<int16_t> want = plainly(timeline.events, times);
            ASSERT_GT(want.size(), size_t(pc::sound_rate_hz));
            for (const Way& way : ways) {
                const std::string what = std::string(timeline.name) + ", " + way.name + ", " +
                                         std::to_string(times.size()) + " calls";
                capture::SpeakerStream::Counts counts;
                const std::vector<int16_t> got =
                    streamed(timeline.events, times, way.options, counts);
                ASSERT_EQ(got.size(), want.size()) << what;
                EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin())) << what;
                if (way.states_meet_late) {
                    EXPECT_GT(counts.exact_later + counts.refiltered, 0u) << what;
                }
            }
        }
    }
}

// Ten milliseconds at a time, a piece each, no warm-up: in a tone the
// states cannot meet within a piece, so every piece is filtered again whole.
TEST(SpeakerStream, PiecesWhoseStatesNeverMeetAreFilteredAgain) {
    const std::vector<SpeakerEvent> events = {{0, 0x00, 0x0533, 3}, {at_ms(1), 0x03, 2712, 3}};
    std::vector<uint64_t> times;
    for (int ms = 10; ms <= 1000; ms += 10) times.push_back(at_ms(ms));
    capture::SpeakerStream::Counts counts;
    const std::vector<int16_t> got = streamed(events, times, {2, 0, 1}, counts);
    EXPECT_TRUE(got == plainly(events, times));
    EXPECT_GT(counts.refiltered, 90u);
}

}  // namespace
