// make_icon: writes Tinsel's icon as an RGBA PNG of the given size.
//   make_icon SIZE FILE
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sdl/icon.h"

namespace {

bool write_rgba_png(FILE* file, const sdl::IconImage& icon) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(icon.size), png_uint_32(icon.size), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < icon.size; ++y)
        png_write_row(png, icon.rgba.data() + size_t(y) * size_t(icon.size) * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon SIZE FILE\n");
        return 64;
    }
    const int size = std::atoi(argv[1]);
    if (size < 8 || size > 1024) {
        std::fprintf(stderr, "make_icon: size %s out of 8..1024\n", argv[1]);
        return 64;
    }
    FILE* file = std::fopen(argv[2], "wb");
    if (!file) {
        std::perror(argv[2]);
        return 1;
    }
    const bool written = write_rgba_png(file, sdl::draw_icon(size));
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "make_icon: could not write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
