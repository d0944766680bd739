// SPDX-License-Identifier: MIT
// Fuzz target: any bytes read as a PNG image by the picture tools' reader.
// Each read either throws FormatError or gives an image that fits a picture
// with one RGBA pixel for each of its width x height; mapping it to the
// RGBI colours and making a 4-bit picture of it then works or throws
// FormatError, and the picture's rows give the same values back.
#include <cstdint>
#include <string>

#include "formats/libformat.h"
#include "formats/png_io.h"
#include "tests/fuzz/fuzz_support.h"

namespace fmt = formats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fmt::RgbaImage image;
    try {
        image = fmt::decode_png({data, size}, "fuzz");
    } catch (const fmt::FormatError&) {
        return 0;
    }
    if (!fmt::fits_a_picture(image.width, image.height))
        fuzz_support::finding("png_fuzz", "an image too big for a picture was decoded");
    if (image.rgba.size() != size_t(image.width) * image.height * 4)
        fuzz_support::finding("png_fuzz", "the pixels do not match the width and height");
    const std::array<fmt::Rgb, 16> rgbi = fmt::rgbi_colours();
    try {
        const fmt::Image values =
            fmt::map_colours(image, {rgbi.begin(), rgbi.end()}, "fuzz", "4-bit pictures");
        const fmt::PictureData picture = fmt::picture_from_image(values, 4);
        if (fmt::image_from_picture(picture).values != values.values)
            fuzz_support::finding("png_fuzz", "the picture's rows give other values back");
    } catch (const fmt::FormatError&) {
    }
    return 0;
}
