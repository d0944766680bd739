// SPDX-License-Identifier: MIT
// make_icon: writes Tinsel's icon as an RGBA PNG of the given size.
//   make_icon SIZE FILE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/libformat.h"
#include "formats/png_io.h"
#include "platform/sdl/icon.h"

// Checks the two arguments, draws the icon at the asked size and writes it as a PNG, giving status
// 64 for bad arguments and 1 for a FormatError on the way.
int main(int argc, char** argv) {
    namespace fmt = formats;
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon SIZE FILE\n");
        return 64;
    }
    const int size = std::atoi(argv[1]);
    // atoi gives 0 for text that is no number, so this range test turns that away too.
    if (size < 8 || size > 1024) {
        std::fprintf(stderr, "make_icon: size %s out of 8..1024\n", argv[1]);
        return 64;
    }
    const sdl::IconImage icon = sdl::draw_icon(size);
    try {
        fmt::write_file(
            argv[2],
            fmt::encode_png({uint32_t(size), uint32_t(size), fmt::PngPixels::rgba, icon.rgba, {}}));
    } catch (const fmt::FormatError& failure) {
        std::fprintf(stderr, "make_icon: %s\n", failure.what());
        return 1;
    }
    return 0;
}
