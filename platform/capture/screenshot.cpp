// SPDX-License-Identifier: MIT
#include "platform/capture/screenshot.h"

#include "formats/png_io.h"
#include "platform/capture/output_file.h"

namespace capture {

// Checks the image, encodes it as PNG wholly in memory and only then opens the file, so an image
// that is refused or fails to encode leaves a file already there untouched.
bool write_screenshot(const std::filesystem::path& path, const pc::Image& image,
                      std::string& error) {
    namespace fmt = formats;
    // RGB takes three bytes a pixel: 320 by 200 needs exactly 192000.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != size_t(image.width) * size_t(image.height) * 3) {
        error = path.string() + ": not a complete image";
        return false;
    }
    std::vector<uint8_t> png;
    try {
        png = fmt::encode_png(
            {uint32_t(image.width), uint32_t(image.height), fmt::PngPixels::rgb, image.rgb, {}});
    } catch (const fmt::FormatError& failure) {
        error = path.string() + ": " + failure.what();
        return false;
    }
    return write_whole_file(path, png, error);
}

}  // namespace capture
