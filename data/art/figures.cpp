// SPDX-License-Identifier: MIT
// Figures more than one scene uses.
#include "data/art/art.h"

namespace art {

// Draws from the bottom left corner (x, y) with y counting upwards, so the bow sits on top at y +
// h. Later steps cover earlier ones: the frame blackens the ribbon ends, and the knot hides the
// corner where the two loops meet. With x = 88 and w = 32, rx is 102 and the upright ribbon fills
// columns 102 to 105.
void present(Canvas& c, int x, int y, int w, int h, uint8_t box, uint8_t ribbon, bool bow) {
    fill_rect(c, x, y, w, h, box);
    int rx = x + w / 2 - 2;
    fill_rect(c, rx, y, 4, h, ribbon);
    fill_rect(c, x, y + h / 2 - 2, w, 4, ribbon);
    frame_rect(c, x, y, w, h, black);
    fill_rect(c, x + 1, y + h - 2, w - 2, 1, box == white ? cyan : white);  // the lid's edge
    if (bow) {
        int by = y + h;
        fill_polygon(c, {{rx + 2.0, by + 0.0}, {rx - 7.0, by + 6.0}, {rx - 6.0, by - 1.0}}, ribbon);
        fill_polygon(c, {{rx + 2.0, by + 0.0}, {rx + 11.0, by + 6.0}, {rx + 10.0, by - 1.0}},
                     ribbon);
        outline_polygon(c, {{rx + 2.0, by + 0.0}, {rx - 7.0, by + 6.0}, {rx - 6.0, by - 1.0}},
                        black);
        outline_polygon(c, {{rx + 2.0, by + 0.0}, {rx + 11.0, by + 6.0}, {rx + 10.0, by - 1.0}},
                        black);
        fill_rect(c, rx, by - 1, 4, 3, ribbon);
    }
}

void fir_tree(Canvas& c, int cx, int base_y, int height, int width, bool snowy) {
    const int tiers = 4;
    // Each tier starts 0.8 of a tier above the last, so it covers the tip below it. For height 110
    // a tier is 34.4 rows.
    double tier_h = height / (tiers - 0.8);
    for (int t = 0; t < tiers; ++t) {
        double bottom = base_y + t * tier_h * 0.8;
        double top = bottom + tier_h;
        double half = width / 2.0 * (1.0 - t * 0.22);
        std::vector<Pt> tri = {{cx - half, bottom}, {cx + half, bottom}, {cx + 0.0, top}};
        fill_polygon(c, tri, cyan);
        outline_polygon(c, tri, black);
        if (snowy) {  // snow lying along the lower edge of each tier
            for (int i = int(-half) + 2; i < int(half) - 1; ++i) {
                // Each seventh column gets a second row of snow, shifted by 3 columns per tier so
                // that the bumps don't line up.
                int lift = ((i + t * 3) % 7 == 0) ? 2 : 1;
                for (int k = 0; k < lift; ++k) c.set(cx + i, int(bottom) + 1 + k, white);
            }
        }
    }
}

}  // namespace art
