// PNG images in and out through libpng's simplified interface.
#include "formats/png_io.h"

#include <png.h>

#include <cstring>

#include "formats/libformat.h"

namespace formats {

RgbaImage read_png(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw FormatError(path + ": not a readable PNG (" + image.message + ")");
    image.format = PNG_FORMAT_RGBA;
    RgbaImage out{image.width, image.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        throw FormatError(path + ": " + message);
    }
    return out;
}

Image map_colours(const RgbaImage& image, const std::vector<Rgb>& colours,
                  const std::string& label) {
    Image out{image.width, image.height, std::vector<uint8_t>(size_t(image.width) * image.height)};
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const size_t i = size_t(y) * image.width + x;
            const uint8_t* p = &image.rgba[4 * i];
            if (p[3] == 0) continue;  // transparent: pixel value 0
            const Rgb colour{p[0], p[1], p[2]};
            size_t value = 0;
            while (value < colours.size() && !(colours[value] == colour)) ++value;
            if (value == colours.size()) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%02X%02X%02X", p[0], p[1], p[2]);
                throw FormatError(label + ": pixel (" + std::to_string(x) + ", " +
                                  std::to_string(y) + ") has colour #" + hex +
                                  ", which is not in the picture's palette");
            }
            out.values[i] = static_cast<uint8_t>(value);
        }
    }
    return out;
}

std::vector<uint8_t> encode_png(const Image& image, const std::vector<Rgb>& colours) {
    if (colours.empty() || colours.size() > 256) throw FormatError("bad colour count for a PNG");
    if (image.width == 0 || image.height == 0)
        throw FormatError("a PNG needs at least one pixel; the picture is " +
                          std::to_string(image.width) + " x " + std::to_string(image.height));
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGB_COLORMAP;
    png.colormap_entries = static_cast<png_uint_32>(colours.size());
    std::vector<uint8_t> colormap;
    for (const Rgb& c : colours) colormap.insert(colormap.end(), {c.r, c.g, c.b});
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.values.data(), 0,
                                   colormap.data()))
        throw FormatError(std::string("cannot encode PNG: ") + png.message);
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.values.data(), 0,
                                   colormap.data()))
        throw FormatError(std::string("cannot encode PNG: ") + png.message);
    out.resize(size);
    return out;
}

void write_png(const std::string& path, const Image& image, const std::vector<Rgb>& colours) {
    write_file(path, encode_png(image, colours));
}

}  // namespace formats
