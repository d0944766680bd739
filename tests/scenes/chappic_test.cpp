#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "graphics/modes.h"
#include "piclib/piclib.h"
#include "scene_fixture.h"
#include "scenes/scenes.h"

namespace {

using namespace scenes_test;

struct Place {
    uint16_t x, y;
};
constexpr std::array<Place, 7> chap_places{
    {{80, 32}, {80, 32}, {84, 0}, {88, 0}, {148, 0}, {212, 0}, {176, 0}}};
constexpr std::array<Place, 9> j_places{{{0, 44},
                                         {72, 29},
                                         {76, 29},
                                         {136, 86},
                                         {132, 49},
                                         {180, 49},
                                         {188, 49},
                                         {192, 47},
                                         {156, 35}}};

class ChappicTest : public SceneTest {
  protected:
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
    }
    Pic rib1 = patterned("rib1", 12, 4, 0x31);  // 3 byte columns
    Pic rib2 = patterned("rib2", 8, 3, 0x52);   // 2
    Pic rib3 = patterned("rib3", 24, 5, 0x63);  // 6
    Pic j1, j2;
};

TEST_P(ChappicTest, PlaysItsScript) {
    std::vector<std::string> want;
    const auto picture = [&](const std::string& name, Place at) {
        want.push_back("load " + name);
        want.push_back("show " + name + " " + std::to_string(at.x) + " " + std::to_string(at.y));
        want.push_back("release " + name);
        want.push_back(delay(20000, 8000));
    };
    for (int i = 1; i <= 7; ++i) picture("chap" + std::to_string(i), chap_places[i - 1]);
    for (const auto& [name, row] : {std::pair{"rib1", "44"}, {"rib2", "49"}, {"rib3", "49"}}) {
        want.push_back(std::string("load ") + name);
        want.push_back(std::string("scroll ") + name + " " + row);
        want.push_back(std::string("release ") + name);
    }
    for (int i = 0; i <= 8; ++i) picture("j" + std::to_string(i), j_places[i]);
    want.push_back("long_wait " + std::to_string(pick(7, 3)));
    want.push_back("dissolve 0 31 300x140 " + std::to_string(pick(15, 8)));

    const size_t mark = machine_.ports().size();
    scenes::scene_chappic();
    EXPECT_EQ(script_.texts(), want);
    EXPECT_EQ(retrace_waits(mark), 3 + 2 + 6) << "one a ribbon column";
    expect_delays_spent();
}

// Each ribbon pushes everything before it, the earlier ribbons included, left
// by its own width; the dissolve then leaves the bottom 31 lines, the top 29
// and the rightmost 20 pixel columns.
TEST_P(ChappicTest, RibbonsScrollInAndTheDissolveCoversTheMiddle) {
    bool first_ribbon_seen = false, all_ribbons_seen = false;
    script_.on_step = [&](const std::string& step) {
        if (step == "load rib1") {
            EXPECT_TRUE(picture_at(patterned("chap7", 8, 2, 7), 44, 0));
        } else if (step == "load rib2") {
            first_ribbon_seen = true;
            EXPECT_TRUE(picture_at(rib1, 77, 44));
        } else if (step == "load j0") {
            all_ribbons_seen = true;
            EXPECT_TRUE(picture_at(rib3, 74, 49));
            EXPECT_TRUE(picture_at(rib2, 72, 49));
            EXPECT_TRUE(picture_at(rib1, 69, 44));
        }
    };
    scenes::scene_chappic();
    EXPECT_TRUE(first_ribbon_seen && all_ribbons_seen);

    EXPECT_TRUE(filled(0, 74, 31, 170, 0x55));
    for (uint16_t r = 0; r < rib3.height; ++r) {
        for (uint16_t c = 1; c < 6; ++c)
            EXPECT_EQ(screen_byte(uint16_t(74 + c), uint16_t(49 + r)), rib3.data[r * 6 + c]);
    }
    EXPECT_TRUE(picture_at(j1, 18, 29)) << "below the dissolve";
    EXPECT_TRUE(picture_at(j2, 19, 29));
    EXPECT_EQ(graphics::gs.draw_colour, 1);
    EXPECT_TRUE(heap_empty());
    const graphics::Picture j0 = piclib::pload("j0");  // "jypic" is left open
    EXPECT_TRUE(j0);
}

INSTANTIATE_TEST_SUITE_P(Machines, ChappicTest, ::testing::Bool(), fast_name);

}  // namespace
