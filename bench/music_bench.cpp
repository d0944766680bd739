// SPDX-License-Identifier: MIT
// Host time of the sound: the speaker renderer over one pass of the tune
// (the SDL front end renders a frame's worth at a time; it must run far
// faster than real time), the tick routine, and a long delay's passes.
#include <benchmark/benchmark.h>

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
