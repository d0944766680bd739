// SPDX-License-Identifier: MIT
// The window's place remembered between runs: where it was, how large, and
// whether it was full screen, in a one-line text file (the XDG state
// directory's tinsel/window):
//
//   x y width height fullscreen      e.g. "120 80 1067 800 0"
//
// A file that is missing, damaged or describes a window off every screen
// is no memory at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/layout.h"

namespace sdl {

struct WindowPlace {
    Rect window;  // the window's inside, in desktop pixels
    bool fullscreen = false;
    bool operator==(const WindowPlace&) const = default;
};

std::optional<WindowPlace> parse_place(std::string_view text);
std::string format_place(const WindowPlace& place);

// The place, when its window lies mostly (half its area) on one of the
// screens and is at least the display's half size.
std::optional<WindowPlace> usable_place(const WindowPlace& place, const std::vector<Rect>& screens);

std::optional<WindowPlace> load_place(const std::filesystem::path& file);
// Writes the file (and its directory); false when it cannot.
bool save_place(const std::filesystem::path& file, const WindowPlace& place);

}  // namespace sdl
