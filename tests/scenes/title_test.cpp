// SPDX-License-Identifier: MIT
#include "scenes/title.h"

#include <gtest/gtest.h>

#include "graphics/modes.h"
#include "piclib/piclib.h"
#include "scenes/scenes.h"
#include "tests/scenes/scene_fixture.h"

namespace {

using namespace scenes_test;

// Checks the title screen by what it leaves on the display: the logo, the centred text lines and
// the background colour. Since a cleared row looks the same as one never touched, the test paints
// a band of rows in the middle of the run, right after the logo is shown, and later sees which
// rows kept the paint. The logo's library must be open before the title runs.
class TitleTest : public SceneTest {};

// Text row r covers graphics lines 199 - 8r down to 192 - 8r.
uint16_t top_line_of_row(uint16_t row) {
    return uint16_t(199 - 8 * row);
}

TEST_P(TitleTest, ShowsTheLogoAndTheTextRowsForItsTime) {
    const Pic logo = patterned("biglogo", 40, 6, 0x21);
    // The logo comes second in the library, so taking the first picture would not do.
    write_library("chappic", {solid("other", 4, 1, 0), logo});
    piclib::plopen("chappic");
    // Paint text rows 14 to 20 once the logo stands, to see which rows the
    // title clears and which it leaves.
    script_.on_step = [](const std::string& step) {
        if (step != "show biglogo 36 110") return;
        for (uint16_t row = 14; row <= 20; ++row) {
            for (uint16_t line = 0; line < 8; ++line) {
                for (uint16_t c = 0; c < 80; ++c) {
                    screen_byte(c, uint16_t(top_line_of_row(row) - line)) = 0xAA;
                }
            }
        }
    };
    scenes::title_screen();

    EXPECT_EQ(script_.texts(),
              (std::vector<std::string>{"load biglogo", "show biglogo 36 110", "release biglogo",
                                        "long_wait " + std::to_string(pick(7, 3))}));
    EXPECT_EQ(graphics::gs.mode, 4);
    EXPECT_EQ(graphics::gs.palette, 5);
    EXPECT_EQ(machine_.machine().display().colour_select & 0x0F, 1) << "background blue";
    EXPECT_TRUE(picture_at(logo, 9, 110));

    EXPECT_TRUE(filled(0, 79, top_line_of_row(16) - 7, top_line_of_row(16), 0xAA))
        << "row 16 is left alone";
    for (const scenes::TitleLine& line : scenes::title_lines) {
        SCOPED_TRACE(std::string(line.text));
        // A longer line would make the subtraction below wrap, as size() is unsigned.
        ASSERT_LE(line.text.size(), 40u);
        // Centred, in colour 3 on colour 0: every painted cell lies within
        // the text's columns, the first and the last among them.
        const int first = int(40 - line.text.size()) / 2;
        const int last = first + int(line.text.size()) - 1;
        // Starting values outside the row, so a line with no ink at all fails both comparisons
        // below.
        int lowest = 40, highest = -1;
        for (int column = 0; column < 40; ++column) {
            bool inked = false;
            for (uint16_t l = 0; l < 8; ++l) {
                // A character cell is 8 pixels wide, which is two bytes at four pixels a byte.
                for (uint16_t b = 0; b < 2; ++b) {
                    const uint8_t byte = screen_byte(uint16_t(column * 2 + b),
                                                     uint16_t(top_line_of_row(line.row) - l));
                    for (int p = 0; p < 4; ++p) {
                        const int value = byte >> (2 * p) & 3;
                        // A value of 2 here would be paint from the band, meaning that the row was
                        // not cleared before the text.
                        EXPECT_TRUE(value == 0 || value == 3) << "column " << column;
                        inked = inked || value == 3;
                    }
                }
            }
            if (inked) {
                lowest = std::min(lowest, column);
                highest = std::max(highest, column);
            }
        }
        EXPECT_EQ(lowest, first);
        EXPECT_EQ(highest, last);
    }
    EXPECT_TRUE(heap_empty());
}

INSTANTIATE_TEST_SUITE_P(Machines, TitleTest, ::testing::Bool(), fast_name);

}  // namespace
