// SPDX-License-Identifier: MIT
// The tune as it sounds: the speaker timeline of a whole pass, rendered as
// the WAV writer gets it, measured by onsets and pitch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "music/delay.h"
#include "music/melody.h"
#include "music/sequencer.h"
#include "platform/pc/sound.h"
#include "tests/music/audio_analysis.h"
#include "tests/music/melody_items.h"
#include "tests/music/tick_log.h"
#include "tests/support/test_machine.h"

namespace {

using music_test::MelodyItem;

constexpr int rate = pc::sound_rate_hz;
constexpr int pass_ticks = 4049, loop_tick = 192, extra_ticks = 300;
const double tick_samples = double(music_test::tick_master) * rate / double(pc::master_hz);

struct Played {
    std::vector<int16_t> samples;
    double first_tick_sample;       // where the tick that reads the first item falls
    std::vector<MelodyItem> items;  // the first pass, then the loop again
};

const Played& played() {
    static const Played p = [] {
        Played r;
        tinsel_test::TestMachine tm;
        music::music_install();
        music::music_start();
        const uint64_t start = tm.machine().now();
        tm.machine().idle((pass_ticks + extra_ticks) * music_test::tick_master);
        pc::SpeakerRenderer renderer;
        renderer.render(tm.machine().speaker(), tm.machine().now(), r.samples);
        r.first_tick_sample =
            double(start + music_test::tick_master) * rate / double(pc::master_hz);
        r.items = music_test::decode(music::melody());
        auto again = music_test::decode(music::melody(), music::song.loop_position);
        for (auto& it : again) it.start_tick += pass_ticks;
        r.items.insert(r.items.end(), again.begin(), again.end());
        return r;
    }();
    return p;
}

// The ticks at which sound starts after a silent tick: a note sounds for its
// first two ticks, a glide for all of its length.
std::vector<int> expected_onset_ticks(const std::vector<MelodyItem>& items, int until) {
    std::vector<bool> sounding(size_t(until) + 1, false);
    for (const MelodyItem& it : items) {
        if (!it.sounds()) continue;
        const int n = it.kind == MelodyItem::Kind::glide ? it.length : std::min<int>(it.length, 2);
        for (int t = 0; t < n && int(it.start_tick) + t <= until; ++t) {
            sounding[it.start_tick + t] = true;
        }
    }
    std::vector<int> onsets;
    for (int t = 0; t <= until; ++t) {
        if (sounding[t] && (t == 0 || !sounding[t - 1])) onsets.push_back(t);
    }
    return onsets;
}

TEST(MelodySound, OnsetsFallOnTheTickGrid) {
    const Played& p = played();
    const int until = pass_ticks + extra_ticks - 2;
    const auto want = expected_onset_ticks(p.items, until);
    // Silence of 5 ms ends a note; a note starts at a sample above 2,000.
    auto got = audio_test::onsets(p.samples, 300, 2000, rate / 200);
    const double last = p.first_tick_sample + (until + 0.5) * tick_samples;
    while (!got.empty() && double(got.back()) > last) got.pop_back();
    ASSERT_EQ(got.size(), want.size());

    // Fit onset = a + b * tick over the whole run.
    double st = 0, ss = 0, stt = 0, sts = 0;
    const double n = double(want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        st += want[i];
        ss += double(got[i]);
        stt += double(want[i]) * want[i];
        sts += double(want[i]) * double(got[i]);
    }
    const double b = (n * sts - st * ss) / (n * stt - st * st);
    const double a = (ss - b * st) / n;
    EXPECT_NEAR(b / rate, 1 / 47.2547, 0.001 / 47.2547);  // the tick, within 0.1 %
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_NEAR(double(got[i]), a + b * want[i], 0.001 * tick_samples)
            << "onset of tick " << want[i];
    }
    // The grid starts at the first tick (less the renderer's half kernel).
    EXPECT_NEAR(a, p.first_tick_sample, 48);

    // One pass is 4,049 ticks: after it the onsets repeat those after the
    // loop position (the loop's first note follows the closing glide without
    // a gap, so the comparison starts after it).
    std::vector<int> first, second;
    for (int t : want) {
        if (t > loop_tick && t < loop_tick + extra_ticks - 2) {
            first.push_back(t + pass_ticks - loop_tick);
        }
        if (t > pass_ticks) second.push_back(t);
    }
    EXPECT_GT(second.size(), 10u);
    EXPECT_EQ(first, second);
}

double pitch_at_tick(const Played& p, int tick, double from_ms, double to_ms) {
    const double start = p.first_tick_sample + tick * tick_samples;
    const auto span = std::span<const int16_t>(p.samples).subspan(
        size_t(start + from_ms * rate / 1000), size_t((to_ms - from_ms) * rate / 1000));
    return audio_test::pitch_hz(span, rate, 250, 1500);
}

TEST(MelodySound, AfterOnePassTheLoopBegins) {
    // At tick 4,049 the note at the loop position sounds: E4 (entry 35), as
    // it did at tick 192 after the introduction.
    const Played& p = played();
    const double e4 = 1193182.0 / music::note_divisors[35];
    EXPECT_NEAR(pitch_at_tick(p, loop_tick, 2, 19), e4, e4 * 0.005);
    EXPECT_NEAR(pitch_at_tick(p, pass_ticks, 2, 19), e4, e4 * 0.005);
}

TEST(MelodySound, TheAIs440Hz) {
    const Played& p = played();
    // An A (entry 40) under table 1: two ticks at its pitch.
    const MelodyItem* a = nullptr;
    for (const MelodyItem& it : p.items) {
        if (it.sounds() && it.note == 40 && it.table == 1 && it.kind != MelodyItem::Kind::glide) {
            a = &it;
            break;
        }
    }
    ASSERT_NE(a, nullptr);
    const double hz = pitch_at_tick(p, int(a->start_tick), 3, 38);
    EXPECT_NEAR(hz, 440, 440 * 0.005);
    EXPECT_NEAR(hz, 1193182.0 / 2712, 0.5);
}

TEST(MelodySound, BeepPitchAndLength) {
    // On the standard PC: pulses at 2,053 Hz for 43.8 ms (see the beep). The
    // duty falls pulse by pulse, so the pitch is the rate of the rising edges.
    tinsel_test::TestMachine tm;
    const uint64_t start = tm.machine().now();
    music::beep();
    tm.machine().idle(pc::master_ticks(0.1));
    std::vector<int16_t> s;
    pc::SpeakerRenderer().render(tm.machine().speaker(), tm.machine().now(), s);
    const size_t begin = size_t(pc::seconds(start) * rate);
    size_t first = 0, last = 0;
    for (size_t i = begin; i < s.size(); ++i) {
        if (std::abs(s[i]) > 1000) {
            if (!first) first = i;
            last = i;
        }
    }
    ASSERT_GT(last, first);
    EXPECT_NEAR(double(last - first) / rate * 1000, 43.8, 1.0);
    const auto edges = audio_test::rising_edges(s, 1500, 12);
    // The first pulses dip too briefly to show a rising edge: take the
    // intervals of the edges that follow one pulse after another.
    std::vector<double> intervals;
    for (size_t i = 1; i < edges.size(); ++i) intervals.push_back(double(edges[i] - edges[i - 1]));
    std::sort(intervals.begin(), intervals.end());
    const double median = intervals[intervals.size() / 2];
    double sum = 0;
    int count = 0;
    for (double d : intervals) {
        if (d > 0.5 * median && d < 1.5 * median) sum += d, ++count;
    }
    ASSERT_GE(count, 60);
    const double hz = rate * count / sum;
    EXPECT_NEAR(hz, 2053, 2053 * 0.005);
}

}  // namespace
