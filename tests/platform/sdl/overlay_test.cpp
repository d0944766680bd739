// SPDX-License-Identifier: MIT
#include "platform/sdl/overlay.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/font8x8.h"

namespace {

// Checks the message overlay by adding lines with a time in seconds, expiring them against a later
// time, and comparing the box it reports and the pixels it paints. The three colours only need to
// differ, so that a painted pixel tells glyph, box and untouched picture apart.
constexpr uint32_t ink = 1, paper = 2, picture = 0;

TEST(Overlay, LinesShowForTheirTimeAndTheOldestGoesFirst) {
    sdl::Overlay overlay;
    EXPECT_EQ(overlay.box(800, 600), sdl::Rect{});
    overlay.add("one", 0);
    overlay.add("two", 1);
    // expire returns true only when a line went, so just before the time is up it must give false.
    EXPECT_FALSE(overlay.expire(sdl::message_s - 0.1));
    EXPECT_TRUE(overlay.expire(sdl::message_s));      // "one" goes
    EXPECT_EQ(overlay.box(800, 600).h, (8 + 8) * 2);  // one line left, twice the size
    EXPECT_TRUE(overlay.expire(1 + sdl::message_s));
    EXPECT_TRUE(overlay.empty());
    for (int i = 0; i < 5; ++i) overlay.add("line", 10);
    EXPECT_EQ(overlay.box(320, 200).h, int(sdl::message_lines) * 8 + 8);
}

TEST(Overlay, TheBoxSitsInTheBottomLeftCornerAndStaysInsideASmallWindow) {
    struct Case {
        int w, h;
        const char* text;
        sdl::Rect box;
    };
    // At 1366 x 768 all is doubled: 16 characters of 8 pixels plus 8 of border make 136, so 272
    // wide, with a margin of 16. The 200-pixel window leaves 184 between margins of 8, room for 22
    // characters.
    const Case cases[] = {
        {1366, 768, "screenshot saved", {16, 768 - 32 - 16, (16 * 8 + 8) * 2, 32}},
        {320, 200, "no sound", {8, 200 - 16 - 8, 8 * 8 + 8, 16}},
        // Too long for the window: cut at its width.
        {200, 200, "a message far longer than the window is wide", {8, 176, 184, 16}},
    };
    for (const Case& c : cases) {
        sdl::Overlay overlay;
        overlay.add(c.text, 0);
        EXPECT_EQ(overlay.box(c.w, c.h), c.box) << c.w << "x" << c.h;
    }
}

TEST(Overlay, PaintsTheGlyphsOnItsBoxAndNothingOutside) {
    constexpr int w = 100, h = 60;
    std::vector<uint32_t> pixels(w * h, picture);
    sdl::Overlay overlay;
    overlay.add("A", 0);
    overlay.paint(pixels.data(), w, w, h, ink, paper);
    const sdl::Rect box = overlay.box(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
            const uint32_t p = pixels[size_t(y * w + x)];
            if (!inside) {
                ASSERT_EQ(p, picture) << x << "," << y;
                continue;
            }
            // The glyph starts 4 pixels into the box.
            const int gx = x - box.x - 4, gy = y - box.y - 4;
            // The font has eight bytes a character, one a row, with the leftmost pixel in bit 7.
            // The range tests come first, so that the border neither indexes nor shifts out of
            // range.
            const bool set = gx >= 0 && gx < 8 && gy >= 0 && gy < 8 &&
                             (pc::font8x8['A' * 8 + gy] & (0x80 >> gx));
            ASSERT_EQ(p, set ? ink : paper) << x << "," << y;
        }
}

}  // namespace
