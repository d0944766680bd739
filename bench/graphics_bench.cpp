// SPDX-License-Identifier: MIT
// The graphics package's heavy paths on the host: a full-screen draw (the
// frame path of every animation), the scroll's 79 x 200 byte capture aligned
// and shifted, and a thousand glyphs in the four-colour mode.
#include <benchmark/benchmark.h>

#include "graphics/modes.h"
#include "graphics/picture.h"
#include "graphics/text.h"
#include "runtime/heap.h"
#include "tests/support/test_machine.h"

namespace {

void BM_DrawPictureFullScreen(benchmark::State& state) {
    tinsel_test::TestMachine machine;
    graphics::set_mode(4);
    const graphics::Picture picture = graphics::new_picture(2, 320, 200);
    graphics::gs.xor_mode = static_cast<uint8_t>(state.range(0));
    graphics::move_to(0, 0);
    for (auto _ : state) {
        graphics::draw_picture(picture);
        benchmark::DoNotOptimize(graphics::screen_buffer().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 16000);
}
BENCHMARK(BM_DrawPictureFullScreen)->ArgName("xor")->Arg(0)->Arg(1);

// The scroll's capture: from x = left to the right edge, all 200 rows;
// left 4 copies whole bytes, left 5 shifts every byte.
void BM_CapturePicture79x200(benchmark::State& state) {
    tinsel_test::TestMachine machine;
    graphics::set_mode(4);
    graphics::clear_screen(2);
    const uint16_t left = static_cast<uint16_t>(state.range(0));
    for (auto _ : state) {
        graphics::move_to(left, 0);
        const graphics::Picture picture = graphics::capture_picture(319, 199);
        benchmark::DoNotOptimize(picture.addr);
        runtime::release(picture.addr);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 79 * 200);
}
BENCHMARK(BM_CapturePicture79x200)->ArgName("left")->Arg(4)->Arg(5);

// A scroll step's copies: the screen but its first byte column captured,
// and drawn back one byte column to the left.
void BM_ScrollStepCopies(benchmark::State& state) {
    tinsel_test::TestMachine machine;
    graphics::set_mode(4);
    graphics::clear_screen(2);
    for (auto _ : state) {
        graphics::move_to(4, 0);
        const graphics::Picture picture = graphics::capture_picture(319, 199);
        graphics::move_to(0, 0);
        graphics::draw_picture(picture);
        runtime::release(picture.addr);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * 79 * 200);
}
BENCHMARK(BM_ScrollStepCopies);

void BM_Glyphs1000Mode4(benchmark::State& state) {
    tinsel_test::TestMachine machine;
    graphics::set_mode(4);
    graphics::gs.text_foreground = 3;
    for (auto _ : state) {
        graphics::set_cursor(0, 0);
        for (int i = 0; i < 1000; ++i) graphics::put_char(static_cast<uint8_t>('A' + i % 26));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_Glyphs1000Mode4);

void BM_DrawPicturePixels(benchmark::State& state) {
    tinsel_test::TestMachine machine;
    graphics::set_mode(4);
    const graphics::Picture picture = graphics::new_picture(3, 64, 64);
    graphics::move_to(101, 50);
    for (auto _ : state) graphics::draw_picture_pixels(picture);
    state.SetItemsProcessed(int64_t(state.iterations()) * 64 * 64);
}
BENCHMARK(BM_DrawPicturePixels);

}  // namespace
