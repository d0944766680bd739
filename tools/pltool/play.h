// SPDX-License-Identifier: MIT
// A library played for real: two passes of the demonstration on the emulated
// PC (the tinsel program, headless), with the library in a demo directory of
// its own, so that check finds what no table foresees (a picture too big for
// the heap among those a scene holds at once).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pltool {

struct Played {
    bool played = false;  // false: no tinsel program found, see note
    std::string fault;    // empty when the passes ran to their end
    std::string note;
};

// library: the demonstration's name for it ("dollpic"); folder: where the
// path files lie when they are beside the library.
Played play_library(const std::string& library, std::span<const uint8_t> bytes,
                    const std::string& folder);

}  // namespace pltool
