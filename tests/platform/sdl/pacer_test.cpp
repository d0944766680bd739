// SPDX-License-Identifier: MIT
#include "platform/sdl/pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr double frame_s = 1.0 / 59.92;

struct Step {
    double demo_s;
    double wall_s;
    double sleep_s;
};

void run(sdl::Pacer& pacer, const std::vector<Step>& steps) {
    for (const Step& step : steps)
        EXPECT_NEAR(pacer.ahead(step.demo_s, step.wall_s), step.sleep_s, 1e-9)
            << "demo " << step.demo_s << " wall " << step.wall_s;
}

TEST(Pacer, SleepsForWhatTheDemoIsAheadFromWhereBothClocksStarted) {
    sdl::Pacer pacer(1.0);
    run(pacer, {
                   {5.0, 100.0, 0.0},                          // the start: both clocks noted
                   {5.0 + frame_s, 100.001, frame_s - 0.001},  // a frame of work took 1 ms
                   {5.5, 100.5, 0.0},                          // on time
                   {5.6, 100.65, 0.0},   // a little behind: no sleep, no restart
                   {5.7, 100.68, 0.02},  // and caught up
               });
    EXPECT_EQ(pacer.restarts, 0u);
}

TEST(Pacer, RunsSpeedTimesFaster) {
    for (double speed : {2.0, 0.5, 10.0}) {
        sdl::Pacer pacer(speed);
        run(pacer, {{0.0, 0.0, 0.0}, {1.0, 0.0, 1.0 / speed}, {3.0, 1.0 / speed, 2.0 / speed}});
    }
}

TEST(Pacer, FallingFarBehindStartsAgainFromNowInsteadOfRacing) {
    sdl::Pacer pacer(1.0, 0.1);
    run(pacer, {
                   {0.0, 0.0, 0.0},
                   {1.0, 1.5, 0.0},  // half a second behind: a slow host
                   // From there on the demo is paced from (1.0, 1.5): no hurry to
                   // make up the half second.
                   {1.0 + frame_s, 1.5, frame_s},
                   {2.0, 2.4, 0.1},
               });
    EXPECT_EQ(pacer.restarts, 1u);
}

}  // namespace

namespace {

TEST(Pacer, HoldingBackDelaysEverythingAfterForGood) {
    sdl::Pacer pacer(1.0, 0.1);
    run(pacer, {{0.0, 0.0, 0.0}, {1.0, 1.0, 0.0}});
    pacer.hold(0.03);  // the audio device is 30 ms slow
    run(pacer, {{1.0 + frame_s, 1.0, frame_s + 0.03}, {2.0, 2.03, 0.0}, {3.0, 2.5, 0.53}});
    EXPECT_EQ(pacer.restarts, 0u);
    EXPECT_DOUBLE_EQ(pacer.held_s, 0.03);
}

}  // namespace
