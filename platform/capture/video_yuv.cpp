// SPDX-License-Identifier: MIT
#include "platform/capture/video_yuv.h"

#include <algorithm>
#include <cstring>

namespace capture {

namespace {

// The display's colours have each component one of 0x00, 0x55, 0xAA and
// 0xFF: 64 colours, found by two bits a component.
constexpr std::array<Yuv, 64> two_bit_colours = [] {
    std::array<Yuv, 64> table{};
    for (uint32_t i = 0; i < 64; ++i)
        table[i] = bt709((i >> 4) * 0x55 << 16 | (i >> 2 & 3) * 0x55 << 8 | (i & 3) * 0x55);
    return table;
}();

Yuv colour_at(const uint8_t* rgb) {
    const uint8_t r = rgb[0], g = rgb[1], b = rgb[2];
    // The top two bits of each component make the index: 0xAA5500 gives 2, 1, 0 and so entry 36. A
    // component of 0xAB also gives 2, but 2 * 0x55 is 0xAA, so the test below sends that colour to
    // the full conversion.
    const int index = (r >> 6) << 4 | (g >> 6) << 2 | b >> 6;
    if (r == (r >> 6) * 0x55 && g == (g >> 6) * 0x55 && b == (b >> 6) * 0x55)
        return two_bit_colours[size_t(index)];
    return bt709(uint32_t(r) << 16 | uint32_t(g) << 8 | b);
}

// The source sample nearest the centre of each of count target samples.
std::vector<int> nearest(int count, int source_count) {
    // Takes (i + 1/2) * source_count / count, doubled to stay in whole numbers: 4 targets over 3
    // sources give 0, 1, 1, 2. The result stays below source_count and never decreases, so the
    // copies of a source line are neighbours.
    std::vector<int> map(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        map[size_t(i)] = int((2 * int64_t(i) + 1) * source_count / (2 * int64_t(count)));
    return map;
}

}  // namespace

void YuvScaler::set_size(const pc::Image& image) {
    column_ = nearest(width_, image.width);
    line_ = nearest(height_, image.height);
    colours_.assign(size_t(image.width), {});
    // The sums are kept between calls, because a chroma line may join a changed display line with
    // one converted earlier.
    u_pairs_.assign(size_t(image.height) * size_t(width_ / 2), 0);
    v_pairs_.assign(u_pairs_.size(), 0);
    // An empty last_ makes convert() treat each line as changed.
    last_ = {};
}

void YuvScaler::convert(const pc::Image& image, const YuvPlanes& planes) {
    if (image.width != last_.width || image.height != last_.height) set_size(image);
    const size_t line_bytes = size_t(image.width) * 3;
    const size_t pairs = size_t(width_ / 2);
    // Read after set_size(), which empties last_ when the size is new.
    const bool all = last_.rgb.empty();
    changed_.assign(size_t(image.height), all);
    for (int sy = 0; sy < image.height && !all; ++sy) {
        const size_t at = size_t(sy) * line_bytes;
        if (std::memcmp(&image.rgb[at], &last_.rgb[at], line_bytes) == 0) continue;
        changed_[size_t(sy)] = true;
        std::memcpy(&last_.rgb[at], &image.rgb[at], line_bytes);
    }
    if (all) last_ = image;

    // Y: each changed display line once, its copies below it copied.
    int luma_of = -1;  // the display line now in colours_
    for (int y = 0; y < height_; ++y) {
        const int sy = line_[size_t(y)];
        // Nothing is written for an unchanged line, so the caller's planes must still hold the
        // picture from the call before.
        if (!changed_[size_t(sy)]) continue;
        uint8_t* out = planes.data[0] + y * planes.stride[0];
        // The line above has the same source and so the same changed flag: it was written in this
        // call and can be copied.
        if (y > 0 && line_[size_t(y) - 1] == sy) {
            std::memcpy(out, out - planes.stride[0], size_t(width_));
            continue;
        }
        if (luma_of != sy) {
            const uint8_t* rgb = &image.rgb[size_t(sy) * line_bytes];
            for (int x = 0; x < image.width; ++x) colours_[size_t(x)] = colour_at(rgb + 3 * x);
            uint16_t* u = &u_pairs_[size_t(sy) * pairs];
            uint16_t* v = &v_pairs_[size_t(sy) * pairs];
            for (size_t c = 0; c < pairs; ++c) {
                const Yuv left = colours_[size_t(column_[2 * c])];
                const Yuv right = colours_[size_t(column_[2 * c + 1])];
                // Two samples add up to as much as 510, too much for a byte; the division waits
                // until both lines are added.
                u[c] = uint16_t(left.u + right.u);
                v[c] = uint16_t(left.v + right.v);
            }
            luma_of = sy;
        }
        for (int x = 0; x < width_; ++x) out[x] = colours_[size_t(column_[size_t(x)])].y;
    }
    // U and V: the mean of the two lines' pairs a chroma line covers.
    for (int cy = 0; cy < height_ / 2; ++cy) {
        const int top = line_[2 * size_t(cy)], bottom = line_[2 * size_t(cy) + 1];
        // A change in either source line alters the mean. The luma loop has already renewed the
        // sums of the changed ones.
        if (!changed_[size_t(top)] && !changed_[size_t(bottom)]) continue;
        for (int plane = 1; plane < 3; ++plane) {
            uint8_t* out = planes.data[size_t(plane)] + cy * planes.stride[size_t(plane)];
            if (cy > 0 && line_[2 * size_t(cy) - 2] == top && line_[2 * size_t(cy) - 1] == bottom) {
                std::memcpy(out, out - planes.stride[size_t(plane)], pairs);
                continue;
            }
            const std::vector<uint16_t>& sums = plane == 1 ? u_pairs_ : v_pairs_;
            const uint16_t* a = &sums[size_t(top) * pairs];
            const uint16_t* b = &sums[size_t(bottom) * pairs];
            // Adding 2 rounds the mean of four to the nearest: sums of 301 and 301 give 604 >> 2 =
            // 151. The largest, 1020 + 2, still gives 255.
            for (size_t c = 0; c < pairs; ++c) out[c] = uint8_t((a[c] + b[c] + 2) >> 2);
        }
    }
}

}  // namespace capture
