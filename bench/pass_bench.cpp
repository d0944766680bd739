// SPDX-License-Identifier: MIT
// Whole passes of the cycle on the default data, headless: the host time of
// one pass against its demo time, the demo time of every scene on each
// machine kind, and one pass against a plain copy of the bytes it moves.
// Also the pieces the other bench files leave out: an 80-column scroll-in
// and the unpacker over 16 KB.
//
// The bytes a pass moves are counted by the machine's work hook (every byte
// copied, combined, shifted, filled or unpacked, and every glyph row and
// text cell), the port reads (the retrace polls, mostly) by its port hook,
// in a pass of their own: a watched port is polled read by read, so the
// timed passes run without hooks.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "control/demo.h"
#include "control/program_state.h"
#include "data/default_data.h"
#include "formats/libfile.h"
#include "formats/libformat.h"
#include "graphics/modes.h"
#include "graphics/picture.h"
#include "piclib/piclib.h"
#include "platform/headless/frontend.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"
#include "runtime/heap.h"
#include "scenes/stage.h"
#include "scenes/transitions.h"
#include "tests/support/test_machine.h"

namespace {

// ---- What the program asks of the machine's cost model ----

struct SpendCounts {
    std::array<uint64_t, size_t(platform::Work::kinds)> units{};
    uint64_t calls = 0;
    uint64_t port_reads = 0;
    // The bytes the pass writes to the screen: the bytes of each report of
    // byte work after which the screen had changed (a draw, a clear); for
    // other work (pixels, glyphs) the bytes that changed. A draw that
    // changes nothing is not counted, so this is at most what it writes.
    uint64_t screen_bytes = 0;
    uint64_t screen_writes = 0;
    std::vector<uint8_t> screen_seen;
    uint64_t moved_bytes() const {
        using W = platform::Work;
        uint64_t sum = 0;
        for (const W w : {W::copy_byte, W::xor_byte, W::shift_byte, W::fill_byte, W::unpack_byte,
                          W::glyph_row, W::text_cell})
            sum += units[size_t(w)];
        return sum;
    }
};
SpendCounts spent;

bool byte_work(platform::Work work) {
    using W = platform::Work;
    return work == W::copy_byte || work == W::xor_byte || work == W::shift_byte ||
           work == W::fill_byte || work == W::unpack_byte;
}

// A report of work: counted, and the screen looked at for what it wrote.
void count_work(platform::Work work, uint32_t count) {
    spent.units[size_t(work)] += count;
    ++spent.calls;
    const std::span<const uint8_t> screen = platform::video_memory(0xB800);
    std::vector<uint8_t>& seen = spent.screen_seen;
    if (seen.size() != screen.size()) {
        seen.assign(screen.begin(), screen.end());
        return;
    }
    if (std::equal(screen.begin(), screen.end(), seen.begin())) return;
    uint64_t changed = 0;
    for (size_t i = 0; i < screen.size(); ++i) changed += screen[i] != seen[i];
    spent.screen_bytes += byte_work(work) ? std::max<uint64_t>(count, changed) : changed;
    ++spent.screen_writes;
    std::copy(screen.begin(), screen.end(), seen.begin());
}

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;

// The program on a fresh machine with the default data and a saved store
// name, music on, brought to the start of the cycle by demo_main's opening.
class Cycle {
  public:
    // counting: the machine's hooks add this cycle's work and port reads to spent.
    explicit Cycle(pc::Kind kind, bool counting = false) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tinsel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
        dir_ = pattern;
        formats::PictureData name;
        name.width = 144;
        name.height = 84;
        name.data.resize(36 * 84);
        for (size_t i = 0; i < name.data.size(); ++i) name.data[i] = uint8_t(i * 7 / 5);
        const auto file = formats::picture_file(name);
        std::ofstream(dir_ / "dealer.pic", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

        pc::Config config;
        config.kind = kind;
        config.demo_dir = dir_;
        config.builtin = data::builtin_files();
        config.console = [](std::string_view) {};
        config.report = [](std::string_view) {};
        if (counting) {
            config.work_hook = count_work;
            config.port_hook = [](uint64_t, uint16_t, uint8_t, bool write) {
                if (!write) ++spent.port_reads;
            };
        }
        machine_ = std::make_unique<pc::Machine>(std::move(config), frontend_);
        pc::make_current(machine_.get());
        control::reset_program_state();
        control::music_on = 1;
        const uint64_t start = machine_->now();
        control::open_the_show();
        opening_ticks = machine_->now() - start;
    }
    ~Cycle() {
        pc::make_current(nullptr);
        machine_.reset();
        std::error_code error;
        std::filesystem::remove_all(dir_, error);
    }

    // One pass of the cycle; the demo time of each scene in master ticks.
    std::array<uint64_t, 4> pass() {
        control::begin_pass(first_);
        first_ = false;
        std::array<uint64_t, 4> ticks{};
        for (size_t i = 0; i < control::cycle_scenes.size(); ++i) {
            const uint64_t start = machine_->now();
            control::cycle_scenes[i]();
            ticks[i] = machine_->now() - start;
        }
        return ticks;
    }
    uint64_t opening_ticks = 0;  // from the music answer to the cycle

  private:
    // The headless front end with no keys to type: a pass costs what it
    // costs a headless run, which forgets the sound that nobody reads.
    headless::ScriptedFrontend frontend_{{}};
    std::filesystem::path dir_;
    std::unique_ptr<pc::Machine> machine_;
    bool first_ = true;
};

double total_seconds(const std::array<uint64_t, 4>& ticks) {
    uint64_t sum = 0;
    for (const uint64_t t : ticks) sum += t;
    return pc::seconds(sum);
}

// What the second pass of the cycle asks of the machine, counted.
SpendCounts second_pass_counts(pc::Kind kind) {
    Cycle cycle(kind, true);
    cycle.pass();
    spent = {};
    cycle.pass();
    return spent;
}

// One pass per iteration (the second and later passes of the cycle).
void BM_Pass(benchmark::State& state) {
    Cycle cycle(pc::Kind(state.range(0)));
    cycle.pass();
    double demo = 0;
    for (auto _ : state) demo += total_seconds(cycle.pass());
    state.counters["demo_s"] = demo / double(state.iterations());
    state.counters["x_demo_time"] = benchmark::Counter(demo, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Pass)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// What the second pass asks of the machine: the bytes it moves, its
// platform::spend calls and its port reads.
void BM_PassWork(benchmark::State& state) {
    for (auto _ : state) {
        const SpendCounts counts = second_pass_counts(pc::Kind(state.range(0)));
        state.counters["moved_MB"] = double(counts.moved_bytes()) / 1e6;
        state.counters["spend_calls"] = double(counts.calls);
        state.counters["port_reads"] = double(counts.port_reads);
    }
}

// The demo-time benchmarks: one run on each machine kind, pc, jr and at.
void once_per_kind(benchmark::internal::Benchmark* b) {
    b->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
}

// The demo time of the opening (the title and "chap0") and of every scene of
// the second pass.
void BM_SceneDemoTimes(benchmark::State& state) {
    for (auto _ : state) {
        Cycle cycle(pc::Kind(state.range(0)));
        cycle.pass();
        const auto ticks = cycle.pass();
        state.counters["opening_s"] = pc::seconds(cycle.opening_ticks);
        constexpr std::array<const char*, 4> names = {"chappic_s", "dollpic_s", "bpic_s",
                                                      "skpic_s"};
        for (size_t i = 0; i < names.size(); ++i) state.counters[names[i]] = pc::seconds(ticks[i]);
        state.counters["pass_s"] = total_seconds(ticks);
    }
}
BENCHMARK(BM_PassWork)->Apply(once_per_kind);
BENCHMARK(BM_SceneDemoTimes)->Apply(once_per_kind);

// Two stretches of the second pass as the scenes play them: the board's
// scroll-in (from its load to the end of the scroll) and the doll's walk out
// of the box with the box's slide (from the load of "bdoll00" to that of
// "sur0a"), waits included. The waits tell their step before they wait, so
// a step is timed only from a step that is no wait.
struct StepClock {
    pc::Machine* machine = nullptr;
    uint64_t last = 0;
    bool counting = false;
    std::map<std::string, double> seconds;
    uint64_t walk_start = 0;
    uint16_t board = 0;
    static inline StepClock* current = nullptr;
    static void tell(const scenes::StageStep& step) {
        StepClock& c = *current;
        const uint64_t now = c.machine->now();
        const double s = pc::seconds(now - c.last);
        c.last = now;
        if (!c.counting) return;
        using K = scenes::StageStep::Kind;
        const auto first = [&](const std::string& key) {
            if (!c.seconds.contains(key)) c.seconds[key] = s;
        };
        if (step.kind == K::load && step.name == "board") c.board = step.picture;
        if (step.kind == K::scroll && step.picture == c.board) first("scroll_s");
        if (step.kind == K::load && step.name == "bdoll00") c.walk_start = now;
        if (step.kind == K::load && step.name == "sur0a" && c.walk_start != 0) {
            c.seconds["walk_s"] = pc::seconds(now - c.walk_start);
            c.walk_start = 0;
        }
    }
};

void BM_StepDemoTimes(benchmark::State& state) {
    for (auto _ : state) {
        Cycle cycle(pc::Kind(state.range(0)));
        StepClock clock;
        clock.machine = &pc::current();
        StepClock::current = &clock;
        scenes::stage_listener = &StepClock::tell;
        cycle.pass();
        clock.counting = true;
        cycle.pass();
        scenes::stage_listener = nullptr;
        for (const auto& [key, value] : clock.seconds) state.counters[key] = value;
    }
}
BENCHMARK(BM_StepDemoTimes)->Apply(once_per_kind);

// A plain memcpy of so many bytes in 16,000-byte pieces.
void plain_copy(uint64_t bytes) {
    static std::vector<uint8_t> from(16000, 0x5A), to(16000);
    for (uint64_t left = bytes; left > 0;) {
        const size_t n = size_t(std::min<uint64_t>(left, from.size()));
        std::memcpy(to.data(), from.data(), n);
        benchmark::ClobberMemory();
        left -= n;
    }
}

// A pass against a plain copy of the screen bytes it writes and of all the
// bytes it moves, in the same run.
void BM_PassAgainstCopy(benchmark::State& state) {
    const SpendCounts counts = second_pass_counts(pc::Kind::pc);
    const uint64_t moved = counts.moved_bytes();
    Cycle cycle(pc::Kind::pc);
    cycle.pass();
    double pass_s = 0, screen_s = 0, moved_s = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        cycle.pass();
        const auto passed = Clock::now();
        plain_copy(counts.screen_bytes);
        const auto screened = Clock::now();
        plain_copy(moved);
        const auto end = Clock::now();
        pass_s += std::chrono::duration<double>(passed - start).count();
        screen_s += std::chrono::duration<double>(screened - passed).count();
        moved_s += std::chrono::duration<double>(end - screened).count();
    }
    const double n = double(state.iterations());
    state.counters["pass_ms"] = pass_s * 1000 / n;
    state.counters["screen_MB"] = double(counts.screen_bytes) / 1e6;
    state.counters["screen_writes"] = double(counts.screen_writes);
    state.counters["screen_copy_ms"] = screen_s * 1000 / n;
    state.counters["pass_over_screen_copy"] = pass_s / screen_s;
    state.counters["moved_MB"] = double(moved) / 1e6;
    state.counters["moved_copy_ms"] = moved_s * 1000 / n;
    state.counters["pass_over_moved_copy"] = pass_s / moved_s;
}
BENCHMARK(BM_PassAgainstCopy)->Unit(benchmark::kMillisecond);

// ---- The pieces ----

using bench_support::make_picture;
using bench_support::Mode4;

// The transitions alone on a fresh machine of each kind, in demo seconds:
// the first scene's dissolve with 8 phases (the slow machines') and 15 (the
// fast one's), a 36-column scroll-in and the reveal of a 36 x 84 picture in
// 200 draws.
void BM_TransitionDemoTimes(benchmark::State& state) {
    for (auto _ : state) {
        tinsel_test::TestMachine machine{pc::Kind(state.range(0))};
        graphics::set_mode(4);
        graphics::select_palette(5);
        pc::Machine& m = machine.machine();
        const graphics::Picture picture = make_picture(36, 84);
        graphics::gs.draw_colour = 1;
        uint64_t start = m.now();
        graphics::move_to(0, 31);
        scenes::dissolve_fill(300, 140, 8);
        state.counters["dissolve_s"] = pc::seconds(m.now() - start);
        start = m.now();
        graphics::move_to(0, 31);
        scenes::dissolve_fill(300, 140, 15);
        state.counters["dissolve15_s"] = pc::seconds(m.now() - start);
        start = m.now();
        scenes::scroll_in(picture, 16);
        state.counters["scroll36_s"] = pc::seconds(m.now() - start);
        start = m.now();
        scenes::reveal_prepare(picture);
        graphics::move_to(140, 80);
        scenes::reveal_run(picture, 200);
        scenes::reveal_release();
        state.counters["reveal_s"] = pc::seconds(m.now() - start);
        runtime::release(picture.addr);
    }
}
BENCHMARK(BM_TransitionDemoTimes)->Apply(once_per_kind);

// The path scene's closing scroll: a full-screen picture, 80 steps.
void BM_ScrollIn80Columns(benchmark::State& state) {
    Mode4 m;
    const graphics::Picture picture = make_picture(80, 200);
    const uint64_t start = m.machine.machine().now();
    for (auto _ : state) scenes::scroll_in(picture, 0);
    state.counters["demo_s"] =
        pc::seconds(m.machine.machine().now() - start) / double(state.iterations());
    runtime::release(picture.addr);
}
BENCHMARK(BM_ScrollIn80Columns)->Unit(benchmark::kMillisecond);

// 16 KB unpacked from a stream of runs and literals, as a scene's picture.
void BM_Punpack16K(benchmark::State& state) {
    Mode4 m;
    std::vector<uint8_t> data(16000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = i % 320 < 200 ? uint8_t(0x55) : uint8_t(i * 13 / 7);
    const std::vector<uint8_t> stream = formats::pack_stream(data);
    const uint16_t destination = runtime::alloc(uint16_t(data.size()));
    const uint16_t source = runtime::alloc(uint16_t(stream.size()));
    std::memcpy(&runtime::data_area[source], stream.data(), stream.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(piclib::punpack(source, uint16_t(source + stream.size()),
                                                 destination, uint16_t(destination + data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["stream_bytes"] = double(stream.size());
}
BENCHMARK(BM_Punpack16K);

}  // namespace
