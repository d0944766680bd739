// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "graphics/modes.h"
#include "piclib/piclib.h"
#include "scenes/random.h"
#include "scenes/scenes.h"
#include "tests/scenes/scene_fixture.h"

namespace {

using namespace scenes_test;

// Runs a scene that draws numbered frames along a path read from two data files while dots fall
// down the screen. The fixture writes the picture libraries and both path files, and script()
// works out the expected step texts from any set of positions, so the same expectation serves
// good, missing, short and wild files. Further tests check the dots by arithmetic on their start
// rows and floors, first after a whole scene and then one step at a time. The frame library has to
// be open before each run, since the scene ends with another one open.
std::string frame(int n) {
    std::string digits = std::to_string(n);
    return "skr" + std::string(3 - std::min<size_t>(3, digits.size()), '0') + digits;
}

// Each entry is two bytes, low byte first. The file is then brought to the wanted length, which
// may cut entries off as well as pad: 196 entries take 392 bytes, and a length of 100 keeps the
// first 50.
std::vector<uint8_t> path_file(const std::vector<uint16_t>& entries, size_t bytes) {
    std::vector<uint8_t> file;
    for (const uint16_t e : entries) {
        file.push_back(uint8_t(e));
        file.push_back(uint8_t(e >> 8));
    }
    file.resize(bytes, 0x77);  // the 393rd byte and anything after it are not entries
    return file;
}

class SkpicTest : public SceneTest {
  protected:
    SkpicTest() {
        std::vector<Pic> frames;
        // Both ends are included. Each frame is a single byte holding its own number, which fits
        // because the highest is 240.
        const auto add = [&](int first, int last) {
            for (int n = first; n <= last; ++n) frames.push_back(solid(frame(n), 4, 1, uint8_t(n)));
        };
        add(0, 195);
        add(200, 211);
        add(225, 240);
        write_library("skpic", frames);
        write_library("chappic", {chap0});
        for (uint16_t n = 0; n < 196; ++n) {
            // The positions stay on the screen and on whole bytes: x runs from 0 to 296 in fours
            // and y from 10 to 109. Entry 75, for example, is at x 0, y 85.
            xs.push_back(uint16_t(4 * (n % 75)));
            ys.push_back(uint16_t(10 + n % 100));
        }
        // The two files differ in length on purpose: one has a single byte after its 392 bytes of
        // entries, the other eight, and neither may change the path.
        write("xccc.dat", path_file(xs, 393));
        write("yccc.dat", path_file(ys, 400));
        piclib::plopen("skpic");  // as the third scene leaves it
    }
    // The script, with the path positions given.
    std::vector<std::string> script(const std::vector<uint16_t>& x,
                                    const std::vector<uint16_t>& y) const {
        std::vector<std::string> want;
        // A frame is released as soon as it is drawn, so no two frames are loaded at the same
        // time.
        const auto show = [&](int n, unsigned at_x, unsigned at_y) {
            want.insert(want.end(), {"load " + frame(n),
                                     "show " + frame(n) + " " + std::to_string(at_x) + " " +
                                         std::to_string(at_y),
                                     "release " + frame(n)});
        };
        for (int n = 200; n <= 211; ++n) {
            show(n, 0, 104);
            want.push_back(delay(8000, 1000));
        }
        for (int n = 0; n < 196; ++n) {
            show(n, x[n], y[n]);
            // Frames 75 to 113 and 171 to 195 go faster: the fast machine waits 4000 and the slow
            // one records no delay at all.
            const bool brisk = (n >= 75 && n <= 113) || n >= 171;
            if (!brisk) {
                want.push_back(delay(8000, 1000));
            } else if (fast()) {
                want.push_back("delay 4000");
            }
        }
        // Thirty delays with no picture between them; the dots still fall one line in each.
        for (int i = 0; i < 30; ++i) want.push_back(delay(16000, 2000));
        for (int k = 0; k < 16; ++k) {
            // The last frame, k = 15, is skr240 at x 256 + 60 = 316 and y 86 + 7 = 93.
            show(225 + k, 256 + 4 * k, 86 + k / 2);
            want.push_back(delay(8000, 1000));
        }
        want.push_back("dissolve 0 23 320x177 " + std::to_string(pick(8, 4)));
        want.insert(want.end(), {"load chap0", "scroll chap0 0", "release chap0"});
        return want;
    }
    // Three byte columns wide, which gives the three retrace waits and the end position at byte
    // column 80 - 3 = 77.
    Pic chap0 = patterned("chap0", 12, 2, 0x44);
    std::vector<uint16_t> xs, ys;
};

TEST_P(SkpicTest, PlaysItsScript) {
    const size_t mark = machine_.ports().size();
    scenes::scene_skpic();
    EXPECT_EQ(retrace_waits(mark), 3) << "one a column of chap0";
    const std::vector<std::string> steps = script_.texts();
    EXPECT_EQ(steps, script(xs, ys));
    // Written out as a literal, so that a slip in the arithmetic of script() can't hide in both
    // lists.
    EXPECT_NE(script_.find("show skr240 316 93"), -1);
    expect_delays_spent();
}

// The dots fall one line a frame and a pause step, 254 steps in all, each
// within its own cycle; the dissolve covers them and "chap0" comes in at the
// bottom right for the next pass.
TEST_P(SkpicTest, DotsFallAndChap0ScrollsInAtTheEnd) {
    // The rows are copied at the first load, when the dots are drawn but have not yet moved; the
    // end rows below are worked out from them.
    std::array<uint16_t, scenes::falling_dot_count> start{};
    script_.on_step = [&](const std::string& step) {
        if (step != "load skr200") return;
        start = scenes::dot_y;
        for (int i = 0; i < scenes::falling_dot_count; ++i) {
            EXPECT_EQ(pixel(scenes::dot_x[i], start[i]), 3) << "dot " << i;
            EXPECT_EQ(pixel(uint16_t(scenes::dot_x[i] + 1), start[i]), 3) << "dot " << i;
        }
    };
    scenes::scene_skpic();
    for (int i = 0; i < scenes::falling_dot_count; ++i) {
        const unsigned cycle = 200u - scenes::dot_floor[i];
        EXPECT_EQ(scenes::dot_y[i], 199 - (199 - start[i] + 254) % cycle) << "dot " << i;
    }
    // 0x55 is four pixels of colour 1, so any dot or frame still showing through would be found.
    EXPECT_TRUE(filled(0, 79, 23, 199, 0x55));
    EXPECT_TRUE(picture_at(chap0, 77, 0));
    EXPECT_EQ(scenes::frame_number, 241);
    EXPECT_EQ(scenes::path_x, 0);
    EXPECT_TRUE(heap_empty());
    EXPECT_TRUE(piclib::pload("chap0"));  // "chappic" is left open
}

INSTANTIATE_TEST_SUITE_P(Machines, SkpicTest, ::testing::Bool(), fast_name);

// Path files that are missing or short leave their entries 0; entries off
// the screen are drawn by the graphics package's rule, which keeps to the
// screen buffer.
class SkpicPathTest : public SkpicTest {};

TEST_P(SkpicPathTest, MissingShortAndWildPathFiles) {
    struct Case {
        std::string what;
        std::optional<std::vector<uint8_t>> x_file, y_file;  // none: no file
        std::vector<uint16_t> x, y;                          // the positions drawn at
    };
    std::vector<uint16_t> zeros(196, 0), short_y = ys, wild_x, wild_y;
    for (size_t n = 50; n < 196; ++n) short_y[n] = 0;
    for (uint16_t n = 0; n < 196; ++n) {
        // x runs from 300 to 690 and y from 190 to 385, so the path starts on the screen and
        // leaves it. The recorded steps must still carry the raw values.
        wild_x.push_back(uint16_t(300 + 2 * n));
        wild_y.push_back(uint16_t(190 + n));
    }
    // A single byte fills only the low half of the first entry; the high half stays 0, which gives
    // 0x0077, or 119.
    std::vector<uint16_t> one_byte_y = zeros;
    one_byte_y[0] = 0x77;
    const std::vector<Case> cases{
        {"no xccc.dat", std::nullopt, path_file(ys, 393), zeros, ys},
        {"neither file", std::nullopt, std::nullopt, zeros, zeros},
        {"yccc.dat of 100 bytes", path_file(xs, 393), path_file(ys, 100), xs, short_y},
        {"yccc.dat of one byte", path_file(xs, 393), path_file({}, 1), xs, one_byte_y},
        {"entries off the screen", path_file(wild_x, 393), path_file(wild_y, 393), wild_x, wild_y},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture has already written both files, and so has the case before, so they are
        // removed first: otherwise a case with no file would read the old one.
        for (const auto& [name, file] : {std::pair{"xccc.dat", c.x_file}, {"yccc.dat", c.y_file}}) {
            std::filesystem::remove(machine_.dir() / name);
            if (file) write_bytes(machine_.dir() / name, *file);
        }
        // The run before left "chappic" open, and the frames are not in it.
        piclib::plopen("skpic");
        // Steps pile up over runs on the same recorder, so each case starts with an empty list.
        script_.steps.clear();
        scenes::scene_skpic();
        EXPECT_EQ(script_.texts(), script(c.x, c.y));
        EXPECT_TRUE(heap_empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Slow, SkpicPathTest, ::testing::Values(false), fast_name);

// The dots on their own: where they start, their cycles, and the jump from
// the floor row to the top line.
class FallingDotsTest : public SceneTest {};

TEST_P(FallingDotsTest, StartWithinTheirRangeAndCycleFromTheTopToTheirFloor) {
    const uint16_t lo = scenes::rand_lo;
    scenes::start_falling_dots();
    EXPECT_NE(scenes::rand_lo, lo);
    for (int i = 0; i < scenes::falling_dot_count; ++i) {
        EXPECT_GE(scenes::dot_y[i], scenes::dot_floor[i]);
        EXPECT_LE(scenes::dot_y[i], 199);
        EXPECT_EQ(pixel(scenes::dot_x[i], scenes::dot_y[i]), 3);
    }
    struct Case {
        int dot;
        unsigned rows;  // lines of its cycle, from 199 down to its floor
    };
    // The floors follow from the line counts: 30 lines put dot 7's floor at 170, 5 put dot 0's at
    // 195 and 8 put dot 16's at 192.
    for (const Case c : {Case{7, 30}, Case{0, 5}, Case{16, 8}}) {
        scenes::dot_y[c.dot] = 199;
        std::set<uint16_t> rows{199};
        unsigned steps = 0;
        // Starting at 199, a cycle of 5 lines visits 198 to 195 and is back at 199 on the fifth
        // step, so steps and distinct rows must agree. The limit of 300 ends the loop if the dot
        // never returns.
        do {
            scenes::step_falling_dots();
            rows.insert(scenes::dot_y[c.dot]);
            ++steps;
        } while (scenes::dot_y[c.dot] != 199 && steps < 300);
        EXPECT_EQ(steps, c.rows) << "dot " << c.dot;
        EXPECT_EQ(rows.size(), c.rows);
        // The set is sorted, so its first element is the lowest row reached.
        EXPECT_EQ(*rows.begin(), scenes::dot_floor[c.dot]);
    }

    // From its floor row a dot goes to the top line; its old place turns colour 1.
    graphics::clear_screen(0);
    // Dot 3 has its floor at 185 and covers x 65 and 66; on the cleared screen both its old and
    // its new place can be read on their own.
    scenes::dot_y[3] = scenes::dot_floor[3];
    scenes::step_falling_dots();
    EXPECT_EQ(scenes::dot_y[3], 199);
    EXPECT_EQ(pixel(65, 185), 1);
    EXPECT_EQ(pixel(66, 185), 1);
    EXPECT_EQ(pixel(65, 199), 3);
    EXPECT_EQ(pixel(66, 199), 3);
    EXPECT_EQ(graphics::gs.draw_colour, 3);
}

INSTANTIATE_TEST_SUITE_P(Slow, FallingDotsTest, ::testing::Values(false), fast_name);

}  // namespace
