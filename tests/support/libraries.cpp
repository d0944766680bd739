// SPDX-License-Identifier: MIT
#include "tests/support/libraries.h"

#include "formats/libfile.h"

namespace tinsel_test {

// Makes pictures in memory and turns them into file bytes. solid and patterned fill a Pic,
// picture_data restates it in the writer's type, and the last two functions hand that to formats.
Pic solid(std::string name, uint16_t width, uint16_t height, uint8_t value) {
    return {std::move(name), width, height,
            std::vector<uint8_t>(size_t(stride_of(width)) * height, value)};
}

Pic patterned(std::string name, uint16_t width, uint16_t height, uint8_t seed) {
    Pic pic{std::move(name), width, height, {}};
    // The sum wraps at 256: seed 250 gives 250, 1, 8. A 5 by 3 picture has a stride of 2, so 6
    // bytes.
    for (size_t i = 0; i < size_t(stride_of(width)) * height; ++i)
        pic.data.push_back(static_cast<uint8_t>(seed + i * 7));
    return pic;
}

formats::PictureData picture_data(const Pic& pic) {
    return {.width = pic.width,
            .height = pic.height,
            .x_offset = pic.x_offset,
            .y_offset = pic.y_offset,
            .bits_per_pixel = 2,
            .data = pic.data};
}

std::vector<uint8_t> stored_record(const Pic& pic) {
    return formats::stored_record(picture_data(pic));
}

std::vector<uint8_t> library_bytes(const std::vector<Pic>& pics) {
    std::vector<formats::LibraryItem> items;
    for (const Pic& pic : pics)
        items.push_back({pic.name, picture_data(pic), formats::Form::stored});
    return formats::build_library(items);
}

}  // namespace tinsel_test
