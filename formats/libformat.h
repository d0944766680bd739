// SPDX-License-Identifier: MIT
// Picture libraries and picture files as bytes on the host: pictures from
// images and back, the run-length packer, library and picture-file writers
// and readers. Pure host code over std::vector, used by pltool and by tests
// that need a small library; the program's own loader is piclib/piclib.h.
//
// The byte layouts are those of piclib/piclib.h (library file, records, stream)
// and graphics/picture.h (the Picture record).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace formats {

// Every failure of the writers and readers: a message for the user.
struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An image as pixel values (0 to 15), top row first, row by row.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> values;
    uint8_t at(uint32_t x, uint32_t y) const { return values[size_t(y) * width + x]; }
};

// A picture as the program holds it: the header fields and the pixel rows,
// bottom row first, packed from the most significant bits.
struct PictureData {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t x_offset = 0;
    uint16_t y_offset = 0;
    uint8_t bits_per_pixel = 2;
    std::vector<uint8_t> data;
    bool operator==(const PictureData&) const = default;
};

constexpr size_t header_bytes = 11;         // of a Picture and of a stored record
constexpr size_t packed_header_bytes = 12;  // of a packed record
constexpr size_t entry_bytes = 16;          // a directory entry
constexpr size_t name_field_bytes = 12;     // its name field, NUL included
constexpr size_t max_name_chars = 11;
constexpr size_t directory_area_bytes = 4098;  // what the program keeps of a directory
constexpr size_t max_entries = 255;            // so that the terminating entry fits too

// Bytes per row and pixel data bytes, without the program's 16-bit wrap.
uint32_t row_bytes(uint32_t width, uint32_t bits_per_pixel);
uint32_t data_bytes(uint32_t width, uint32_t height, uint32_t bits_per_pixel);

// Image <-> picture rows. Values must fit the bits per pixel (1, 2 or 4).
PictureData picture_from_image(const Image& image, uint8_t bits_per_pixel, uint16_t x_offset = 0,
                               uint16_t y_offset = 0);
Image image_from_picture(const PictureData& picture);

// ---- The run-length stream: escape byte first, then tokens. ----
std::vector<uint8_t> pack_stream(std::span<const uint8_t> data, uint8_t escape);
// The escape byte that gives the shortest stream that also unpacks in place
// (lowest byte value among equals); falls back to the shortest stream.
std::vector<uint8_t> pack_stream(std::span<const uint8_t> data);
// Whether the loader can unpack the stream inside the picture's own block:
// at every token boundary the bytes still to be written are at least the
// stream bytes still to be read.
bool unpacks_in_place(std::span<const uint8_t> stream, size_t data_bytes);
// The bytes the whole tokens of a stream write; *cut is set when the last
// token is cut off by the stream's end.
uint64_t unpacked_bytes(std::span<const uint8_t> stream, bool* cut = nullptr);
// What the program's loader makes of a stream: at most size bytes, a token
// cut off by the stream's end writes nothing, missing bytes are 0.
std::vector<uint8_t> unpack_stream(std::span<const uint8_t> stream, size_t size);

// ---- Records. ----
enum class Form : uint8_t { automatic, stored, packed };
const char* form_name(Form form);

std::vector<uint8_t> stored_record(const PictureData& picture);
std::vector<uint8_t> packed_record(const PictureData& picture, std::span<const uint8_t> stream);
// automatic: packed when it is smaller than stored and unpacks in place.
std::vector<uint8_t> make_record(const PictureData& picture, Form form);

// ---- Colours. ----
struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
// The 16 RGBI colours (pc::rgbi_colours).
std::array<Rgb, 16> rgbi_colours();
struct ColourChoice {
    uint8_t palette = 5;      // 2-bit pictures: mode-4 palette (pc::mode4_palettes)
    uint8_t background = 0;   // 2-bit pictures: the colour of pixel value 0
    uint8_t foreground = 15;  // 1-bit pictures: the colour of pixel value 1
};
// The colour of each pixel value of a picture with those bits per pixel.
std::vector<Rgb> picture_colours(uint8_t bits_per_pixel, const ColourChoice& choice);

// ---- Host files. ----
// What read_file takes at most: more than any library can hold (255 records
// of 64 KB), so that a device or a huge file is refused, not swallowed.
constexpr size_t max_file_bytes = 32u << 20;
// A regular file or a device, read whole; a folder, a file that cannot be
// read or one longer than max_bytes throws FormatError naming the path.
std::vector<uint8_t> read_file(const std::string& path, size_t max_bytes = max_file_bytes);
// Writes a temporary file beside path, flushes it to the disk and renames it
// into place, so that path holds either its old bytes or all the new ones
// (a reader that has the old file open keeps reading the old bytes). On any
// failure the temporary file is removed and FormatError names the path.
void write_file(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace formats
