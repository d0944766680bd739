// SPDX-License-Identifier: MIT
// A display image as the planes of a yuv420p frame (BT.709, limited range),
// scaled sharp by nearest neighbour: every luma sample is one display pixel,
// every chroma sample the mean of the four pixels it covers, as 4:2:0 needs.
// Only the lines of the display that changed since the last image are
// converted again; the planes keep the rest.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc/display.h"

namespace capture {

struct Yuv {
    uint8_t y, u, v;
    bool operator==(const Yuv&) const = default;
};

// BT.709 limited range of an 0xRRGGBB colour.
constexpr Yuv bt709(uint32_t rgb) {
    const double r = double(rgb >> 16 & 0xFF), g = double(rgb >> 8 & 0xFF), b = double(rgb & 0xFF);
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    auto round = [](double x) { return uint8_t(x + 0.5); };
    return {round(16 + luma * 219 / 255), round(128 + (b - luma) / 1.8556 * 224 / 255),
            round(128 + (r - luma) / 1.5748 * 224 / 255)};
}

// The planes of a frame: where the picture's top left sample is and each
// plane's bytes a line.
struct YuvPlanes {
    std::array<uint8_t*, 3> data;
    std::array<int, 3> stride;
};

class YuvScaler {
  public:
    // A picture of width x height samples, both even.
    YuvScaler(int width, int height) : width_(width), height_(height) {}
    // Writes the picture's area of the planes from the image: all of it the
    // first time or when the image's size changes, else the changed lines.
    void convert(const pc::Image& image, const YuvPlanes& planes);

  private:
    void set_size(const pc::Image& image);

    int width_, height_;
    pc::Image last_;
    std::vector<int> column_, line_;  // the display pixel of each picture column, line
    std::vector<Yuv> colours_;        // a display line's, by display column
    std::vector<uint16_t> u_pairs_;   // by display line: U of two picture columns, summed
    std::vector<uint16_t> v_pairs_;
    std::vector<bool> changed_;  // by display line
};

}  // namespace capture
