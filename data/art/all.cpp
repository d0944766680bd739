// SPDX-License-Identifier: MIT
// The whole cycle in order: each scene starts from the screen the one before left.
#include "data/art/art.h"

namespace art {

Output draw_all() {
    Output out;
    Screen screen;
    title_pictures(out);
    opening_picture(out, screen);
    tree_scene(out, screen);
    doll_scene(out, screen);
    board_scene(out, screen);
    skate_scene(out, screen);
    return out;
}

const Canvas& story(const Output& out, const std::string& moment) {
    for (const auto& [name, screen] : out.story)
        if (name == moment) return screen;
    throw std::runtime_error("no moment " + moment);
}

}  // namespace art
