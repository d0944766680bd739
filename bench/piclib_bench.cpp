// SPDX-License-Identifier: MIT
// The picture library's costs: packing a full-screen picture on the host,
// and loading one through the program on the emulated PC (host time, and
// the machine's own time per load as a counter).
#include <benchmark/benchmark.h>

#include <fstream>

#include "formats/libfile.h"
#include "piclib/piclib.h"
#include "platform/pc/machine.h"
#include "runtime/heap.h"
#include "tests/support/test_machine.h"

namespace fmt = formats;

namespace {

// A 320 x 200 scene-like picture: flat sky, banded ground, a busy middle.
fmt::PictureData screen_picture() {
    fmt::Image image{320, 200, {}};
    for (uint32_t y = 0; y < 200; ++y)
        for (uint32_t x = 0; x < 320; ++x) {
            uint8_t v = y < 80    ? 1
                        : y > 150 ? uint8_t((y / 6) % 4)
                                  : uint8_t((x * 7 + y * 3) / 5 % 4);
            if (x > 140 && x < 180 && y > 60 && y < 140) v = 3;
            image.values.push_back(v);
        }
    return fmt::picture_from_image(image, 2);
}

void BM_PackStream(benchmark::State& state) {
    const fmt::PictureData picture = screen_picture();
    size_t stream_bytes = 0;
    for (auto _ : state) {
        const auto stream = fmt::pack_stream(picture.data);
        stream_bytes = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.data.size()));
    state.counters["stream_bytes"] = double(stream_bytes);
}
BENCHMARK(BM_PackStream);

void BM_Pload(benchmark::State& state) {
    const fmt::Form form = state.range(0) ? fmt::Form::packed : fmt::Form::stored;
    tinsel_test::TestMachine m;
    {
        const auto bytes =
            fmt::build_library(std::vector<fmt::LibraryItem>{{"screen", screen_picture(), form}});
        std::ofstream(m.dir() / "bench.pl", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    piclib::plopen("bench");
    const uint64_t start = m.machine().now();
    for (auto _ : state) {
        const graphics::Picture picture = piclib::pload("screen");
        benchmark::DoNotOptimize(picture.addr);
        runtime::release(picture.addr);
    }
    const double per_load = pc::seconds(m.machine().now() - start) / double(state.iterations());
    state.counters["machine_ms_per_load"] = per_load * 1000.0;
}
BENCHMARK(BM_Pload)->Arg(0)->Arg(1)->ArgName("packed");

}  // namespace
