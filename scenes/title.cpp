// SPDX-License-Identifier: MIT
// The title screen: the logo, the notice and the music credit, held a while.
#include "scenes/title.h"
#include "graphics/modes.h"
#include "graphics/text.h"
#include "scenes/scenes.h"
#include "scenes/stage.h"
#include "scenes/storyboard.h"

namespace scenes {

void title_screen() {
    graphics::set_mode(4);
    graphics::select_palette(5);
    graphics::set_background(1);
    show_once(storyboard::logo.pattern, storyboard::logo.place.x, storyboard::logo.place.y);
    graphics::gs.text_foreground = 3;
    for (const TitleLine& line : title_lines) graphics::print_centred(line.row, line.text);
    pause(7, 3);
}

}  // namespace scenes
