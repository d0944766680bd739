// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/modes.h"
#include "piclib/piclib.h"
#include "scenes/scenes.h"
#include "scenes/transitions.h"
#include "tests/scenes/scene_fixture.h"

namespace {

using namespace scenes_test;

// Runs one whole scene against a small picture library that the fixture writes first. One test
// builds the full list of expected steps as text and compares it with the recorded one; the other
// hooks into the running scene and reads the screen at chosen steps. The pictures are a few bytes
// each, so that byte columns, retrace waits and end positions can be worked out by hand.
struct Place {
    uint16_t x, y;
};
constexpr std::array<Place, 6> sur_places{
    {{56, 8}, {64, 8}, {76, 0}, {84, 12}, {104, 11}, {116, 11}}};

// The buffer holds two digits and the terminator, so i has to stay below 100: snprintf would cut
// 100 down to "10".
std::string two_digits(int i) {
    char text[3];
    std::snprintf(text, sizeof text, "%02d", i);
    return text;
}

class DollpicTest : public SceneTest {
  protected:
    DollpicTest() {
        std::vector<Pic> pics{box, sur0a, sur0b};
        for (int i = 0; i < 4; ++i)
            pics.push_back(patterned("doll" + std::to_string(i), 4, 2, uint8_t(0x10 + 2 * i)));
        for (int i = 0; i <= 22; ++i)
            pics.push_back(patterned("bdoll" + two_digits(i), 4, 2, uint8_t(0x40 + 2 * i)));
        for (int j = 1; j <= 6; ++j) {
            sur.push_back(patterned("sur" + std::to_string(j), 4, 1, uint8_t(0xA0 + j)));
            pics.push_back(sur.back());
        }
        write_library("dollpic", pics);
        graphics::gs.draw_colour = 1;  // as the first scene leaves it
    }
    Pic box = patterned("box", 16, 8, 0x05);      // 32 bytes: revealed one a draw
    Pic sur0a = patterned("sur0a", 12, 2, 0x71);  // 3 byte columns
    Pic sur0b = patterned("sur0b", 8, 3, 0x91);   // 2
    std::vector<Pic> sur;
};

TEST_P(DollpicTest, PlaysItsScript) {
    const std::string step_delay = delay(15000, 5000);
    std::vector<std::string> want{"load box", "reveal box 0 0 32", "release box"};
    for (int i = 0; i < 4; ++i) want.push_back("load doll" + std::to_string(i));
    // The pictures go right by 4 pixels each, from x 40 to 40 + 4 * 22 = 128, and the doll goes on
    // from there at 132.
    for (int i = 0; i <= 22; ++i) {
        const std::string name = "bdoll" + two_digits(i);
        want.insert(want.end(),
                    {"load " + name, "show " + name + " " + std::to_string(40 + 4 * i) + " 20",
                     "release " + name, step_delay});
    }
    int step = 0;
    // The count runs on through all the loops below and is not reset, so the picture depends on
    // every step before it: after 2 + 33 steps the first doll at x 144 is doll3, as 35 % 4 is 3.
    const auto doll = [&](int x) {
        want.push_back("show doll" + std::to_string(step % 4) + " " + std::to_string(x) + " 20");
        ++step;
    };
    for (const int x : {132, 136}) {
        doll(x);
        want.push_back(step_delay);
    }
    for (int i = 0; i < 33; ++i) {  // the box slides away
        doll(140);
        want.push_back(step_delay);
    }
    for (int i = 0; i < 20; ++i) {
        doll(144);
        want.push_back(step_delay);
    }
    want.push_back("load sur0a");
    for (int c = 0; c < 3 + 22; ++c) {  // its three columns enter, then it moves on
        doll(144);
        want.push_back(step_delay);
    }
    want.push_back("load sur0b");
    // "sur0b" is two byte columns wide, hence two steps, with "sur0a" redrawn at x 152 and then
    // 148.
    for (int c = 0; c < 2; ++c) {
        want.push_back("show sur0a " + std::to_string(152 - 4 * c) + " 142");
        doll(144);
        want.push_back(step_delay);
    }
    want.insert(want.end(), {"release sur0b", "release sur0a", "release doll0", "release doll1",
                             "release doll2", "release doll3"});
    for (int j = 1; j <= 6; ++j) {
        const std::string name = "sur" + std::to_string(j);
        want.insert(want.end(), {"load " + name,
                                 "show " + name + " " + std::to_string(sur_places[j - 1].x) + " " +
                                     std::to_string(sur_places[j - 1].y),
                                 "release " + name, delay(30000, 10000)});
    }

    // Leaves out the port accesses made while the fixture set up the machine, so that only the
    // scene's own waits are counted.
    const size_t mark = machine_.ports().size();
    scenes::scene_dollpic();
    EXPECT_EQ(script_.texts(), want);
    EXPECT_EQ(retrace_waits(mark), 3 + 2) << "only the scroll-ins of sur0a and sur0b wait";
    EXPECT_EQ(scenes::doll_step, 2 + 33 + 20 + 3 + 22 + 2);
    expect_delays_spent();
}

TEST_P(DollpicTest, TheBoxSlidesAwayAndThePicturesGlideIn) {
    std::vector<uint8_t> column_33;  // x 132 ... 135 of the bottom 131 lines before the slide
    bool slid = false;
    script_.on_step = [&](const std::string& step) {
        if (step == "load doll0") {
            EXPECT_TRUE(picture_at(box, 0, 0)) << "the box emerged at the bottom left";
        } else if (step == "show doll1 136 20") {
            // The doll has just moved on to byte column 34, so column 33 holds what the step at x
            // 132 left there.
            for (uint16_t y = 0; y <= 130; ++y) column_33.push_back(screen_byte(33, y));
        } else if (step.starts_with("show doll") && step.ends_with(" 144 20") && !slid) {
            // The doll is shown at x 144 many times; only the first comes right after the slide,
            // so the flag keeps later ones from being checked.
            slid = true;
            ASSERT_EQ(column_33.size(), 131u);
            for (uint16_t y = 0; y <= 130; ++y) {
                for (uint16_t c = 0; c <= 33; ++c) {
                    // Each of the 33 steps moves the lines one byte column left while column 33
                    // stays as it was, so its bytes have reached column 0 by the end and fill
                    // everything between.
                    ASSERT_EQ(screen_byte(c, y), column_33[y])
                        << "byte column " << c << ", y " << y;
                }
            }
        } else if (step == "load sur0b") {
            EXPECT_TRUE(picture_at(sur0a, 55, 142)) << "entered at x 308, then 22 steps left";
        }
    };
    scenes::scene_dollpic();
    // Without this the test would pass unnoticed if the step that triggers the comparison never
    // came.
    EXPECT_TRUE(slid);
    EXPECT_NE(column_33[20], 0) << "the doll stood in the copied column";

    EXPECT_TRUE(picture_at(sur0a, 37, 142)) << "carried along to x 148";
    EXPECT_TRUE(picture_at(sur0b, 78, 14));
    for (int j = 0; j < 6; ++j)
        EXPECT_TRUE(picture_at(sur[j], uint16_t(sur_places[j].x / 4), sur_places[j].y));

    // The order is still a heap block here, so it must be released before the heap can count as
    // empty.
    EXPECT_NE(scenes::reveal_order, 0) << "the box's order is left for the next scene";
    scenes::reveal_release();
    EXPECT_TRUE(heap_empty()) << "something besides the reveal order stayed";
    EXPECT_TRUE(piclib::pload("sur1"));  // "dollpic" is left open
}

INSTANTIATE_TEST_SUITE_P(Machines, DollpicTest, ::testing::Bool(), fast_name);

}  // namespace
