// SPDX-License-Identifier: MIT
// Every subsystem's global records back to their start values, as loading
// the program gives them: the heap empty, no library open, the generator at
// its seed, the music silent, no files in the table.
#include "control/program_state.h"

#include "control/breaks.h"
#include "control/demo.h"
#include "graphics/modes.h"
#include "music/sequencer.h"
#include "piclib/piclib.h"
#include "runtime/runtime.h"
#include "scenes/scenes.h"

namespace control {

void reset_program_state() {
    runtime::reset_runtime_state();
    music_on = 0;
    store_lines = {};
    saved_break_vector = nullptr;
    graphics::gs = graphics::GraphicsState{};
    piclib::library = piclib::PicLibrary{};
    music::ms = music::MusicState{};
    music::play_default_song();
    scenes::reset_scenes_state();
}

}  // namespace control
