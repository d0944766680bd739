// A tiny picture library for the control tests: stored-form records only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace control_test {

struct StoredPicture {
    std::string name;
    uint16_t width, height;
    uint8_t bits_per_pixel;
    std::vector<uint8_t> data;  // rows of the picture, bottom row first
};

inline std::vector<uint8_t> make_library(const std::vector<StoredPicture>& pictures) {
    auto put16 = [](std::vector<uint8_t>& v, uint32_t x) {
        v.push_back(uint8_t(x));
        v.push_back(uint8_t(x >> 8));
    };
    const uint32_t directory_bytes = uint32_t(pictures.size()) * 16 + 4;
    std::vector<uint8_t> file;
    put16(file, directory_bytes);
    uint32_t offset = 2 + directory_bytes;
    for (const StoredPicture& p : pictures) {
        put16(file, offset);
        put16(file, offset >> 16);
        std::string name = p.name;
        name.resize(12, '\0');
        file.insert(file.end(), name.begin(), name.end());
        offset += 11 + uint32_t(p.data.size());
    }
    file.insert(file.end(), 4, 0);
    for (const StoredPicture& p : pictures) {
        put16(file, 11 + p.data.size());
        put16(file, p.width);
        put16(file, p.height);
        put16(file, 0);
        put16(file, 0);
        file.push_back(p.bits_per_pixel);
        file.insert(file.end(), p.data.begin(), p.data.end());
    }
    return file;
}

// A 2-bit picture of one colour.
inline StoredPicture solid_picture(std::string name, uint16_t width, uint16_t height,
                                   uint8_t colour) {
    const uint16_t stride = uint16_t((width * 2 + 7) / 8);
    return {std::move(name), width, height, 2,
            std::vector<uint8_t>(size_t(stride) * height, uint8_t(colour * 0x55))};
}

}  // namespace control_test
