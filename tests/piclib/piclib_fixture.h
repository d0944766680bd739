// SPDX-License-Identifier: MIT
// Helpers of the picture library tests: files in the demo directory, the
// program run to its end, the text screen, and the data area around a block.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/picture.h"
#include "platform/platform.h"
#include "runtime/heap.h"
#include "tests/support/files.h"
#include "tests/support/test_machine.h"

namespace piclib_test {

using tinsel_test::Bytes;

using tinsel_test::read_bytes;
using tinsel_test::write_bytes;

using tinsel_test::exit_code_of;

// A row of the 80-column text screen, trailing blanks removed.
inline std::string text_row(int row) {
    const auto vram = platform::video_memory(0xB800);
    std::string text;
    for (int column = 0; column < 80; ++column) text += char(vram[size_t(row * 80 + column) * 2]);
    return text.substr(0, text.find_last_not_of(" \0", std::string::npos, 2) + 1);
}

inline Bytes block_bytes(graphics::Picture picture, size_t count) {
    const auto bytes = runtime::bytes_at(picture.addr, uint32_t(count));
    return Bytes(bytes.begin(), bytes.end());
}

inline Bytes pixel_data(graphics::Picture picture) {
    return Bytes(runtime::data_area.begin() + picture.data(),
                 runtime::data_area.begin() + picture.addr + picture.size());
}

// The data area outside the block of picture (its header included) is as in before.
inline bool only_block_changed(const std::array<uint8_t, runtime::data_area_bytes>& before,
                               graphics::Picture picture) {
    const uint32_t first = picture.addr - 4u;
    const uint32_t end = picture.addr + uint32_t(runtime::block_capacity(picture.addr));
    for (uint32_t i = 0; i < runtime::data_area_bytes; ++i) {
        if ((i < first || i >= end) && before[i] != runtime::data_area[i]) return false;
    }
    return true;
}

}  // namespace piclib_test
