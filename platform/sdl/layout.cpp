// SPDX-License-Identifier: MIT
#include "platform/sdl/layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sdl {

// Works out the sizes and places of the display in whole pixels, and scales images in software to
// match. The window's size, its largest fitting scale and the picture's place all take their
// widths from picture_width, so they agree on the shape. For scaling, sharp_taps works out one
// axis at a time which source pixels make each output pixel, and sharp_scale applies the two lists
// together; share_image is that at a fixed size.
int picture_width(int height, bool aspect) {
    // Adding 1 before dividing by 3 rounds to the nearest pixel: 200 lines give 801 / 3 = 267, not
    // 266.
    return aspect ? (height * 4 + 1) / 3 : height * 16 / 10;
}

Placement place_picture(int window_w, int window_h, int image_w, int image_h, bool aspect,
                        bool fill) {
    Placement placement;
    Rect& r = placement.picture;
    // Zero when the window is lower than 200 lines, which leads to the last branch unless filling.
    const int multiple = window_h / display_lines;
    if (fill) {
        r.h = std::min(window_h, aspect ? window_w * 3 / 4 : window_w * 10 / 16);
        r.w = std::min(window_w, picture_width(r.h, aspect));
    } else if (multiple >= 1 && picture_width(display_lines, aspect) <= window_w) {
        // Starts from what the height allows and steps down until the width fits too: an 800 x
        // 1000 window tries 5 (1333 wide) and 4 (1067), then settles on 3 (800 x 600). The
        // branch's condition has already shown that 1 fits.
        int k = multiple;
        while (k > 1 && picture_width(k * display_lines, aspect) > window_w) --k;
        r.h = k * display_lines;
        r.w = picture_width(r.h, aspect);
    } else {
        // Smaller than one multiple: fit the shape, whatever the blur.
        r.h = std::min(window_h, aspect ? window_w * 3 / 4 : window_w * 10 / 16);
        r.w = std::min(window_w, picture_width(r.h, aspect));
    }
    // A window of no height or width still gets a picture of at least one pixel.
    r.h = std::max(r.h, 1);
    r.w = std::max(r.w, 1);
    r.x = (window_w - r.w) / 2;
    r.y = (window_h - r.h) / 2;
    // Rounded up, so that the widened image is never narrower than the picture: 320 pixels shown
    // 1067 wide need a factor of 4.
    placement.prescale_x = std::max(1, (r.w + image_w - 1) / std::max(image_w, 1));
    placement.prescale_y = std::max(1, (r.h + image_h - 1) / std::max(image_h, 1));
    return placement;
}

int fitting_scale(int usable_w, int usable_h, bool aspect) {
    // The usable area leaves out the desktop's panels; leave room for the
    // window's own frame.
    constexpr int frame_w = 16, frame_h = 40;
    const int room_w = usable_w - frame_w;
    const int room_h = usable_h - frame_h;
    // One is taken without a test, so a very small desktop still gets scale 1. With 1920 x 1040
    // usable, the room is 1904 x 1000 and the result is 5.
    int k = 1;
    while (picture_width((k + 1) * display_lines, aspect) <= room_w &&
           (k + 1) * display_lines <= room_h)
        ++k;
    return k;
}

Size window_size(int scale, bool aspect) {
    const int h = std::max(scale, 1) * display_lines;
    return {picture_width(h, aspect), h};
}

std::vector<Tap> sharp_taps(int size, int out_size) {
    std::vector<Tap> result(size_t(std::max(out_size, 0)));
    if (size <= 0) return result;
    // Rounded up as the prescale in place_picture is.
    const int factor = std::max(1, (out_size + size - 1) / size);
    const int wide = size * factor;
    for (int i = 0; i < out_size; ++i) {
        // The centre of output pixel i, as a position among the widened pixels' centres. For 2
        // pixels made into 3, factor is 2 and wide 4; the middle one falls at 1.5, between copies
        // of pixels 0 and 1, and gets the tap {0, 1, 128}.
        double u = (i + 0.5) * double(wide) / double(out_size) - 0.5;
        u = std::clamp(u, 0.0, double(wide - 1));
        const int c0 = int(std::floor(u));
        const int c1 = std::min(c0 + 1, wide - 1);
        const int s0 = c0 / factor;
        const int s1 = c1 / factor;
        // Two neighbouring copies of the same source pixel need no blending, which keeps the
        // inside of each pixel sharp.
        const int weight = s0 == s1 ? 0 : int(std::lround((u - c0) * 256));
        result[size_t(i)] = weight == 0 ? Tap{s0, s0, 0} : Tap{s0, s1, weight};
    }
    return result;
}

pc::Image sharp_scale(const pc::Image& image, int width, int height) {
    pc::Image out;
    // An empty source or target gives an empty image, so the taps below always have pixels to
    // name.
    if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) return out;
    out.width = width;
    out.height = height;
    out.rgb.resize(size_t(width) * size_t(height) * 3);
    const std::vector<Tap> across = sharp_taps(image.width, width);
    const std::vector<Tap> down = sharp_taps(image.height, height);
    auto at = [&](int x, int y, int channel) {
        return int(image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3 + size_t(channel)]);
    };
    uint8_t* p = out.rgb.data();
    for (const Tap& row : down) {
        for (const Tap& column : across) {
            for (int channel = 0; channel < 3; ++channel) {
                const int top = at(column.first, row.first, channel) * (256 - column.weight_256) +
                                at(column.second, row.first, channel) * column.weight_256;
                const int bottom =
                    at(column.first, row.second, channel) * (256 - column.weight_256) +
                    at(column.second, row.second, channel) * column.weight_256;
                // Each of the two blends multiplies by 256, so the sum is 65536 times the colour;
                // adding half of that before the shift rounds to nearest. At most 255 x 65536, it
                // fits an int.
                const int value = top * (256 - row.weight_256) + bottom * row.weight_256;
                *p++ = uint8_t((value + (1 << 15)) >> 16);
            }
        }
    }
    return out;
}

// The size is fixed whatever the image's own shape, so each mode comes out 4:3.
pc::Image share_image(const pc::Image& image) {
    return sharp_scale(image, share_size.w, share_size.h);
}

}  // namespace sdl
