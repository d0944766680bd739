// SPDX-License-Identifier: MIT
// The scenes' state at program start.
#include "scenes/scenes.h"

#include "scenes/random.h"
#include "scenes/transitions.h"

namespace scenes {

void reset_scenes_state() {
    reset_random();
    reveal_order = 0;
    doll_frames = {};
    doll_step = 0;
    frame_number = 0;
    path_x = 0;
    path_y = 0;
    dot_y = {};
}

}  // namespace scenes
