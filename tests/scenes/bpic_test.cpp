// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graphics/modes.h"
#include "piclib/piclib.h"
#include "scenes/bpic.h"
#include "scenes/scenes.h"
#include "scenes/transitions.h"
#include "tests/scenes/scene_fixture.h"

namespace {

using namespace scenes_test;

// "dealer.pic" as the setup saves it: 144 x 84 at 2 bits, 3,035 bytes.
Pic store_name() {
    // At 4 pixels a byte a row takes 36 bytes, so 84 rows take 3,024; the 11-byte header makes it
    // 3,035.
    return patterned("dealer", 144, 84, 0x03);
}

class BpicTest : public SceneTest {
  protected:
    // The pictures declared at the end of the class are already built when this body runs, because
    // member initializers come first. The files must be in place before a test calls the scene.
    BpicTest() {
        std::vector<Pic> pics{board, midgit};
        for (int i = 0; i < 5; ++i)
            pics.push_back(patterned("tramp" + std::to_string(i), 4, 2, uint8_t(0x20 + 2 * i)));
        for (int i = 0; i < 3; ++i)
            pics.push_back(patterned("move" + std::to_string(i), 4, 1, uint8_t(0x30 + i)));
        write_library("bpic", pics);
        write_library("skpic", {solid("skr000", 4, 1, 0), snow});
        write("dealer.pic", stored_record(store_name()));
    }
    // The store name's rectangle, x 140 ... 283 and y 80 ... 163, holds these
    // bytes; or, for a record of another shape, its rows of row_bytes from
    // y = 80 up, as far as the screen reaches.
    static ::testing::AssertionResult name_shows(const std::vector<uint8_t>& data,
                                                 uint16_t row_bytes = 36, uint16_t rows = 84) {
        for (uint16_t r = 0; r < rows; ++r) {
            // Byte column 35 is x 140. With rows of 84 bytes only c = 0 ... 44 fits on the
            // 80-column screen, yet data is still indexed by the full row length, so the unseen
            // tail of each row is skipped.
            for (uint16_t c = 0; c < row_bytes && 35 + c < 80; ++c) {
                if (screen_byte(uint16_t(35 + c), uint16_t(80 + r)) != data[r * row_bytes + c]) {
                    return ::testing::AssertionFailure() << "name byte " << c << " of row " << r;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
    Pic board = patterned("board", 12, 2, 0x51);  // 3 byte columns
    Pic midgit = patterned("midgit", 6, 3, 0x1B);
    Pic snow = patterned("snow", 32, 4, 0x61);  // 32 bytes: one a draw
};

TEST_P(BpicTest, PlaysItsScript) {
    const std::string step_delay = delay(15000, 5000);
    // A "-" stands where a step's picture has none of the library names, as with the store name in
    // the reveal below.
    std::vector<std::string> want{"load board", "scroll board 16", "release board",
                                  step_delay,   step_delay,        "release -"};
    for (int i = 0; i < 5; ++i) want.push_back("load tramp" + std::to_string(i));
    want.push_back("load midgit");
    // The figure moves left one pixel at a time, 25 positions from x 24 to 0, each followed by a
    // delay.
    for (int x = 24; x >= 0; --x)
        want.insert(want.end(), {"pixels midgit " + std::to_string(x) + " 25", step_delay});
    want.insert(want.end(), {"release midgit", "pixels - 0 25", "release -",
                             "long_wait " + std::to_string(pick(7, 4))});
    for (int i = 1; i <= 4; ++i)
        want.insert(want.end(), {"show tramp" + std::to_string(i) + " 0 20", step_delay});
    want.push_back("dissolve 140 59 112x76 " + std::to_string(pick(15, 8)));
    want.insert(want.end(), {"reveal - 140 80 202", "release -"});
    // The way back starts at tramp3, since tramp4 is the last picture shown before the panel.
    // "show tramp3 0 20" therefore occurs twice in the script, and the screen checks in the other
    // tests have to tell the two apart.
    for (int i = 3; i >= 0; --i)
        want.insert(want.end(), {"show tramp" + std::to_string(i) + " 0 20", step_delay});
    for (int i = 0; i < 5; ++i) want.push_back("release tramp" + std::to_string(i));
    for (int i = 0; i < 3; ++i) want.push_back("load move" + std::to_string(i));
    // The last round shows and releases an unnamed picture in the place of the three moves.
    for (const std::string name : {"move0", "move1", "move2", "-"}) {
        want.insert(want.end(), {"show " + name + " 0 20", "release " + name, delay(20000, 15000)});
    }
    want.push_back("long_wait " + std::to_string(pick(2, 1)));
    want.push_back("dissolve 116 16 196x160 " + std::to_string(pick(15, 8)));
    want.insert(want.end(), {"load snow", "reveal snow 0 137 32", "release snow"});

    // Taken just before the scene, so that only port accesses made by the scene are counted.
    const size_t mark = machine_.ports().size();
    scenes::scene_bpic();
    EXPECT_EQ(script_.texts(), want);
    EXPECT_EQ(retrace_waits(mark), 3 + 2) << "the board's columns and the two edge steps";
    expect_delays_spent();
}

TEST_P(BpicTest, TheFigureIsPlottedAndTheNameEmergesOnThePanel) {
    // Counts the checkpoints reached and also keeps them in order: the later branches ask for an
    // exact value, so a missed or repeated one leaves the total different from 4.
    int seen = 0;
    bool panel_done = false;
    script_.on_step = [&](const std::string& step) {
        if (step == "pixels midgit 24 25") {
            ++seen;
            // The 3-column board ends its scroll in byte columns 77 ... 79; two more steps to the
            // left put it at 75 and leave 78 and 79 for the edge.
            EXPECT_TRUE(picture_at(board, 75, 16)) << "scrolled in, then two steps on";
            EXPECT_TRUE(filled(78, 79, 16, 199, 0x55))
                << "the right edge above the bottom 16 lines";
            EXPECT_TRUE(filled(79, 79, 0, 15, 0x55)) << "the edge strip's foot";
        } else if (step == "pixels midgit 23 25") {
            ++seen;  // at an x that is not a multiple of 4
            for (uint16_t r = 0; r < 3; ++r) {
                for (uint16_t i = 0; i < 6; ++i) {
                    // The leftmost pixel sits in the top two bits. A 6-pixel row takes 2 bytes, so
                    // pixel 5 is in the second byte, shifted down by 4.
                    const uint8_t want = midgit.data[r * 2u + i / 4] >> (6 - 2 * (i % 4)) & 3;
                    EXPECT_EQ(pixel(uint16_t(23 + i), uint16_t(25 + r)), want) << i << "," << r;
                }
            }
        } else if (step.starts_with("long_wait") && seen == 2) {
            // The script has two long waits; seen == 2 picks the first, right after the figure is
            // covered.
            ++seen;
            // Byte columns 0 and 1 hold x 0 ... 7, which covers the 6-pixel figure at its last
            // position; 0x55 is four pixels of colour 1.
            EXPECT_TRUE(filled(0, 1, 25, 34, 0x55)) << "the figure blotted out";
        } else if (step.starts_with("dissolve 140 59")) {
            panel_done = true;
        } else if (step == "show tramp3 0 20" && panel_done && seen == 3) {
            // panel_done rules out the tramp3 shown on the way up, before the panel exists. This
            // one is the first step after the name's reveal and its release.
            ++seen;
            EXPECT_TRUE(name_shows(store_name().data));
            EXPECT_TRUE(filled(35, 62, 59, 79, 0xFF)) << "the panel below the name";
        }
    };
    scenes::scene_bpic();
    EXPECT_EQ(seen, 4);

    // The last dissolve starts at x 116, so it leaves this block alone; the snow stands directly
    // on top of it, from y 137.
    EXPECT_TRUE(filled(0, 9, 20, 136, 0x55)) << "the blanking block";
    EXPECT_TRUE(picture_at(snow, 0, 137));
    EXPECT_EQ(scenes::reveal_order, 0);
    EXPECT_EQ(graphics::gs.draw_colour, 1);
    EXPECT_TRUE(heap_empty());
    EXPECT_TRUE(piclib::pload("snow"));  // "skpic" is left open
}

// The order the box scene left behind is given back by the name's reveal.
TEST_P(BpicTest, ReplacesTheOrderTheBoxSceneLeft) {
    // The test gives the box picture back itself, before the scene starts. What is left for the
    // scene to free is the reveal order, and heap_empty at the end fails if it is not freed.
    const graphics::Picture box = heap_picture(patterned("box", 16, 8, 1));
    scenes::reveal_prepare(box);
    runtime::release(box.addr);
    scenes::scene_bpic();
    EXPECT_EQ(scenes::reveal_order, 0);
    EXPECT_TRUE(heap_empty());
}

INSTANTIATE_TEST_SUITE_P(Machines, BpicTest, ::testing::Bool(), fast_name);

// What becomes of "dealer.pic" files that are not the record the setup
// saves: a record of 3,035 bytes whose pixels lie inside it is revealed
// whatever its shape; a short one with its header whole keeps its missing
// bytes 0; nothing past 3,035 bytes is read.
class BpicStoreNameTest : public BpicTest {};

TEST_P(BpicStoreNameTest, ARecordOf3035BytesWhosePixelsFitIsRevealed) {
    const std::vector<uint8_t> good = stored_record(store_name());
    // Words are stored low byte first. The cases use offset 0 for the size field, 2 for the width
    // and 4 for the height; the bits a pixel are the byte at 10, and the pixels start at 11.
    const auto with_word = [&](size_t offset, uint16_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[offset] = uint8_t(value);
        bytes[offset + 1] = uint8_t(value >> 8);
        return bytes;
    };
    const auto first = [&](size_t n) {
        return std::vector<uint8_t>(good.begin(), good.begin() + long(n));
    };
    std::vector<uint8_t> longer = good;
    longer.resize(4000, 0xFF);
    const auto with_bits = [&](uint8_t bits) {
        std::vector<uint8_t> bytes = good;
        bytes[10] = bits;
        return bytes;
    };
    // The shapes passed here keep the pixel total at 3,024 bytes, 42 x 72 and 84 x 36, so only the
    // row length changes and the same data can be expected.
    const auto shaped = [&](uint16_t width, uint16_t height) {
        std::vector<uint8_t> bytes = with_word(2, width);
        bytes[4] = uint8_t(height);
        bytes[5] = uint8_t(height >> 8);
        return bytes;
    };
    const std::vector<uint8_t> cut = first(1000);
    // The first 1,000 bytes hold 989 bytes of pixels: 27 whole rows and 17 bytes of the next. The
    // resize adds the 2,035 zeros expected for the rest.
    std::vector<uint8_t> short_data(cut.begin() + 11, cut.end());
    short_data.resize(3024, 0);
    // Binding a reference to a member of the temporary keeps the whole temporary alive to the end
    // of the test.
    const std::vector<uint8_t>& data = store_name().data;

    struct Case {
        std::string what;
        // An empty vector is a different case from none: it writes a file of 0 bytes.
        std::optional<std::vector<uint8_t>> file;  // none: no file
        bool shown;
        std::vector<uint8_t> data = {};  // what the rectangle shows when shown
        uint16_t row_bytes = 36, rows = 84;
    };
    const std::vector<Case> cases{
        {"the saved record", good, true, data},
        {"longer, the rest unread", longer, true, data},
        {"cut short after its header", first(1000), true, short_data},
        {"143 pixels wide: the same 36 bytes a row", with_word(2, 143), true, data},
        {"168 x 72: 42 bytes a row", shaped(168, 72), true, data, 42, 72},
        {"336 x 36: cut at the screen's right edge", shaped(336, 36), true, data, 84, 36},
        {"1 bit a pixel: drawn as the mode's 36 bytes a row", with_bits(1), true, data},
        {"missing", std::nullopt, false},
        {"empty", std::vector<uint8_t>{}, false},
        {"only part of a header: no bits a pixel", first(10), false},
        {"0 bits a pixel", with_bits(0), false},
        {"85 rows high: 3,060 pixel bytes", with_word(4, 85), false},
        {"4 bits a pixel: 6,048 pixel bytes", with_bits(4), false},
        {"a size field of 4,000", with_word(0, 4000), false},
        {"a size field of 3,034", with_word(0, 3034), false},
    };
    const auto path = machine_.dir() / "dealer.pic";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's constructor and the previous case both leave a file here, so it must go
        // even when the case writes none.
        std::filesystem::remove(path);
        if (c.file) write_bytes(path, *c.file);
        // Without the clearing, a name drawn by an earlier case could pass for this one's; the
        // steps are emptied so that the search for the reveal sees this run alone.
        graphics::clear_screen(0);
        script_.steps.clear();
        bool checked = false, panel_done = false;
        // The callback refers to flags that live for one turn of the loop, so it has to be set
        // again in every turn.
        script_.on_step = [&](const std::string& step) {
            if (step.starts_with("dissolve 140 59")) panel_done = true;
            if (step != "show tramp3 0 20" || !panel_done || checked) return;
            checked = true;
            if (c.shown) {
                EXPECT_TRUE(name_shows(c.data, c.row_bytes, c.rows));
            } else {
                // The dissolve of 112 x 76 at (140, 59) covers byte columns 35 ... 62 and y 59 ...
                // 134. With no name drawn over it, all of that stays 0xFF, four pixels of colour
                // 3.
                EXPECT_TRUE(filled(35, 62, 59, 134, 0xFF)) << "the panel, whole";
            }
        };
        scenes::scene_bpic();
        // Guards against a script that never reaches the step, where the screen checks would be
        // skipped without a failure.
        EXPECT_TRUE(checked);
        EXPECT_EQ(script_.find("reveal - 140 80 202") >= 0, c.shown);
        EXPECT_TRUE(heap_empty());
    }
}

// Runs for the false setting alone; the test plays the whole scene once for each of its 15 cases.
// The tests of BpicTest are not repeated for this derived fixture.
INSTANTIATE_TEST_SUITE_P(Slow, BpicStoreNameTest, ::testing::Values(false), fast_name);

}  // namespace
