// SPDX-License-Identifier: MIT
#include "platform/capture/video_yuv.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/pc/colours.h"

namespace capture {
namespace {

struct Planes {
    int width, height;
    std::array<std::vector<uint8_t>, 3> bytes;
    Planes(int w, int h) : width(w), height(h) {
        bytes[0].assign(size_t(w) * size_t(h), 0);
        bytes[1].assign(size_t(w / 2) * size_t(h / 2), 0);
        bytes[2].assign(bytes[1].size(), 0);
    }
    YuvPlanes view() {
        return {{bytes[0].data(), bytes[1].data(), bytes[2].data()}, {width, width / 2, width / 2}};
    }
    uint8_t at(int plane, int x, int y) const {
        return bytes[size_t(plane)][size_t(y * (plane ? width / 2 : width) + x)];
    }
};

pc::Image image_of(int width, int height, auto colour_at) {
    pc::Image image{width, height, std::vector<uint8_t>(size_t(width * height) * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = colour_at(x, y);
            uint8_t* p = &image.rgb[size_t(y * width + x) * 3];
            p[0] = uint8_t(rgb >> 16), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb);
        }
    return image;
}

// Each picture sample is one display pixel's colour, each chroma sample the
// mean of its four: a blue pixel beside a yellow one, three times as wide,
// puts the middle chroma column on the edge between them.
TEST(VideoYuv, SamplesAreWholePixelsAndChromaTheMeanOfFour) {
    constexpr uint32_t blue = pc::rgbi_colours[1], yellow = pc::rgbi_colours[14];
    const pc::Image image = image_of(2, 1, [&](int x, int) { return x ? yellow : blue; });
    Planes planes(6, 2);
    YuvScaler(6, 2).convert(image, planes.view());
    const Yuv dark = bt709(blue), light = bt709(yellow);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 2; ++y) EXPECT_EQ(planes.at(0, x, y), x < 3 ? dark.y : light.y) << x;
    EXPECT_EQ(planes.at(1, 0, 0), dark.u);
    EXPECT_EQ(planes.at(1, 1, 0), (dark.u + light.u + 1) / 2);
    EXPECT_EQ(planes.at(2, 1, 0), (dark.v + light.v + 1) / 2);
    EXPECT_EQ(planes.at(2, 2, 0), light.v);
    EXPECT_EQ(bt709(pc::rgbi_colours[0]), (Yuv{16, 128, 128}));
    EXPECT_EQ(bt709(pc::rgbi_colours[15]), (Yuv{235, 128, 128}));
}

// Converting a run of images one after another, each only where it
// changed, leaves the planes a conversion of the last alone makes.
TEST(VideoYuv, ChangedLinesOnlyGiveTheWholePicture) {
    struct Case {
        int width, height;  // the picture's
    };
    for (const Case c : {Case{1440, 1080}, Case{400, 300}, Case{320, 200}, Case{160, 100}}) {
        auto stripes = [](int shift) {
            return image_of(320, 200, [shift](int x, int y) {
                return pc::rgbi_colours[size_t((x / 7 + y / 5 + shift) % 16)];
            });
        };
        std::vector<pc::Image> run{stripes(0), stripes(0), stripes(3)};
        pc::Image changed = run.back();
        for (int x = 0; x < 320; ++x) changed.rgb[size_t(77 * 320 + x) * 3] ^= 0xAA;
        run.push_back(changed);
        pc::Image block = changed;
        for (int y = 150; y < 160; ++y)
            for (int x = 40; x < 48; ++x) block.rgb[size_t(y * 320 + x) * 3 + 1] = 0xFF;
        run.push_back(block);
        // Colours not of the display's set too.
        run.push_back(
            image_of(320, 200, [](int x, int) { return x < 100 ? 0x0000AAu : 0x123456u; }));

        Planes along(c.width, c.height);
        YuvScaler scaler(c.width, c.height);
        for (const pc::Image& image : run) {
            scaler.convert(image, along.view());
            Planes fresh(c.width, c.height);
            YuvScaler(c.width, c.height).convert(image, fresh.view());
            ASSERT_EQ(along.bytes, fresh.bytes) << c.width << "x" << c.height;
        }
    }
}

}  // namespace
}  // namespace capture
