// Small picture libraries for the control tests, made with the host-side writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/libfile.h"

namespace control_test {

// A library of 2-bit pictures, each of one colour, in stored form.
struct SolidPicture {
    std::string name;
    uint16_t width, height;
    uint8_t colour;
};

inline std::vector<uint8_t> make_library(const std::vector<SolidPicture>& pictures) {
    std::vector<formats::LibraryItem> items;
    for (const SolidPicture& p : pictures) {
        formats::PictureData data;
        data.width = p.width;
        data.height = p.height;
        data.data.assign(formats::data_bytes(p.width, p.height, 2), uint8_t(p.colour * 0x55));
        items.push_back({p.name, data, formats::Form::stored});
    }
    return formats::build_library(items);
}

inline SolidPicture solid_picture(std::string name, uint16_t width, uint16_t height,
                                  uint8_t colour) {
    return {std::move(name), width, height, colour};
}

}  // namespace control_test
