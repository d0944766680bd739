// SPDX-License-Identifier: MIT
// Where the display goes in the window, and the shared screenshot.
//
// The display fills a 4:3 screen whatever its mode (a 320 x 200 pixel is
// 5:6), or a 16:10 one without aspect correction (square 320 x 200 pixels).
// Its height is a whole multiple of its 200 lines, the largest that fits,
// centred with black bars round it: every line is repeated the same number
// of times, and across, the image is first widened by a whole factor and
// then blended down to its width, so that only a pixel's boundary column
// mixes two colours ("sharp" scaling). A window too small for one multiple
// gets the largest picture of that shape that fits. Filling, the picture
// takes the window's whole height (or width) whatever the multiple, sharp
// the same way down as across: a 1366 x 768 screen shows 1024 x 768.
#pragma once

#include <vector>

#include "platform/pc/display.h"

namespace sdl {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const Rect&) const = default;
};

struct Placement {
    Rect picture;        // in window pixels
    int prescale_x = 1;  // the whole factors the image is first widened by
    int prescale_y = 1;
    bool operator==(const Placement&) const = default;
};

constexpr int display_lines = 200;

// The picture's width for a height, 4:3 or 16:10.
int picture_width(int height, bool aspect);

Placement place_picture(int window_w, int window_h, int image_w, int image_h, bool aspect,
                        bool fill = false);

// The window's start size: scale times the display's lines, at most the
// largest multiple that fits in the usable desktop area given with room for
// the window's frame (a title bar, thin borders).
struct Size {
    int w = 0;
    int h = 0;
    bool operator==(const Size&) const = default;
};
int fitting_scale(int usable_w, int usable_h, bool aspect);
Size window_size(int scale, bool aspect);

// How one output column (or line) of a sharp scale is made: from two
// neighbouring source pixels, the second with weight_256 / 256 (0 when
// the output pixel falls inside one source pixel). The image is widened by
// a whole factor, each pixel repeated, and that is sampled with linear
// interpolation at the centres of the output pixels, as a graphics card
// filters a texture.
struct Tap {
    int first = 0;
    int second = 0;
    int weight_256 = 0;
    bool operator==(const Tap&) const = default;
};
std::vector<Tap> sharp_taps(int size, int out_size);

// The image scaled as the window scales it, to any size.
pc::Image sharp_scale(const pc::Image& image, int width, int height);

// A screenshot as people share one: 4:3, 1600 x 1200 (each pixel of the
// 320 x 200 modes exactly 5 x 6).
constexpr Size share_size = {1600, 1200};
pc::Image share_image(const pc::Image& image);

}  // namespace sdl
