// SPDX-License-Identifier: MIT
// PNG images in and out, through libpng: any PNG read as RGBA by its stored
// values and mapped to pixel values by colour; the tree's one PNG writer
// (RGB, RGBA or indexed), which the screenshots, the icon, the art generator
// and the picture tools share; pictures written as indexed PNGs with the
// colours of their values.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/libformat.h"

namespace formats {

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // 4 bytes a pixel, top row first
};

// Whether an image of that size can become a picture at all: 16-bit width
// and height, and 65,535 bytes at the least bits per pixel (1).
bool fits_a_picture(uint64_t width, uint64_t height);

// Indexed, grey, RGB or RGBA, any bit depth, interlaced or not, each sample
// by its stored value (no gamma: 16-bit samples by their high byte). The size
// is checked with fits_a_picture before any pixel is decoded; a palette index
// past the palette is refused. Throws FormatError starting with label.
RgbaImage decode_png(std::span<const uint8_t> bytes, const std::string& label);
RgbaImage read_png(const std::string& path);

// Each pixel's value is the first of colours that it shows; a fully
// transparent pixel is value 0. Colours that are not among them throw
// FormatError naming the file (label), how many pixels, the first few with
// their colour, and the allowed colours with what makes them (what, e.g.
// "2-bit pictures with palette 5 on background 0").
Image map_colours(const RgbaImage& image, const std::vector<Rgb>& colours, const std::string& label,
                  const std::string& what = "the picture");

// Pixels to write, 8 bits a channel (an index a pixel for indexed), top row
// first, rows packed without padding.
enum class PngPixels : uint8_t { rgb, rgba, indexed };
struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    PngPixels pixels = PngPixels::rgb;
    std::span<const uint8_t> data;
    std::span<const Rgb> palette;  // indexed: up to 256 colours; stored in 1-8 bits a pixel
};
// The PNG file's bytes. Reproducible: no time, text or colour-space chunks,
// libpng's default filters and compression. Throws FormatError.
std::vector<uint8_t> encode_png(const PngImage& image);

// An indexed PNG: values index colours.
void write_png(const std::string& path, const Image& image, const std::vector<Rgb>& colours);
std::vector<uint8_t> encode_png(const Image& image, const std::vector<Rgb>& colours);

}  // namespace formats
