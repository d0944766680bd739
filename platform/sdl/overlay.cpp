// SPDX-License-Identifier: MIT
#include "platform/sdl/overlay.h"

#include <algorithm>

#include "platform/pc/font8x8.h"

namespace sdl {
namespace {

// Lays out and draws short timed lines of text as a box of 8 x 8 glyphs in the caller's pixels.
// The lines stay in order of arrival, oldest on top. box() sizes the box from them and the window,
// and paint() works back from that box how many characters fit, so both need the same scale and
// padding.
constexpr int glyph_px = 8;
constexpr int margin_px = 8;   // from the window's edges, in glyph pixels times the scale
constexpr int padding_px = 4;  // round the text inside the box

}  // namespace

void Overlay::add(std::string text, double now_s) {
    lines_.push_back({std::move(text), now_s + message_s});
    if (lines_.size() > message_lines) lines_.erase(lines_.begin());
}

bool Overlay::expire(double now_s) {
    const size_t before = lines_.size();
    std::erase_if(lines_, [&](const Line& line) { return line.until_s <= now_s; });
    return lines_.size() != before;
}

Rect Overlay::box(int window_w, int window_h) const {
    if (lines_.empty()) return {};
    const int k = glyph_scale(window_h);
    size_t longest = 0;
    for (const Line& line : lines_) longest = std::max(longest, line.text.size());
    // At scale 1 a window 320 wide fits (320 - 24) / 8 = 37 characters; a very narrow one gives 0,
    // not a negative count.
    const int fit_chars =
        std::max(0, (window_w - 2 * (margin_px + padding_px) * k) / (glyph_px * k));
    const int chars = std::min(int(longest), fit_chars);
    Rect r;
    r.w = std::min(window_w, (chars * glyph_px + 2 * padding_px) * k);
    r.h = std::min(window_h, (int(lines_.size()) * glyph_px + 2 * padding_px) * k);
    r.x = std::min(margin_px * k, window_w - r.w);
    r.y = std::max(0, window_h - r.h - margin_px * k);
    return r;
}

void Overlay::paint(uint32_t* pixels, int pitch_pixels, int window_w, int window_h, uint32_t ink,
                    uint32_t paper) const {
    const Rect r = box(window_w, window_h);
    if (r.w <= 0 || r.h <= 0) return;
    const int k = glyph_scale(window_h);
    for (int y = r.y; y < r.y + r.h; ++y)
        std::fill_n(pixels + size_t(y) * size_t(pitch_pixels) + size_t(r.x), r.w, paper);
    // Longer lines are cut here: a box 304 wide at scale 1 gives (304 - 8) / 8 = 37.
    const int chars = (r.w / k - 2 * padding_px) / glyph_px;
    for (size_t n = 0; n < lines_.size(); ++n) {
        const std::string& text = lines_[n].text;
        const int top = r.y + (padding_px + int(n) * glyph_px) * k;
        for (int c = 0; c < std::min(int(text.size()), chars); ++c) {
            // Through uint8_t, since a signed char above 127 would be a negative index.
            const uint8_t* glyph = &pc::font8x8[size_t(uint8_t(text[size_t(c)])) * glyph_px];
            const int left = r.x + (padding_px + c * glyph_px) * k;
            for (int gy = 0; gy < glyph_px * k; ++gy) {
                // The box's height is clamped to the window, but the text's rows are not.
                if (top + gy >= window_h) break;
                uint32_t* row = pixels + size_t(top + gy) * size_t(pitch_pixels);
                // The top bit is the leftmost pixel; at scale 2, gx 0 and 1 both test it.
                for (int gx = 0; gx < glyph_px * k; ++gx)
                    if (glyph[gy / k] & (0x80 >> (gx / k))) row[left + gx] = ink;
            }
        }
    }
}

}  // namespace sdl
