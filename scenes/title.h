// SPDX-License-Identifier: MIT
// The title screen's text rows.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace scenes {

struct TitleLine {
    uint16_t row;  // text row, 0 at the top
    std::string_view text;
};

// Row 16 is left as the mode change made it. The credit is one sentence
// over rows 17 to 20.
constexpr std::array<TitleLine, 6> title_lines{{
    {14, "Copyright 1985 Tinsel Window Displays"},
    {15, "All rights reserved."},
    {17, "\"Jingle Bells\" was written by"},
    {18, "James Lord Pierpont"},
    {19, "in 1857, now in the public domain;"},
    {20, "arranged for Tinsel, 1985."},
}};

}  // namespace scenes
