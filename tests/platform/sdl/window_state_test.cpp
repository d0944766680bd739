// SPDX-License-Identifier: MIT
#include "platform/sdl/window_state.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Checks how the window's place is remembered between runs: written as a line and parsed back,
// refused when damaged or no longer on a screen, and kept in a file. A negative x is valid, since
// a window may hang over the left edge.
TEST(WindowState, TheLineReadsBackAndDamageIsNoMemory) {
    const sdl::WindowPlace place{{-20, 1100, 1067, 800}, true};
    EXPECT_EQ(sdl::parse_place(sdl::format_place(place)), place);
    for (const char* bad : {"", "1 2 3", "1 2 3 4 2", "1 2 0 600 0", "1 2 800 -6 0",
                            "1 2 800 600 0 extra", "x 2 800 600 0", "1 2 800 600"})
        EXPECT_FALSE(sdl::parse_place(bad)) << bad;
}

TEST(WindowState, APlaceOffEveryScreenIsForgotten) {
    const std::vector<sdl::Rect> screens = {{0, 0, 1920, 1080}, {1920, 0, 1366, 768}};
    struct Case {
        sdl::Rect window;
        bool kept;
    };
    // The second screen ends at x = 3286. The window at 1500 has 420 of its 800 columns on the
    // first screen and stays; the one at 3000 shows only 286 and goes, as does the one at y = 1000
    // with 80 of 600 lines.
    const Case cases[] = {
        {{100, 100, 1067, 800}, true},  {{2000, 50, 1067, 600}, true},  // on the second screen
        {{1500, 100, 800, 600}, true},   // across both, mostly on the first
        {{3000, 100, 800, 600}, false},  // mostly off the right edge
        {{100, 1000, 800, 600}, false},  // below the first screen, above nothing
        {{0, 0, 2000, 1500}, false},     // larger than any screen
        {{10, 10, 100, 60}, false},      // too small to be the window's
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdl::usable_place({c.window, false}, screens).has_value(), c.kept)
            << c.window.x << "," << c.window.y << " " << c.window.w << "x" << c.window.h;
}

TEST(WindowState, SavedWholeInItsOwnDirectory) {
    const tinsel_test::TempDir temp("state");
    const fs::path file = temp / "state" / "tinsel" / "window";
    // Nothing has been saved yet, so loading gives no place. The test does not create the
    // directories above the file; save_place has to.
    EXPECT_FALSE(sdl::load_place(file));
    const sdl::WindowPlace place{{40, 30, 800, 600}, false};
    ASSERT_TRUE(sdl::save_place(file, place));
    EXPECT_EQ(sdl::load_place(file), place);
    EXPECT_FALSE(fs::exists(file.string() + ".new"));
}

}  // namespace
