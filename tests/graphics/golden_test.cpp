// SPDX-License-Identifier: MIT
// A small scene in each of the seven modes, drawn with the package's own
// calls, shown through the emulated display and compared with the pictures
// in tests/golden/graphics/mode<N>.png.
//
// When a change of what is drawn is meant, regenerate them with
//   TINSEL_UPDATE_GOLDEN=1 build/<dir>/tests/test_graphics --gtest_filter='Golden*'
// and look at the new pictures before committing them. A mismatch leaves the
// picture drawn now beside the test binary's working directory as
// graphics_mode<N>_actual.png.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "graphics/modes.h"
#include "graphics/picture.h"
#include "graphics/pixels.h"
#include "graphics/text.h"
#include "platform/capture/screenshot.h"
#include "platform/pc/display.h"
#include "runtime/heap.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using graphics::gs;
using tinsel_test::TestMachine;

// This lies in the source tree, not the build directory, so an update run overwrites the pictures
// kept with the sources.
const std::filesystem::path golden_dir =
    std::filesystem::path(TINSEL_SOURCE_DIR) / "tests" / "golden" / "graphics";

// Gives false when the file cannot be opened or decoded; out may then be partly filled and must
// not be used.
bool read_png(const std::filesystem::path& path, pc::Image& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format must be set before the buffer is sized, since PNG_IMAGE_SIZE works from it. RGB
    // gives three bytes a pixel and no alpha, the layout the comparison steps through.
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    // A row stride of 0 means rows packed without gaps. This call also frees what libpng holds for
    // the image.
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

// The ASSERT checks in here leave only this helper, not the test that called it, so a loop over
// modes goes on to its next mode after a failure.
void expect_golden(TestMachine& machine, unsigned mode) {
    // At time 0 of the blink: the text cursor is shown, whatever the work
    // before it cost on the clock.
    const pc::Image image =
        pc::render_display(machine.machine().display(), machine.machine().cursor_location(), 0);
    const std::string name = "mode" + std::to_string(mode) + ".png";
    const char* update = std::getenv("TINSEL_UPDATE_GOLDEN");
    // Only the exact value "1" updates; any other value compares as usual. An update run returns
    // before the comparison and so cannot find a mismatch.
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(golden_dir);
        std::string error;
        ASSERT_TRUE(capture::write_screenshot(golden_dir / name, image, error)) << error;
        return;
    }
    pc::Image golden;
    ASSERT_TRUE(read_png(golden_dir / name, golden)) << "no golden picture " << name;
    // Both sizes must agree before the loop below, which uses the drawn picture's offsets to index
    // the golden one.
    ASSERT_EQ(image.width, golden.width);
    ASSERT_EQ(image.height, golden.height);
    size_t differing = 0;
    for (size_t i = 0; i < image.rgb.size(); i += 3) {
        // Counts a pixel once, however many of its three channels differ.
        differing += !std::equal(&image.rgb[i], &image.rgb[i] + 3, &golden.rgb[i]);
    }
    std::string error;
    if (differing != 0)
        capture::write_screenshot("graphics_mode" + std::to_string(mode) + "_actual.png", image,
                                  error);
    EXPECT_EQ(differing, 0u) << "pixels differing from " << name;
}

// The row comes before the column, unlike the x, y order of the drawing calls. The colours stay
// set in gs afterwards, so later printing that sets none inherits them.
void text_at(uint16_t row, uint16_t column, uint8_t foreground, uint8_t background,
             std::string_view text) {
    gs.text_foreground = foreground;
    gs.text_background = background;
    graphics::set_cursor(row, column);
    graphics::print_string(text);
}

// Both corners are included, so a box from 0 to 9 is ten pixels high. The draw colour stays
// changed for whatever is plotted next.
void box(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint8_t colour) {
    gs.draw_colour = colour;
    for (uint16_t y = y0; y <= y1; ++y) {
        for (uint16_t x = x0; x <= x1; ++x) graphics::plot_pixel(x, y);
    }
}

TEST(Golden, TextModes) {
    for (uint16_t mode : {0, 1}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        // A new machine for each mode keeps the screen and cursor of one from showing in the
        // picture of the next.
        TestMachine machine;
        graphics::set_mode(mode);
        graphics::set_background(1);
        gs.text_foreground = 15;
        graphics::clear_screen(1);
        const uint16_t columns = gs.last_column + 1;
        gs.text_foreground = 14;
        gs.text_background = 1;
        graphics::print_centred(1, mode == 0 ? "Forty columns of text" : "Eighty columns of text");
        for (uint8_t colour = 0; colour < 16; ++colour) {
            // Flipping the low three bits always gives a background other than the foreground: 0
            // is drawn on 7, 7 on 0 and 8 on 15.
            text_at(uint16_t(4 + colour), 2, colour, uint8_t(colour ^ 7), "colour");
            text_at(uint16_t(4 + colour), 10, 15, colour, " on this ");
        }
        // The text has 11 characters, so starting 12 before the width leaves the last column free:
        // in 40 columns it fills 28 to 38.
        text_at(22, uint16_t(columns - 12), 0, 14, "bright back");
        gs.text_foreground = 10;
        gs.text_background = 0;
        graphics::clear_text_row(24);
        graphics::set_cursor(24, 0);
        // The text is 36 characters, shorter than even the 40-column row, so it is the newline
        // that moves the cursor on from row 24, not a full line.
        graphics::print_string("line 24, then a wrap to row 0 below:\n");
        graphics::print_string("row 0 again");
        // The cursor is placed after all the printing, because printing moves it and the display
        // is rendered with its final location.
        graphics::set_cursor(24, uint16_t(columns - 1));
        graphics::toggle_cursor();  // the hardware cursor in the bottom-right cell
        expect_golden(machine, mode);
    }
}

TEST(Golden, BlockModes) {
    for (uint16_t mode : {2, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        TestMachine machine;
        graphics::set_mode(mode);
        graphics::set_no_retrace_wait(1);
        graphics::clear_screen(1);
        const uint16_t max_x = gs.clip_max_x, max_y = gs.clip_max_y;
        // Sixteen stripes of colour, one pixel apart, along the bottom.
        for (uint8_t colour = 0; colour < 16; ++colour) {
            // With a width of 160, colour 0 covers x 0 to 8 and colour 1 covers 10 to 18; the 2
            // taken off leaves column 9 as the gap.
            box(uint16_t(colour * (max_x + 1) / 16), 0,
                uint16_t((colour + 1) * (max_x + 1) / 16 - 2), 9, colour);
        }
        // A diagonal of single block pixels and a frame.
        gs.draw_colour = 14;
        for (uint16_t i = 12; i < 60; ++i) graphics::plot(i, uint16_t(i + 14));
        box(0, max_y, max_x, max_y, 12);
        // The sides start at y 12 to stay clear of the stripes, which take y 0 to 9.
        box(0, 12, 0, max_y, 12);
        box(max_x, 12, max_x, max_y, 12);
        text_at(0, 1, 15, 4, "Hi!");
        text_at(2, 1, 0, 10, mode == 2 ? "80" : "160x100");
        expect_golden(machine, mode);
    }
}

TEST(Golden, FourColourMode) {
    TestMachine machine;
    graphics::set_mode(4);
    graphics::select_palette(5);
    graphics::set_background(1);
    graphics::clear_screen(0);
    text_at(1, 2, 1, 0, "Light cyan");
    text_at(2, 2, 2, 0, "Light red");
    text_at(3, 2, 3, 0, "White");
    text_at(5, 2, 3, 2, "white on red");
    // Solid boxes, a copy of the text captured and drawn lower, shifted by a pixel.
    for (uint8_t colour = 1; colour < 4; ++colour) {
        const graphics::Picture p = graphics::new_picture(colour, 40, 30);
        // The boxes are 40 wide but only 36 apart, so neighbours share four columns and the order
        // of drawing shows in the picture.
        graphics::move_to(uint16_t(200 + 36 * (colour - 1)), uint16_t(120 + 10 * colour));
        graphics::draw_picture(p);
        runtime::release(p.addr);
    }
    graphics::move_to(16, 150);
    // The captured area runs from the current position to this opposite corner. y counts from the
    // bottom, so 150 to 191 is where text rows 1 to 5 stand.
    const graphics::Picture words = graphics::capture_picture(103, 191);
    // Four pixels share a byte in this mode: x 16 starts a byte and x 17 does not, so the copy
    // cannot be moved as whole bytes.
    graphics::move_to(17, 60);
    graphics::draw_picture_pixels(words);
    gs.xor_mode = 1;
    graphics::move_to(16, 10);
    graphics::draw_picture(words);
    // The mode lives in the shared state and lasts until changed, so it is cleared before the line
    // and text that follow.
    gs.xor_mode = 0;
    gs.draw_colour = 3;
    for (uint16_t i = 0; i < 100; ++i) graphics::plot(uint16_t(200 + i), uint16_t(20 + i / 2));
    text_at(24, 0, 1, 0, "palette 5 on blue");
    expect_golden(machine, 4);
}

TEST(Golden, TwoColourMode) {
    TestMachine machine;
    graphics::set_mode(5);
    graphics::clear_screen(0);
    text_at(1, 2, 1, 0, "Two colours, 640 x 200: light grey on black");
    text_at(3, 2, 0, 0, "and inverse text");
    const graphics::Picture p = graphics::new_picture(1, 160, 60);
    graphics::move_to(400, 40);
    graphics::draw_picture(p);
    gs.draw_colour = 0;
    // The line runs from (400, 40) to (518, 99), wholly inside the box just drawn, where colour 0
    // shows against its colour 1.
    for (uint16_t i = 0; i < 60; ++i) graphics::plot(uint16_t(400 + 2 * i), uint16_t(40 + i));
    gs.draw_colour = 1;
    // Eight pixels share a byte and 3 has no factor in common with 8, so the steps 0, 3, 6, 9 and
    // on reach every bit position.
    for (uint16_t x = 0; x < 640; x += 3) graphics::plot(x, 10);
    expect_golden(machine, 5);
}

TEST(Golden, SixteenColourMode) {
    TestMachine machine(pc::Kind::jr);
    graphics::set_mode(6);
    graphics::clear_screen(0);
    for (uint8_t colour = 0; colour < 16; ++colour) {
        const graphics::Picture p = graphics::new_picture(colour, 20, 80);
        // Sixteen pictures of 20 pixels fill the 320-pixel width exactly, the last one starting at
        // x 300.
        graphics::move_to(uint16_t(colour * 20), 20);
        graphics::draw_picture(p);
        runtime::release(p.addr);
    }
    // Starts at 1 because colour 0 on background 0 would not be seen. Each word sits one row down
    // and one column right of the last, from row 0, column 3 to row 14, column 17.
    for (uint8_t colour = 1; colour < 16; ++colour) {
        text_at(uint16_t(colour - 1), uint16_t(2 + colour), colour, 0, "sixteen");
    }
    text_at(22, 2, 14, 1, " gate array ");
    expect_golden(machine, 6);
}

}  // namespace
