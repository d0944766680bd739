// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graphics/modes.h"
#include "piclib/piclib.h"
#include "scenes/scenes.h"
#include "tests/scenes/scene_fixture.h"

namespace {

using namespace scenes_test;

// Whether every pixel of pic stands on the screen with its bottom-left pixel at (x, y).
::testing::AssertionResult shown_at(const Pic& pic, uint16_t x, uint16_t y) {
    // Compares single pixels, not bytes, so x need not be a multiple of 4. Pixel 5 of a row is in
    // byte 1, shifted down by 4. Bits that pad a row beyond the width are not looked at, and the
    // first wrong pixel ends the check.
    const uint16_t stride = stride_of(pic.width);
    for (uint16_t r = 0; r < pic.height; ++r) {
        for (uint16_t c = 0; c < pic.width; ++c) {
            const uint8_t byte = pic.data[size_t(r) * stride + c / 4];
            const uint8_t want = uint8_t(byte >> (6 - 2 * (c % 4)) & 3);
            const uint8_t got = pixel(uint16_t(x + c), uint16_t(y + r));
            if (got != want)
                return ::testing::AssertionFailure()
                       << pic.name << " pixel " << c << " of row " << r << " is " << int(got)
                       << ", wants " << int(want);
        }
    }
    return ::testing::AssertionSuccess();
}

class ChappicTest : public SceneTest {
  protected:
    // Writes both libraries before the scene can open them. Each picture gets a different last
    // argument to patterned, and by_name keeps a copy of each so that a show step can be checked
    // from its name alone.
    ChappicTest() {
        std::vector<Pic> chappic;
        for (int i = 1; i <= 7; ++i)
            chappic.push_back(patterned("chap" + std::to_string(i), 8, 2, uint8_t(i)));
        chappic.push_back(rib1);
        chappic.push_back(rib2);
        chappic.push_back(rib3);
        write_library("chappic", chappic);
        std::vector<Pic> jypic;
        for (int i = 0; i <= 8; ++i)
            jypic.push_back(patterned("j" + std::to_string(i), 4, 2, uint8_t(0x80 + i)));
        write_library("jypic", jypic);
        j1 = jypic[1];
        j2 = jypic[2];
        for (const auto& pics : {chappic, jypic})
            for (const Pic& pic : pics) by_name[pic.name] = pic;
    }
    std::map<std::string, Pic> by_name;
    Pic rib1 = patterned("rib1", 12, 4, 0x31);  // 3 byte columns
    Pic rib2 = patterned("rib2", 8, 3, 0x52);   // 2
    Pic rib3 = patterned("rib3", 24, 5, 0x63);  // 6
    Pic j1, j2;
};

// The order of the script; where each picture goes is checked on the screen
// as it is shown: every pixel of it at the place the step names, inside the
// screen.
TEST_P(ChappicTest, PlaysItsScript) {
    std::vector<std::string> want;
    // One picture's whole turn: it is released before the delay, so its pixels must stay on the
    // screen without it. The ribbons below follow another pattern, with a scroll and no delay.
    const auto picture = [&](const std::string& name) {
        want.push_back("load " + name);
        want.push_back("show " + name);
        want.push_back("release " + name);
        want.push_back(delay(20000, 8000));
    };
    for (int i = 1; i <= 7; ++i) picture("chap" + std::to_string(i));
    for (const std::string name : {"rib1", "rib2", "rib3"}) {
        want.push_back("load " + name);
        want.push_back("scroll " + name);
        want.push_back("release " + name);
    }
    for (int i = 0; i <= 8; ++i) picture("j" + std::to_string(i));
    want.push_back("long_wait " + std::to_string(pick(7, 3)));
    want.push_back("dissolve 0 31 300x140 " + std::to_string(pick(15, 8)));

    script_.on_step = [&](const std::string& text) {
        // The step being reported is already the last one in the list, which gives its kind and
        // place as numbers without parsing the text.
        const scenes::StageStep& step = script_.steps.back().step;
        if (step.kind != scenes::StageStep::Kind::show) return;
        // In "show chap1 80 32" the blank after the name is at 10, so 5 characters from position 5
        // give "chap1". An unknown name makes at() throw, which fails the test.
        const Pic& pic = by_name.at(text.substr(5, text.find(' ', 5) - 5));  // "show NAME x y"
        EXPECT_LE(step.x + pic.width, 320) << pic.name;
        EXPECT_LE(step.y + pic.height, 200) << pic.name;
        EXPECT_TRUE(shown_at(pic, step.x, step.y));
    };
    const size_t mark = machine_.ports().size();
    scenes::scene_chappic();
    std::vector<std::string> seen;
    for (const std::string& text : script_.texts()) {
        // "show chap1 80 32" and "scroll rib1 44" without their places
        const bool placed = text.starts_with("show ") || text.starts_with("scroll ");
        // The inner find gives the first blank and the outer one the second: in "scroll rib1 44"
        // they are at 6 and 11, and the first 11 characters remain.
        seen.push_back(placed ? text.substr(0, text.find(' ', text.find(' ') + 1)) : text);
    }
    EXPECT_EQ(seen, want);
    // At 4 pixels a byte column the widths 12, 8 and 24 make 3, 2 and 6 columns, 11 waits in all.
    EXPECT_EQ(retrace_waits(mark), 3 + 2 + 6) << "one a ribbon column";
    expect_delays_spent();
}

// Each ribbon pushes everything before it, the earlier ribbons included, left
// by its own width; the dissolve then leaves the bottom 31 lines, the top 29
// and the rightmost 20 pixel columns.
TEST_P(ChappicTest, RibbonsScrollInAndTheDissolveCoversTheMiddle) {
    bool first_ribbon_seen = false, all_ribbons_seen = false;
    script_.on_step = [&](const std::string& step) {
        // Each load step serves as a checkpoint for what the steps before it left on the screen,
        // ahead of the next ribbon moving it.
        if (step == "load rib1") {
            EXPECT_TRUE(picture_at(patterned("chap7", 8, 2, 7), 44, 0));
        } else if (step == "load rib2") {
            first_ribbon_seen = true;
            EXPECT_TRUE(picture_at(rib1, 77, 44));
        } else if (step == "load j0") {
            all_ribbons_seen = true;
            // The 6 columns of rib3 end at the right edge, so it starts at 80 - 6 = 74; rib2 lies
            // 2 columns further left at 72, and rib1 another 3 at 69.
            EXPECT_TRUE(picture_at(rib3, 74, 49));
            EXPECT_TRUE(picture_at(rib2, 72, 49));
            EXPECT_TRUE(picture_at(rib1, 69, 44));
        }
    };
    scenes::scene_chappic();
    // If a load step never came, its checks would be skipped silently; the flags turn that into a
    // failure.
    EXPECT_TRUE(first_ribbon_seen && all_ribbons_seen);

    // 300 pixels are byte columns 0 ... 74 and 140 rows from 31 end at y 170; 0x55 is four pixels
    // of colour 1.
    EXPECT_TRUE(filled(0, 74, 31, 170, 0x55));
    for (uint16_t r = 0; r < rib3.height; ++r) {
        // Starts at 1 because the first column of rib3, at 74, lies under the dissolve; the other
        // five are to the right of it and must be intact.
        for (uint16_t c = 1; c < 6; ++c)
            EXPECT_EQ(screen_byte(uint16_t(74 + c), uint16_t(49 + r)), rib3.data[r * 6 + c]);
    }
    // j1 is 2 rows high and fills y 29 and 30, just under the dissolve's first row at 31. It is
    // one byte column wide, so j2 in the next column does not overwrite it.
    EXPECT_TRUE(picture_at(j1, 18, 29)) << "below the dissolve";
    EXPECT_TRUE(picture_at(j2, 19, 29));
    EXPECT_EQ(graphics::gs.draw_colour, 1);
    EXPECT_TRUE(heap_empty());
    const graphics::Picture j0 = piclib::pload("j0");  // "jypic" is left open
    EXPECT_TRUE(j0);
}

// Runs both tests twice, once for each value of the machine setting.
INSTANTIATE_TEST_SUITE_P(Machines, ChappicTest, ::testing::Bool(), fast_name);

}  // namespace
