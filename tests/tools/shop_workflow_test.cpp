// SPDX-License-Identifier: MIT
// The shop's workflow from the README, end to end: take a library apart,
// edit a picture, pack it into the demo directory, check it, play it; the
// demonstration shows the edited picture.
#include "tests/tools/pltool_fixture.h"

namespace {

using namespace pltool_test;

// The rectangle the shop paints white in the night sky of "chap0", where
// nothing is drawn over it in the first seconds of a pass.
constexpr uint32_t left = 8, top = 10, width = 32, height = 20;

bool rectangle_is_white(const fmt::RgbaImage& screen) {
    for (uint32_t y = top; y < top + height; ++y)
        for (uint32_t x = left; x < left + width; ++x)
            for (int c = 0; c < 3; ++c)
                if (screen.rgba[(size_t(y) * screen.width + x) * 4 + c] != 0xFF) return false;
    return true;
}

TEST_F(Pltool, TheShopsWorkflowShowsItsOwnPicture) {
    const auto colours = fmt::picture_colours(2, {});
    fs::create_directories(path("demo"));
    fs::copy_file(fs::path(TINSEL_SOURCE_DIR) /
                      "tests/golden/scenario/first_run_default_name/demo/dealer.pic",
                  path("demo/dealer.pic"));
    const std::string play =
        "\"$TINSEL\" --headless --dir demo --keys n --break-after 12 --screenshot 4=";

    // As shipped: the built-in library, no white rectangle.
    Result r = shell(play + "before.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(rectangle_is_white(fmt::read_png(path("before.png").string())));

    r = run("extract '" + (default_data() / "chappic.pl").string() + "' --all pics");
    ASSERT_EQ(r.status, 0) << r.err;
    fmt::Image chap0 =
        fmt::map_colours(fmt::read_png(path("pics/chap0.png").string()), colours, "chap0.png");
    for (uint32_t y = top; y < top + height; ++y)
        for (uint32_t x = left; x < left + width; ++x) chap0.values[y * chap0.width + x] = 3;
    fmt::write_png(path("pics/chap0.png").string(), chap0, colours);

    r = run("pack demo/chappic.pl @pics/chappic.manifest");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "no warning for a picture of the same size";
    r = run("check demo/chappic.pl");
    ASSERT_EQ(r.status, 0) << r.out;

    r = shell(play + "after.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Can't PLOAD"), std::string::npos) << r.out;
    EXPECT_TRUE(rectangle_is_white(fmt::read_png(path("after.png").string())));
}

}  // namespace
