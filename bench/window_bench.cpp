// SPDX-License-Identifier: MIT
// The window's cost of a new picture at the usual size (1067 x 800, a
// 1280 x 1024 desktop's largest whole scale): what differs found and drawn
// into the window's surface, on SDL's offscreen driver, so that the window
// system's own copy is left out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/pc/display.h"
#include "platform/sdl/video.h"

namespace {

// A four-colour picture of stripes and blocks, moved right by shift pixels.
pc::Image scene(int shift) {
    pc::Image image{320, 200, std::vector<uint8_t>(320 * 200 * 3)};
    constexpr uint8_t colours[4][3] = {
        {0, 0, 0}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0xFF}};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int c = ((x + shift) / 9 + y / 13) % 4;
            std::copy_n(colours[c], 3, &image.rgb[size_t(y * 320 + x) * 3]);
        }
    return image;
}

std::unique_ptr<sdl::Video> open_video(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    sdl::VideoOptions options;
    options.scale = 4;
    auto video = sdl::Video::open(options, error);
    if (!video) {
        state.SkipWithError(error.c_str());
        return video;
    }
    const sdl::WindowPlace place = video->place();
    state.SetLabel(std::to_string(place.window.w) + " x " + std::to_string(place.window.h));
    return video;
}

// A scroll: every line changes at every picture.
void BM_WindowScrolledPicture(benchmark::State& state) {
    auto video = open_video(state);
    if (!video) return;
    const pc::Image a = scene(0), b = scene(4);
    for (auto _ : state) {
        video->show(a);
        video->show(b);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_WindowScrolledPicture);

// A figure of 24 x 16 pixels moving over a still picture.
void BM_WindowMovedFigure(benchmark::State& state) {
    auto video = open_video(state);
    if (!video) return;
    pc::Image a = scene(0), b = a;
    for (int y = 90; y < 106; ++y)
        for (int x = 150; x < 174; ++x) b.rgb[size_t(y * 320 + x) * 3] ^= 0xFF;
    for (auto _ : state) {
        video->show(a);
        video->show(b);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_WindowMovedFigure);

}  // namespace
