// SPDX-License-Identifier: MIT
// The program's screens, scene by scene, against the screens the art was
// composed on: the art generator follows every draw, scroll and shift of the
// scenes, and each frame is cut out where the scene draws it, so after every
// scene the program's screen and the art's must be the same, pixel for pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/demo.h"
#include "data/art/art.h"
#include "scenes/scenes.h"
#include "scenes/stage.h"
#include "tests/data/scene_run.h"

namespace {

using scene_run::pixel_of;
using scene_run::screen_pixel;

// The first differing pixels, as text, for lines y from `lowest` to `highest`.
std::string differences(const artgen::Canvas& want, int lowest = 0, int highest = 199) {
    std::string out;
    int count = 0;
    for (int y = lowest; y <= highest; ++y)
        for (int x = 0; x < 320; ++x)
            if (screen_pixel(x, y) != want.at(x, y) && count++ < 8)
                out += "(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                       std::to_string(screen_pixel(x, y)) + ", the art has " +
                       std::to_string(want.at(x, y)) + "\n";
    if (count > 8) out += std::to_string(count) + " pixels differ\n";
    return out;
}

std::vector<uint8_t> screen_before_closing;
bool closing_seen = false;
// Steps are told once done: the screen at the last wait before the fourth
// scene's closing dissolve (over y 23..199) is the one the skater left.
void note_step(const scenes::StageStep& step) {
    if (step.kind == scenes::StageStep::Kind::dissolve && step.y == 23) closing_seen = true;
    if (step.kind == scenes::StageStep::Kind::delay && !closing_seen) {
        auto mem = graphics::screen_buffer();
        screen_before_closing.assign(mem.begin(), mem.end());
    }
}

TEST(ArtModel, EachSceneEndsOnTheScreenTheArtWasDrawnFor) {
    const art::Output art = art::draw_all();
    scene_run::Machine machine;  // the opening picture on the screen
    EXPECT_EQ(differences(art::story(art, "opening")), "");

    control::begin_pass(true);
    scenes::scene_chappic();
    EXPECT_EQ(differences(art::story(art, "tree-end")), "") << "after the tree scene";
    scenes::scene_dollpic();
    EXPECT_EQ(differences(art::story(art, "doll-end")), "") << "after the doll scene";
    scenes::scene_bpic();
    EXPECT_EQ(differences(art::story(art, "pond")), "") << "after the board scene";
    scenes::stage_listener = note_step;
    scenes::scene_skpic();
    scenes::stage_listener = nullptr;
    // The snow dots fall above y 169; everything below is the art's.
    ASSERT_TRUE(closing_seen);
    int diffs = 0;
    for (int y = 0; y < 170; ++y)
        for (int x = 0; x < 320; ++x)
            diffs += pixel_of(screen_before_closing, x, y) != art::story(art, "skate-end").at(x, y);
    EXPECT_EQ(diffs, 0) << "pixels differ when the skater has gone";
    EXPECT_EQ(differences(art::story(art, "closing")), "") << "after the skating scene";
}

}  // namespace
