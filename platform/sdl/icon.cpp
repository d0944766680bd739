// SPDX-License-Identifier: MIT
// The bauble is drawn in a unit square (y downwards) shape over shape, each
// pixel from 4 x 4 samples so that its edges are smooth.
#include "platform/sdl/icon.h"

#include <cmath>
#include <optional>

#include "platform/pc/colours.h"

namespace sdl {
namespace {

// Colours of the RGBI set, by number.
constexpr uint32_t light_red = pc::rgbi_colours[12];
constexpr uint32_t red = pc::rgbi_colours[4];
constexpr uint32_t light_cyan = pc::rgbi_colours[11];
constexpr uint32_t cyan = pc::rgbi_colours[3];
constexpr uint32_t white = pc::rgbi_colours[15];
constexpr uint32_t grey = pc::rgbi_colours[7];
constexpr uint32_t yellow = pc::rgbi_colours[14];

constexpr double ball_x = 0.5, ball_y = 0.6, ball_r = 0.36;

double squared(double v) {
    return v * v;
}

bool in_ellipse(double x, double y, double cx, double cy, double rx, double ry) {
    return squared((x - cx) / rx) + squared((y - cy) / ry) <= 1;
}

// The colour at a point, or none where the icon is clear.
std::optional<uint32_t> colour_at(double x, double y) {
    // The hanging loop.
    const double loop = std::hypot(x - 0.5, y - 0.12);
    if (loop >= 0.045 && loop <= 0.075 && y < 0.17) return grey;
    // The cap, with a darker rim.
    if (x >= 0.41 && x <= 0.59 && y >= 0.17 && y <= 0.27) return y > 0.245 ? cyan : light_cyan;
    if (!in_ellipse(x, y, ball_x, ball_y, ball_r, ball_r)) {
        // Two sparkles beside the bauble.
        for (auto [sx, sy] : {std::pair{0.13, 0.2}, std::pair{0.87, 0.3}}) {
            const double dx = std::abs(x - sx), dy = std::abs(y - sy);
            if ((dx < 0.012 && dy < 0.07) || (dy < 0.012 && dx < 0.07)) return yellow;
        }
        return std::nullopt;
    }
    if (in_ellipse(x, y, 0.38, 0.46, 0.075, 0.05)) return white;  // the shine
    // A band of tinsel round the middle, with cyan beads on it.
    const double band = y - (ball_y + 0.03 * std::cos((x - ball_x) * 6));
    if (std::abs(band) < 0.035) {
        for (double bx = 0.2; bx < 0.85; bx += 0.12)
            if (std::hypot(x - bx, band) < 0.025) return light_cyan;
        return white;
    }
    // Shaded away from the light.
    return std::hypot(x - 0.38, y - 0.46) > 0.36 ? red : light_red;
}

}  // namespace

IconImage draw_icon(int size) {
    IconImage icon;
    icon.size = size;
    icon.rgba.assign(size_t(size) * size_t(size) * 4, 0);
    constexpr int samples = 4;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0;
            int covered = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const double x = (px + (sx + 0.5) / samples) / size;
                    const double y = (py + (sy + 0.5) / samples) / size;
                    if (const auto colour = colour_at(x, y)) {
                        r += (*colour >> 16) & 0xFF;
                        g += (*colour >> 8) & 0xFF;
                        b += *colour & 0xFF;
                        ++covered;
                    }
                }
            }
            uint8_t* p = &icon.rgba[(size_t(py) * size_t(size) + size_t(px)) * 4];
            if (covered) {
                p[0] = uint8_t(std::lround(r / covered));
                p[1] = uint8_t(std::lround(g / covered));
                p[2] = uint8_t(std::lround(b / covered));
                p[3] = uint8_t(std::lround(255.0 * covered / (samples * samples)));
            }
        }
    }
    return icon;
}

}  // namespace sdl
