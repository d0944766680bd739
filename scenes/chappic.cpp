// SPDX-License-Identifier: MIT
// The picture and ribbon scene: seven pictures, three ribbons, nine more
// pictures, then most of the screen dissolves to colour 1.
#include <array>

#include "graphics/modes.h"
#include "piclib/piclib.h"
#include "scenes/scenes.h"
#include "scenes/stage.h"
#include "scenes/storyboard.h"
#include "scenes/transitions.h"

namespace scenes {

namespace sb = storyboard;

void scene_chappic() {
    piclib::plopen("chappic");
    for (uint16_t i = 1; i <= sb::chap_places.size(); ++i) {
        show_once(picture_name("chap#", i).view(), sb::chap_places[i - 1].x,
                  sb::chap_places[i - 1].y);
        wait(20000, 8000);
    }
    for (const sb::Ribbon& ribbon : sb::ribbons) {
        const graphics::Picture picture = load(ribbon.name);
        scroll(picture, ribbon.row);
        release(picture);
    }
    piclib::plopen("jypic");
    for (uint16_t i = 0; i < sb::j_places.size(); ++i) {
        show_once(picture_name("j#", i).view(), sb::j_places[i].x, sb::j_places[i].y);
        wait(20000, 8000);
    }
    pause(7, 3);
    graphics::gs.draw_colour = 1;
    dissolve_at(0, 31, 300, 140, 15, 8);
}

}  // namespace scenes
