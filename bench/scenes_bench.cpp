// SPDX-License-Identifier: MIT
// Host time of the scenes' heavy routines: the generator, the three
// transitions at the sizes the scenes use, and one whole scene.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "graphics/modes.h"
#include "graphics/picture.h"
#include "piclib/piclib.h"
#include "runtime/heap.h"
#include "scenes/random.h"
#include "scenes/scenes.h"
#include "scenes/transitions.h"
#include "tests/support/test_machine.h"

namespace {

using bench_support::make_picture;
using bench_support::Mode4;

void BM_Rand16(benchmark::State& state) {
    Mode4 m;
    for (auto _ : state) benchmark::DoNotOptimize(scenes::rand16());
}
BENCHMARK(BM_Rand16);

// The first scene's dissolve: 10,500 cells in 8 or 15 phases.
void BM_DissolveFill(benchmark::State& state) {
    Mode4 m;
    graphics::gs.draw_colour = 1;
    for (auto _ : state) {
        graphics::move_to(0, 31);
        scenes::dissolve_fill(300, 140, uint16_t(state.range(0)));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10500);
}
BENCHMARK(BM_DissolveFill)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond);

// A 36-column scroll: 36 full-screen captures and draws.
void BM_ScrollIn(benchmark::State& state) {
    Mode4 m;
    const graphics::Picture picture = make_picture(36, 84);
    for (auto _ : state) scenes::scroll_in(picture, 16);
    runtime::release(picture.addr);
}
BENCHMARK(BM_ScrollIn)->Unit(benchmark::kMillisecond);

// The store name's reveal: 3,024 bytes in 202 draws.
void BM_Reveal(benchmark::State& state) {
    Mode4 m;
    const graphics::Picture picture = make_picture(36, 84);
    for (auto _ : state) {
        scenes::reveal_prepare(picture);
        graphics::move_to(140, 80);
        scenes::reveal_run(picture, 200);
    }
    scenes::reveal_release();
    runtime::release(picture.addr);
}
BENCHMARK(BM_Reveal)->Unit(benchmark::kMillisecond);

// The path scene, the longest of the four, on pictures of its own.
void BM_PathScene(benchmark::State& state) {
    Mode4 m;
    const auto put16 = [](std::vector<uint8_t>& v, uint32_t x) {
        v.push_back(uint8_t(x));
        v.push_back(uint8_t(x >> 8));
    };
    const auto library = [&](const std::string& base, const std::vector<std::string>& names) {
        std::vector<uint8_t> file;
        put16(file, uint32_t(names.size()) * 16 + 4);
        uint32_t offset = 2 + uint32_t(names.size()) * 16 + 4;
        for (std::string name : names) {
            put16(file, offset);
            put16(file, 0);
            name.resize(12, '\0');
            file.insert(file.end(), name.begin(), name.end());
            offset += 11 + 8 * 16;
        }
        file.insert(file.end(), 4, 0);
        for (size_t i = 0; i < names.size(); ++i) {
            for (const uint32_t word : {11u + 8 * 16, 32u, 16u, 0u, 0u}) put16(file, word);
            file.push_back(2);
            file.insert(file.end(), 8 * 16, uint8_t(i));
        }
        std::ofstream(m.machine.dir() / (base + ".pl"), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    };
    std::vector<std::string> frames;
    for (int n = 0; n <= 240; ++n) {
        if ((n > 195 && n < 200) || (n > 211 && n < 225)) continue;
        char name[8];
        std::snprintf(name, sizeof name, "skr%03d", n);
        frames.push_back(name);
    }
    library("skpic", frames);
    library("chappic", {"chap0"});
    std::vector<uint8_t> path;
    for (int n = 0; n < 196; ++n) put16(path, uint32_t(4 * (n % 60)));
    path.push_back(0);
    for (const char* name : {"xccc.dat", "yccc.dat"}) {
        std::ofstream(m.machine.dir() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(path.data()), std::streamsize(path.size()));
    }
    for (auto _ : state) {
        runtime::heap_reset();
        piclib::plopen("skpic");  // as the board scene leaves it
        scenes::scene_skpic();
    }
}
BENCHMARK(BM_PathScene)->Unit(benchmark::kMillisecond);

}  // namespace
