// SPDX-License-Identifier: MIT
// Host time of the sound: the speaker renderer over one pass of the tune
// (the SDL front end renders a frame's worth at a time; it must run far
// faster than real time), the filters and the steps' running sum alone,
// the tick routine, and a long delay's passes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "music/delay.h"
#include "music/sequencer.h"
#include "platform/pc/sound.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint64_t tick_master = 25250 * 12;

// The speaker timeline of the tune's first pass, 4,049 ticks (85.7 s).
const std::vector<pc::SpeakerEvent>& melody_timeline(uint64_t& end) {
    static uint64_t until = 0;
    static const std::vector<pc::SpeakerEvent> events = [] {
        tinsel_test::TestMachine tm;
        music::music_install();
        music::music_start();
        tm.machine().idle(4049 * tick_master);
        until = tm.machine().now();
        return tm.machine().speaker();
    }();
    end = until;
    return events;
}

void BM_RenderMelodyPass(benchmark::State& state) {
    uint64_t end = 0;
    const auto& events = melody_timeline(end);
    const uint64_t frame = pc::master_per_frame;
    size_t samples = 0;
    for (auto _ : state) {
        pc::SpeakerRenderer renderer;
        std::vector<int16_t> out;
        out.reserve(size_t(pc::seconds(end) * pc::sound_rate_hz) + 1);
        // Frame by frame, as the window's audio is fed.
        for (uint64_t now = 0; now < end; now += frame) renderer.render(events, now, out);
        renderer.render(events, end, out);
        samples = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * samples));
    state.counters["x_real_time"] = benchmark::Counter(
        double(state.iterations()) * pc::seconds(end), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderMelodyPass)->Unit(benchmark::kMillisecond);

// The floors of a recording's sound, over the pass's steps made once: the
// filters alone on one core (one at a time, and two at once as a worker
// runs them), and the steps' running sum, the one part that must run in
// order. Samples a second: 88.8 million make 20 passes.
struct PassSteps {
    std::vector<double> steps;
    std::vector<size_t> segments;
};
const PassSteps& pass_steps() {
    static const PassSteps p = [] {
        uint64_t end = 0;
        const auto& events = melody_timeline(end);
        PassSteps r;
        pc::SpeakerRenderer renderer;
        for (uint64_t now = pc::master_hz;; now = std::min(end, now + pc::master_hz)) {
            while (const size_t n = renderer.next_steps(events, now, 0, r.steps))
                r.segments.push_back(n);
            if (now == end) break;
        }
        return r;
    }();
    return p;
}

void BM_SpeakerFilterPass(benchmark::State& state) {
    const PassSteps& p = pass_steps();
    std::vector<int16_t> out(p.steps.size());
    const size_t lanes = size_t(state.range(0));
    for (auto _ : state) {
        // The pass's segments in as many lanes, each filtered in turn, the
        // lanes at once.
        struct Lane {
            pc::SpeakerFilter filter;
            size_t k = 0, end = 0, at = 0;
            pc::SpeakerFilter::Run run{};
            void next(const PassSteps& p, std::vector<int16_t>& out) {
                run = {};
                if (k == end) return;
                run = {&p.steps[at], p.segments[k], &out[at]};
                at += p.segments[k++];
            }
        };
        std::array<Lane, 4> lane;
        size_t at = 0;
        for (size_t j = 0, k = 0; j < lanes; ++j) {
            lane[j].k = k;
            lane[j].at = at;
            lane[j].end = p.segments.size() * (j + 1) / lanes;
            for (; k < lane[j].end; ++k) at += p.segments[k];
            lane[j].next(p, out);
        }
        const auto busy = [&] {
            for (size_t j = 0; j < lanes; ++j)
                if (lane[j].run.count == 0) return false;
            return true;
        };
        while (lanes > 1 && busy()) {
            if (lanes == 2)
                pc::SpeakerFilter::run_two(lane[0].filter, lane[0].run, lane[1].filter,
                                           lane[1].run);
            if (lanes == 4)
                pc::SpeakerFilter::run_four(
                    {&lane[0].filter, &lane[1].filter, &lane[2].filter, &lane[3].filter},
                    {&lane[0].run, &lane[1].run, &lane[2].run, &lane[3].run});
            for (size_t j = 0; j < lanes; ++j)
                if (lane[j].run.count == 0) lane[j].next(p, out);
        }
        for (size_t j = 0; j < lanes; ++j) {
            while (lane[j].run.count) {
                lane[j].filter.run(lane[j].run.steps, lane[j].run.count, lane[j].run.samples);
                lane[j].next(p, out);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * p.steps.size()));
}
BENCHMARK(BM_SpeakerFilterPass)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_StepsSumPass(benchmark::State& state) {
    const PassSteps& p = pass_steps();
    for (auto _ : state) benchmark::DoNotOptimize(pc::SpeakerFilter::integral_after(0, p.steps));
    state.SetItemsProcessed(int64_t(state.iterations() * p.steps.size()));
}
BENCHMARK(BM_StepsSumPass)->Unit(benchmark::kMillisecond);

void BM_MusicTick(benchmark::State& state) {
    tinsel_test::TestMachine tm;
    music::music_install();
    music::music_start();
    for (auto _ : state) {
        music::music_tick();
        if (tm.ports().size() > 100000) tm.ports().clear();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MusicTick);

// A scene's pause: 50,000 passes, with the timer's ticks served meanwhile.
void BM_LongDelay(benchmark::State& state) {
    tinsel_test::TestMachine tm;
    for (auto _ : state) {
        music::delay(50000);
        if (tm.ports().size() > 100000) tm.ports().clear();
    }
}
BENCHMARK(BM_LongDelay);

}  // namespace
