// The title screen and the four scenes of the cycle.
#pragma once

namespace scenes {

void title_screen();
void scene_chappic();
void scene_dollpic();
void scene_bpic();
void scene_skpic();

}  // namespace scenes
