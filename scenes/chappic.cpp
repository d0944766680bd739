// The picture and ribbon scene: seven pictures, three ribbons, nine more
// pictures, then most of the screen dissolves to colour 1.
#include <array>

#include "graphics/modes.h"
#include "piclib/piclib.h"
#include "scenes/scenes.h"
#include "scenes/stage.h"
#include "scenes/transitions.h"

namespace scenes {

namespace {

struct Place {
    uint16_t x, y;
};

constexpr std::array<Place, 7> chap_places{
    {{80, 32}, {80, 32}, {84, 0}, {88, 0}, {148, 0}, {212, 0}, {176, 0}}};  // "chap1" ... "chap7"
constexpr std::array<Place, 9> j_places{{{0, 44},
                                         {72, 29},
                                         {76, 29},
                                         {136, 86},
                                         {132, 49},
                                         {180, 49},
                                         {188, 49},
                                         {192, 47},
                                         {156, 35}}};  // "j0" ... "j8"

struct Ribbon {
    std::string_view name;
    uint16_t row;
};
constexpr std::array<Ribbon, 3> ribbons{{{"rib1", 44}, {"rib2", 49}, {"rib3", 49}}};

}  // namespace

void scene_chappic() {
    piclib::plopen("chappic");
    for (uint16_t i = 1; i <= 7; ++i) {
        show_once(picture_name("chap#", i).view(), chap_places[i - 1].x, chap_places[i - 1].y);
        wait(20000, 8000);
    }
    for (const Ribbon& ribbon : ribbons) {
        const graphics::Picture picture = load(ribbon.name);
        scroll(picture, ribbon.row);
        release(picture);
    }
    piclib::plopen("jypic");
    for (uint16_t i = 0; i <= 8; ++i) {
        show_once(picture_name("j#", i).view(), j_places[i].x, j_places[i].y);
        wait(20000, 8000);
    }
    pause(7, 3);
    graphics::gs.draw_colour = 1;
    dissolve_at(0, 31, 300, 140, 15, 8);
}

}  // namespace scenes
