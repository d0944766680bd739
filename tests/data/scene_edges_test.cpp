// SPDX-License-Identifier: MIT
// Where a scene keeps part of the screen the scene before left, the pictures
// of both must agree there: a strip that is not redrawn has the snow line and
// the colours of the new scene beside it, and a column a scroll-in pushes
// ahead of its picture is more of the background it moves over. The places
// kept come from the scripts; the colours they must have come from the
// pictures of the built-in libraries, on each machine the program runs on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenes/scenes.h"
#include "scenes/stage.h"
#include "scenes/storyboard.h"
#include "tests/data/scene_run.h"

namespace {

namespace sb = scenes::storyboard;

enum Screen { opening, after_tree, after_doll, before_closing };

// The kept pixels x0..x1, y0..y1 of a screen, and their colour line by line:
// that of a column of a built picture whose bottom row lies on line `bottom`,
// or one colour, or (plain) one colour each line, whichever it is.
struct Kept {
    const char* why;
    Screen screen;
    int x0, x1, y0, y1;
    const char* library = nullptr;
    const char* name = nullptr;
    int column = 0, bottom = 0;
    int colour = -1;  // -1: taken from the picture, or plain without one
};

// The screen at the last wait before the closing dissolve (steps are told
// once done): what the skater leaves.
std::vector<uint8_t> screen_before_closing;
bool closing_started = false;
void note_step(const scenes::StageStep& step) {
    if (step.kind == scenes::StageStep::Kind::dissolve && step.y == 23) closing_started = true;
    if (step.kind == scenes::StageStep::Kind::delay && !closing_started)
        screen_before_closing = scene_run::screen_copy();
}

// The kept places of a pass, from the scripts.
std::vector<Kept> kept_places() {
    const int walk_y = sb::doll_y, sleigh_y = sb::sleigh_scroll.place.y;
    const int under_board = sb::board.place.y - 1;  // lines below the board: the scroll keeps them
    return {
        // The ribbons scroll in with the rest of the screen moving left; on
        // the lines outside them the right edge stays and is repeated.
        {"the right edge of the opening picture, repeated by the ribbons", opening, 316, 319, 0,
         199, "chappic", "chap0", 316, 0},
        // The tree scene's dissolve covers x 0..299, y 31..170. The doll
        // scene draws its pictures left of x 172; x 136..319 stay until the
        // two scroll-ins at the top and then the toy shop push them along.
        {"the ground beside the box", after_tree, 136, 319, 0, 30, "dollpic", "box", 132,
         sb::box.place.y},
        {"the strip the dissolve leaves, beside the box", after_tree, 300, 319, 0, 91, "dollpic",
         "box", 132, sb::box.place.y},
        {"the strip the dissolve leaves, beside the walking doll", after_tree, 300, 319, walk_y,
         141, "dollpic", "doll0", 0, walk_y},
        {"the strip the dissolve leaves, where the sleigh flies", after_tree, 300, 319, sleigh_y,
         170, "dollpic", "sur0a", 72, sleigh_y},
        // The board scrolls in with the whole screen: x 312..319 of the
        // lines below it end at x 0..7, x 316..319 fill the rest, and the
        // scene's edge strip paints x 316..319 in colour 1.
        {"the lines below the board, beside the edge strip", after_doll, 312, 319, 0, under_board,
         nullptr, nullptr, 0, 0, 1},
        // The closing dissolve covers y 23..199: the bottom 23 lines move
        // off to the left while the opening picture scrolls in.
        {"the bottom lines at the closing, under the edge strip", before_closing, 0, 319, 0,
         under_board, nullptr, nullptr, 0, 0, 1},
        {"the bottom lines at the closing, beside the opening picture's first column",
         before_closing, 0, 319, 0, under_board, "chappic", "chap0", 0, 0},
        {"the near bank at the closing, under the trampoline and the bench", before_closing, 0, 115,
         under_board + 1, 19},
        {"the near bank at the closing, under the bench and the lamp", before_closing, 48, 115, 20,
         22},
    };
}

// The first few kept pixels that disagree, as text.
std::string disagreements(const Kept& k, const std::vector<uint8_t>& screen) {
    formats::PictureData ref;
    if (k.library) ref = scene_run::built_picture(k.library, k.name);
    if (k.library && ref.height == 0) return std::string("no picture ") + k.name;
    std::string out;
    int count = 0;
    for (int y = k.y0; y <= k.y1; ++y) {
        int want = k.colour;
        if (k.library) want = scene_run::picture_pixel(ref, k.column, y - k.bottom);
        if (want < 0) want = scene_run::pixel_of(screen, k.x0, y);  // plain: its first pixel's
        for (int x = k.x0; x <= k.x1; ++x) {
            const int have = scene_run::pixel_of(screen, x, y);
            if (have != want && count++ < 4)
                out += "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       std::to_string(have) + ", not " + std::to_string(want) + "\n";
        }
    }
    if (count > 4) out += std::to_string(count) + " pixels disagree\n";
    return out;
}

class SceneEdges : public testing::TestWithParam<pc::Kind> {};

TEST_P(SceneEdges, WhatTheNextSceneKeepsAgreesWithItsPictures) {
    scene_run::Machine machine(GetParam());
    std::vector<std::vector<uint8_t>> screens{scene_run::screen_copy()};
    control::begin_pass(true);
    scenes::scene_chappic();
    screens.push_back(scene_run::screen_copy());
    scenes::scene_dollpic();
    screens.push_back(scene_run::screen_copy());
    scenes::scene_bpic();
    closing_started = false;
    scenes::stage_listener = note_step;
    scenes::scene_skpic();
    scenes::stage_listener = nullptr;
    ASSERT_TRUE(closing_started);
    screens.push_back(screen_before_closing);
    for (const Kept& k : kept_places()) EXPECT_EQ(disagreements(k, screens[k.screen]), "") << k.why;
}

std::string kind_name(const testing::TestParamInfo<pc::Kind>& info) {
    return info.param == pc::Kind::pc ? "pc" : info.param == pc::Kind::jr ? "jr" : "at";
}
INSTANTIATE_TEST_SUITE_P(EachMachine, SceneEdges,
                         testing::Values(pc::Kind::pc, pc::Kind::jr, pc::Kind::at), kind_name);

}  // namespace
