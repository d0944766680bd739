// SPDX-License-Identifier: MIT
#include "platform/sdl/window_state.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace sdl {

// Turns a window place into one line of five numbers and back, and keeps that line in a file.
// Saving writes what format_place gives and loading reads it through parse_place, so both must
// keep the same order of fields. Whether a loaded place still suits the screens is not checked on
// loading: usable_place decides that separately.
std::optional<WindowPlace> parse_place(std::string_view text) {
    std::istringstream in{std::string(text)};
    WindowPlace place;
    int full = 0;
    std::string rest;
    // Reading rest has to fail: "120 80 1067 800 0 7" is refused for its sixth word, while a final
    // newline is skipped as white space.
    if (!(in >> place.window.x >> place.window.y >> place.window.w >> place.window.h >> full) ||
        (in >> rest) || (full != 0 && full != 1) || place.window.w <= 0 || place.window.h <= 0)
        return std::nullopt;
    place.fullscreen = full == 1;
    return place;
}

std::string format_place(const WindowPlace& place) {
    const Rect& r = place.window;
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " +
           std::to_string(r.h) + " " + (place.fullscreen ? "1" : "0") + "\n";
}

std::optional<WindowPlace> usable_place(const WindowPlace& place,
                                        const std::vector<Rect>& screens) {
    const Rect& r = place.window;
    if (r.h < display_lines / 2 || r.w < picture_width(display_lines / 2, false) / 2)
        return std::nullopt;
    const long long area = 1LL * r.w * r.h;
    for (const Rect& s : screens) {
        const long long w = std::min(r.x + r.w, s.x + s.w) - std::max(r.x, s.x);
        const long long h = std::min(r.y + r.h, s.y + s.h) - std::max(r.y, s.y);
        // Exactly half is enough: a 1000 x 800 window at (-500, 0) on a 1920 x 1080 screen at (0,
        // 0) overlaps it by 500 x 800, and twice that equals its area.
        if (w > 0 && h > 0 && 2 * w * h >= area && r.w <= s.w && r.h <= s.h) return place;
    }
    return std::nullopt;
}

std::optional<WindowPlace> load_place(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) return std::nullopt;
    return parse_place(text.str());
}

bool save_place(const std::filesystem::path& file, const WindowPlace& place) {
    std::error_code ec;
    // The result is not looked at here: without the directory the open below fails, and the flush
    // then reports it.
    std::filesystem::create_directories(file.parent_path(), ec);
    // Whole or not at all: a second copy renamed over the first.
    const std::filesystem::path part = file.string() + ".new";
    {
        std::ofstream out(part, std::ios::trunc);
        out << format_place(place);
        if (!out.flush()) return false;
    }
    std::filesystem::rename(part, file, ec);
    return !ec;
}

}  // namespace sdl
