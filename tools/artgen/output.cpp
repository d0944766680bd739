// PNG and file writers. Nothing here depends on time or the file system's
// order, so a clean build writes the same bytes.
#include "tools/artgen/output.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace artgen {

void write_png(const std::filesystem::path& file, const Canvas& pic, int scale) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + file.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        throw std::runtime_error("PNG error writing " + file.string());
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, pic.w * scale, pic.h * scale, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(pic.w) * scale * 3);
    for (int y = pic.h * scale - 1; y >= 0; --y) {  // PNG rows run top down
        for (int x = 0; x < pic.w * scale; ++x) {
            uint32_t rgb = palette_rgb[pic.at(x / scale, y / scale) & 3];
            row[x * 3] = uint8_t(rgb >> 16), row[x * 3 + 1] = uint8_t(rgb >> 8),
                    row[x * 3 + 2] = uint8_t(rgb);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

void write_file(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace artgen
