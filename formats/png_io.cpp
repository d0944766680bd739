// PNG images in through libpng's simplified interface; out through its row
// writer, which takes RGB, RGBA and indexed rows alike and adds no chunk of
// its own choosing.
#include "formats/png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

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

namespace {

// What the writer's callbacks reach: the bytes so far and libpng's message.
// Only plain values live in write_rows' frame, so that libpng's error jump
// leaves no destructor unrun.
struct PngSink {
    std::vector<uint8_t> bytes;
    char message[200] = "";
};

void on_png_error(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void on_png_write(png_structp png, png_bytep data, size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    try {
        sink->bytes.insert(sink->bytes.end(), data, data + size);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void on_png_flush(png_structp) {}

int colour_type(PngPixels pixels) {
    switch (pixels) {
        case PngPixels::rgb:
            return PNG_COLOR_TYPE_RGB;
        case PngPixels::rgba:
            return PNG_COLOR_TYPE_RGB_ALPHA;
        case PngPixels::indexed:
            break;
    }
    return PNG_COLOR_TYPE_PALETTE;
}

size_t channels(PngPixels pixels) {
    return pixels == PngPixels::rgb ? 3 : pixels == PngPixels::rgba ? 4 : 1;
}

// The fewest bits a pixel that index the palette.
int index_bits(size_t colours) {
    return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

bool write_rows(const PngImage& image, const png_color* palette, PngSink* sink) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, on_png_error, on_png_warning);
    if (!png) {
        std::snprintf(sink->message, sizeof sink->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, on_png_write, on_png_flush);
    const bool indexed = image.pixels == PngPixels::indexed;
    png_set_IHDR(png, info, image.width, image.height,
                 indexed ? index_bits(image.palette.size()) : 8, colour_type(image.pixels),
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) png_set_PLTE(png, info, palette, int(image.palette.size()));
    png_write_info(png, info);
    if (indexed) png_set_packing(png);  // one byte a pixel in, packed to the bit depth
    const size_t stride = size_t(image.width) * channels(image.pixels);
    for (uint32_t y = 0; y < image.height; ++y)
        png_write_row(png, image.data.data() + size_t(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<uint8_t> encode_png(const PngImage& image) {
    if (image.width == 0 || image.height == 0)
        throw FormatError("a PNG needs at least one pixel; the image is " +
                          std::to_string(image.width) + " x " + std::to_string(image.height));
    if (image.data.size() != size_t(image.width) * image.height * channels(image.pixels))
        throw FormatError("the image's pixels do not fill " + std::to_string(image.width) + " x " +
                          std::to_string(image.height));
    std::vector<png_color> palette;
    if (image.pixels == PngPixels::indexed) {
        if (image.palette.empty() || image.palette.size() > 256)
            throw FormatError("bad colour count for a PNG");
        for (const uint8_t value : image.data)
            if (value >= image.palette.size())
                throw FormatError("pixel value " + std::to_string(value) + " has no colour");
        for (const Rgb& c : image.palette) palette.push_back({c.r, c.g, c.b});
    }
    PngSink sink;
    if (!write_rows(image, palette.data(), &sink))
        throw FormatError(std::string("cannot encode PNG: ") + sink.message);
    return std::move(sink.bytes);
}

std::vector<uint8_t> encode_png(const Image& image, const std::vector<Rgb>& colours) {
    return encode_png({image.width, image.height, PngPixels::indexed, image.values, colours});
}

void write_png(const std::string& path, const Image& image, const std::vector<Rgb>& colours) {
    write_file(path, encode_png(image, colours));
}

}  // namespace formats
