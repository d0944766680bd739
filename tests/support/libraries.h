// SPDX-License-Identifier: MIT
// Small picture libraries for the tests, written by the host-side writer
// (formats/libfile.h): 2-bit pictures in stored form, made of one byte value
// or of a pattern that tells every byte from its neighbours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/libformat.h"

namespace tinsel_test {

struct Pic {
    std::string name;
    uint16_t width = 4;  // pixels; 2 bits each, so 4 to a byte
    uint16_t height = 1;
    std::vector<uint8_t> data;  // rows bottom first, (width + 3) / 4 bytes each
    uint16_t x_offset = 0, y_offset = 0;
};

inline uint16_t stride_of(uint16_t width) {
    return static_cast<uint16_t>((width + 3) / 4);
}

// A picture whose bytes are all `value`.
Pic solid(std::string name, uint16_t width, uint16_t height, uint8_t value);
// A picture whose every byte differs from its neighbours: seed + 7 * index.
Pic patterned(std::string name, uint16_t width, uint16_t height, uint8_t seed);

formats::PictureData picture_data(const Pic& pic);
// The stored record: the 11-byte header, then the rows.
std::vector<uint8_t> stored_record(const Pic& pic);
// A library file of the pictures in stored form, in their order.
std::vector<uint8_t> library_bytes(const std::vector<Pic>& pics);

}  // namespace tinsel_test
