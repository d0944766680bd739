// PNG images in and out for the picture tools, through libpng: any PNG read
// as RGBA and mapped to pixel values by colour; pictures written as indexed
// PNGs with the colours of their pixel values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/libformat.h"

namespace formats {

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // 4 bytes a pixel, top row first
};

// Indexed, grey, RGB or RGBA, any bit depth. Throws FormatError.
RgbaImage read_png(const std::string& path);

// Each pixel's value is the first of colours that it shows; a fully
// transparent pixel is value 0. A colour that is not among them throws
// FormatError naming the file (label) and the pixel.
Image map_colours(const RgbaImage& image, const std::vector<Rgb>& colours,
                  const std::string& label);

// An indexed PNG: values index colours. Reproducible: no time or text chunks.
void write_png(const std::string& path, const Image& image, const std::vector<Rgb>& colours);
std::vector<uint8_t> encode_png(const Image& image, const std::vector<Rgb>& colours);

}  // namespace formats
