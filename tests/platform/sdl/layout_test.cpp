// SPDX-License-Identifier: MIT
#include "platform/sdl/layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct PlaceCase {
    int window_w, window_h, image_w, image_h;
    bool aspect;
    sdl::Placement expected;
};

TEST(Layout, PicturesAreWholeMultiplesOfTheLinesCentredInTheWindow) {
    const std::vector<PlaceCase> cases = {
        // 4:3: each line three times over, 2.5 pixels across, widened x3 first.
        {800, 600, 320, 200, true, {{0, 0, 800, 600}, 3, 3}},
        // The 1600 x 1200 frame takes the 320-pixel modes exactly 5 x 6.
        {1600, 1200, 320, 200, true, {{0, 0, 1600, 1200}, 5, 6}},
        // A wide window: letterboxed at the sides, the largest multiple that fits.
        {1920, 1080, 320, 200, true, {{293, 40, 1333, 1000}, 5, 5}},
        // Tall: the width decides the multiple.
        {900, 1400, 640, 200, true, {{50, 400, 800, 600}, 2, 3}},
        // Without aspect correction the 320-pixel modes have square pixels.
        {1000, 700, 320, 200, false, {{20, 50, 960, 600}, 3, 3}},
        {1000, 700, 640, 200, false, {{20, 50, 960, 600}, 2, 3}},
        // Too small for one multiple: the largest 4:3 that fits.
        {200, 300, 320, 200, true, {{0, 75, 200, 150}, 1, 1}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window_w << "x" << c.window_h << " " << c.image_w
                                        << " aspect " << c.aspect);
        EXPECT_EQ(sdl::place_picture(c.window_w, c.window_h, c.image_w, c.image_h, c.aspect),
                  c.expected);
    }
}

TEST(Layout, FillingTakesTheWholeHeightKeepingTheShape) {
    const std::vector<PlaceCase> cases = {
        {1366, 768, 320, 200, true, {{171, 0, 1024, 768}, 4, 4}},
        {1280, 720, 320, 200, true, {{160, 0, 960, 720}, 3, 4}},
        {1920, 1080, 640, 200, true, {{240, 0, 1440, 1080}, 3, 6}},
        // Taller than 4:3: the width decides, bars above and below.
        {1024, 1280, 320, 200, true, {{0, 256, 1024, 768}, 4, 4}},
        {1366, 768, 320, 200, false, {{69, 0, 1228, 768}, 4, 4}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window_w << "x" << c.window_h << " " << c.image_w);
        EXPECT_EQ(sdl::place_picture(c.window_w, c.window_h, c.image_w, c.image_h, c.aspect, true),
                  c.expected);
    }
}

TEST(Layout, StartSizeIsTheScaleOrTheLargestThatFitsTheDesktop) {
    EXPECT_EQ(sdl::window_size(3, true), (sdl::Size{800, 600}));
    EXPECT_EQ(sdl::window_size(2, false), (sdl::Size{640, 400}));
    EXPECT_EQ(sdl::fitting_scale(1280, 1024, true), 4);  // 1067 x 800
    // A 1080-line desktop with a panel: 1000 lines and a title bar fit.
    EXPECT_EQ(sdl::fitting_scale(1920, 1050, true), 5);
    EXPECT_EQ(sdl::fitting_scale(1920, 1030, true), 4);  // no room for the title bar
    EXPECT_EQ(sdl::fitting_scale(1366, 740, true), 3);
    EXPECT_EQ(sdl::fitting_scale(3840, 2160, true), 10);
    EXPECT_EQ(sdl::fitting_scale(640, 400, true), 1);  // never less than one
}

pc::Image checker(int w, int h) {
    pc::Image image{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t v = (x + y) % 2 ? 0xFF : 0x00;
            uint8_t* p = &image.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            p[0] = v;
            p[1] = uint8_t(x);
            p[2] = uint8_t(y);
        }
    return image;
}

const uint8_t* at(const pc::Image& image, int x, int y) {
    return &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
}

TEST(Layout, ShareImageRepeatsEachPixelOfThe320ModesFiveByExactlySix) {
    const pc::Image source = checker(320, 200);
    const pc::Image shared = sdl::share_image(source);
    ASSERT_EQ(shared.width, 1600);
    ASSERT_EQ(shared.height, 1200);
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; ++x)
            ASSERT_EQ(std::memcmp(at(shared, x, y), at(source, x / 5, y / 6), 3), 0)
                << x << "," << y;
}

TEST(Layout, SharpScaleMixesOnlyTheColumnAtAPixelBoundary) {
    // 640 pixels into 1600: 2.5 each. Every output column is one source
    // pixel, or a blend of two neighbours; the centre of every source pixel
    // samples back to that pixel exactly.
    const pc::Image source = checker(640, 200);
    const pc::Image shared = sdl::share_image(source);
    ASSERT_EQ(shared.width, 1600);
    int blended = 0;
    for (int x = 0; x < 1600; ++x) {
        const uint8_t* p = at(shared, x, 0);
        if (p[0] != 0 && p[0] != 0xFF) ++blended;
    }
    EXPECT_GT(blended, 0);
    EXPECT_LE(blended, 640);  // at most one mixed column a pixel
    for (int sx = 0; sx < 640; ++sx) {
        const int x = int((sx + 0.5) * 2.5);
        ASSERT_EQ(std::memcmp(at(shared, x, 3), at(source, sx, 0), 3), 0) << sx;
    }
}

}  // namespace
