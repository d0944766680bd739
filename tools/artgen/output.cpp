// SPDX-License-Identifier: MIT
// PNG and file writers. Nothing here depends on time or the file system's
// order, so a clean build writes the same bytes.
#include "tools/artgen/output.h"

#include <fstream>
#include <stdexcept>

#include "formats/libformat.h"
#include "formats/png_io.h"
#include "platform/pc/colours.h"

namespace artgen {

void write_png(const std::filesystem::path& file, const Canvas& pic, int scale) {
    namespace fmt = formats;
    const int width = pic.w * scale, height = pic.h * scale;
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(width) * size_t(height) * 3);
    for (int y = height - 1; y >= 0; --y) {  // PNG rows run top down
        for (int x = 0; x < width; ++x) {
            const uint32_t colour = pc::scene_colours[pic.at(x / scale, y / scale) & 3];
            rgb.insert(rgb.end(), {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
        }
    }
    try {
        fmt::write_file(
            file.string(),
            fmt::encode_png({uint32_t(width), uint32_t(height), fmt::PngPixels::rgb, rgb, {}}));
    } catch (const fmt::FormatError& failure) {
        throw std::runtime_error(failure.what());
    }
}

void write_file(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace artgen
