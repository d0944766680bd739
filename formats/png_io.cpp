// SPDX-License-Identifier: MIT
// PNG images in through libpng's reader, by their stored values; out through
// its row writer, which takes RGB, RGBA and indexed rows alike and adds no
// chunk of its own choosing.
#include "formats/png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "formats/libformat.h"

namespace formats {

namespace {

// Turns PNG bytes in memory into RGBA pixels, maps those to pixel values by colour, and turns
// pixels back into PNG bytes. Both directions hand libpng a small record, which its callbacks use
// to reach the bytes and to leave an error message. A libpng error fills that message and jumps
// back to a setjmp point, where the libpng structures are freed; the failure then leaves as a
// FormatError. Reading runs from decode_png to map_colours, and writing from encode_png through
// write_rows, which relies on the checks its caller has made.
struct Reader {
    std::span<const uint8_t> bytes;
    size_t at = 0;
    char message[160] = {};
};

// libpng asks for an exact count, so a short remainder is an error and not a partial read. The
// subtraction cannot wrap, because at never passes the end.
void read_bytes(png_structp png, png_bytep out, size_t count) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (count > reader->bytes.size() - reader->at) png_error(png, "the file ends inside the image");
    std::memcpy(out, reader->bytes.data() + reader->at, count);
    reader->at += count;
}

// Must not return: libpng cannot continue after an error. The message is copied first, cut to the
// buffer if long, because it has to outlive the jump.
[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* reader = static_cast<Reader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof reader->message, "%s", message);
    png_longjmp(png, 1);
}

// With a null handler libpng would print warnings to stderr; this one drops them and reading goes
// on.
void on_warning(png_structp, png_const_charp) {}

std::string count_text(uint64_t n) {
    std::string digits = std::to_string(n);
    // Works from the right so that earlier insertions don't shift later ones: 1234567 becomes
    // 1234,567 with at = 7, then 1,234,567 with at = 4, and stops at 1.
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string hex_colour(const uint8_t* p) {
    // Exactly "#", six digits and the closing zero.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", p[0], p[1], p[2]);
    return hex;
}

}  // namespace

bool fits_a_picture(uint64_t width, uint64_t height) {
    // Rows are rounded up to whole bytes, so 9 pixels take (9 + 7) / 8 = 2. The two side limits
    // come first and keep the product far from overflowing 64 bits.
    return width <= 0xFFFF && height <= 0xFFFF && (width + 7) / 8 * height + header_bytes <= 0xFFFF;
}

RgbaImage decode_png(std::span<const uint8_t> bytes, const std::string& label) {
    // The length test comes first because png_sig_cmp reads eight bytes.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        throw FormatError(label + ": not a PNG image");
    // Starts at 8, past the signature already compared; png_set_sig_bytes below tells libpng the
    // same, and the two must agree.
    Reader reader{bytes, 8, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Covers a failure of either allocation: info stays null when png is null, and the destroy
    // call accepts a null png.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw FormatError(label + ": out of memory");
    }
    // Declared before the jump point: libpng's errors come back here.
    RgbaImage out;
    // Holds all decoded rows, while rows points into it; raw must not be resized once those
    // pointers are taken.
    std::vector<uint8_t> raw;
    std::vector<png_bytep> rows;
    // Returns 0 when first called; a libpng error in any later call comes back here with 1, after
    // on_error has filled reader.message.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw FormatError(label + ": not a readable PNG (" + reader.message + ")");
    }
    png_set_read_fn(png, &reader, read_bytes);
    png_set_sig_bytes(png, 8);
    png_set_chunk_malloc_max(png, 1u << 20);  // text and colour-profile chunks
    // Reads up to the first image data, so the header, palette and transparency are known before
    // the transformations are chosen.
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
    // The size is checked before a single pixel is decoded.
    if (!fits_a_picture(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw FormatError(label + ": " + count_text(width) + " x " + count_text(height) +
                          " pixels are more than a picture holds (65,535 bytes, even at 1 bit "
                          "a pixel)");
    }
    // Pixels are read by their stored values: no gamma or colour-profile
    // conversion, 16-bit samples by their high byte.
    if (depth == 16) png_set_strip_16(png);
    const bool indexed = type == PNG_COLOR_TYPE_PALETTE;
    if (indexed) {
        png_set_packing(png);  // one index a byte; the palette is looked up below
    } else {
        // Scales as well as widens: a 2-bit grey of 2 becomes 170, on the 0 to 255 range.
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        // Turns the one colour marked transparent into alpha 0, and the others into 0xFF.
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
        // Adds an opaque fourth byte only where there is no alpha yet, so every non-indexed row
        // ends up with 4 bytes a pixel, as the copy loop below expects.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    // Lets png_read_image make every pass of an interlaced file over the same rows. It has to be
    // set before png_read_update_info.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Valid only after the update, which applies the transformations: one byte a pixel when
    // indexed, four otherwise.
    const size_t stride = png_get_rowbytes(png, info);
    raw.resize(stride * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = raw.data() + stride * y;
    png_read_image(png, rows.data());

    png_colorp palette = nullptr;
    int palette_size = 0;
    png_bytep alphas = nullptr;
    int alpha_count = 0;
    // Both pointers lead into memory that info owns, so the lookups must finish before the
    // structures are destroyed.
    if (indexed) {
        png_get_PLTE(png, info, &palette, &palette_size);
        png_get_tRNS(png, info, &alphas, &alpha_count, nullptr);
    }
    out.width = width;
    out.height = height;
    out.rgba.resize(size_t(width) * height * 4);
    // Bad indices are counted and not thrown at once: the message gives the total and the first
    // position, and the structures are freed before the throw.
    uint64_t past = 0;
    std::string first_past;
    for (png_uint_32 y = 0; y < height; ++y) {
        for (png_uint_32 x = 0; x < width; ++x) {
            uint8_t* p = &out.rgba[(size_t(y) * width + x) * 4];
            if (!indexed) {
                std::memcpy(p, rows[y] + size_t(x) * 4, 4);
                continue;
            }
            const int index = rows[y][x];
            if (index >= palette_size) {
                if (past++ == 0)
                    first_past = "(" + std::to_string(x) + ", " + std::to_string(y) +
                                 ") has index " + std::to_string(index);
                continue;
            }
            p[0] = palette[index].red;
            p[1] = palette[index].green;
            p[2] = palette[index].blue;
            // The transparency list may be shorter than the palette, and the rest is opaque: with
            // 4 colours and 1 alpha, indices 1 to 3 get 0xFF. Without a list alpha_count is 0.
            p[3] = index < alpha_count ? alphas[index] : 0xFF;
        }
    }
    // palette and alphas dangle from here on; palette_size is a copy and may still go into the
    // message.
    png_destroy_read_struct(&png, &info, nullptr);
    if (past != 0)
        throw FormatError(label + ": " + count_text(past) +
                          " pixels index colours past the PNG's palette of " +
                          std::to_string(palette_size) + "; pixel " + first_past);
    return out;
}

RgbaImage read_png(const std::string& path) {
    // The path doubles as the label that starts the error messages.
    return decode_png(read_file(path), path);
}

Image map_colours(const RgbaImage& image, const std::vector<Rgb>& colours, const std::string& label,
                  const std::string& what) {
    constexpr uint64_t listed = 5;
    // Filled with zeros, which is what gives skipped transparent pixels their value 0.
    Image out{image.width, image.height, std::vector<uint8_t>(size_t(image.width) * image.height)};
    uint64_t strangers = 0;
    std::string examples;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const size_t i = size_t(y) * image.width + x;
            const uint8_t* p = &image.rgba[4 * i];
            if (p[3] == 0) continue;  // transparent: pixel value 0
            // Alpha takes no further part: a half-transparent pixel is matched by its red, green
            // and blue alone. If a colour is listed twice, the lower value wins.
            const Rgb colour{p[0], p[1], p[2]};
            size_t value = 0;
            while (value < colours.size() && !(colours[value] == colour)) ++value;
            if (value == colours.size()) {
                // Counts every stranger but describes only the first five, so the message stays
                // short for a wholly foreign image.
                if (strangers++ < listed)
                    examples += (examples.empty() ? "" : ", ") + std::string("(") +
                                std::to_string(x) + ", " + std::to_string(y) + ") " + hex_colour(p);
                continue;
            }
            out.values[i] = static_cast<uint8_t>(value);
        }
    }
    // Thrown after the full pass, so that the count covers the whole image.
    if (strangers != 0) {
        std::string allowed;
        for (size_t v = 0; v < colours.size(); ++v) {
            const uint8_t rgb[3] = {colours[v].r, colours[v].g, colours[v].b};
            allowed += (v ? ", " : "") + hex_colour(rgb) + " (" + std::to_string(v) + ")";
        }
        throw FormatError(label + ": " + count_text(strangers) + " pixel" +
                          (strangers == 1 ? " has a colour" : "s have colours") +
                          " outside the picture's: " + examples +
                          (strangers > listed ? ", ..." : "") + "; the colours of " + what +
                          " are " + allowed);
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

// The message goes into the sink, which belongs to encode_png and so survives the jump out of
// libpng.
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

// Bytes a pixel in the caller's data; an index takes a whole byte here even if it is stored in
// fewer bits.
size_t channels(PngPixels pixels) {
    return pixels == PngPixels::rgb ? 3 : pixels == PngPixels::rgba ? 4 : 1;
}

// The fewest bits a pixel that index the palette.
int index_bits(size_t colours) {
    // PNG allows only 1, 2, 4 or 8 bits for an index, so 5 colours already need 4.
    return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

// Returns false with sink->message set on failure. The sizes, palette and indices must have been
// checked, since rows are read from image.data without a bounds test.
bool write_rows(const PngImage& image, const png_color* palette, PngSink* sink) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, on_png_error, on_png_warning);
    if (!png) {
        std::snprintf(sink->message, sizeof sink->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // One exit for a failed info allocation and for any later libpng error; the destroy call
    // accepts a null info.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, on_png_write, on_png_flush);
    const bool indexed = image.pixels == PngPixels::indexed;
    png_set_IHDR(png, info, image.width, image.height,
                 indexed ? index_bits(image.palette.size()) : 8, colour_type(image.pixels),
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette must be set before png_write_info, which writes it ahead of the image data.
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
    // write_rows steps through the data by width times channels, so a shorter span would be read
    // past its end.
    if (image.data.size() != size_t(image.width) * image.height * channels(image.pixels))
        throw FormatError("the image's pixels do not fill " + std::to_string(image.width) + " x " +
                          std::to_string(image.height));
    std::vector<png_color> palette;
    if (image.pixels == PngPixels::indexed) {
        if (image.palette.empty() || image.palette.size() > 256)
            throw FormatError("bad colour count for a PNG");
        // An index past the palette would make a file that decode_png itself refuses.
        for (const uint8_t value : image.data)
            if (value >= image.palette.size())
                throw FormatError("pixel value " + std::to_string(value) + " has no colour");
        for (const Rgb& c : image.palette) palette.push_back({c.r, c.g, c.b});
    }
    PngSink sink;
    if (!write_rows(image, palette.data(), &sink))
        throw FormatError(std::string("cannot encode PNG: ") + sink.message);
    // The move is spelled out because returning a member would otherwise copy it.
    return std::move(sink.bytes);
}

std::vector<uint8_t> encode_png(const Image& image, const std::vector<Rgb>& colours) {
    // The image and colours are only borrowed through spans for the length of this call.
    return encode_png({image.width, image.height, PngPixels::indexed, image.values, colours});
}

void write_png(const std::string& path, const Image& image, const std::vector<Rgb>& colours) {
    // Encoding finishes before write_file is called, so an image that cannot be encoded leaves the
    // path untouched.
    write_file(path, encode_png(image, colours));
}

}  // namespace formats
