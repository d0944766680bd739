// SPDX-License-Identifier: MIT
// The four scenes played on the emulated PC with the built-in data, and the
// pixels of the screens and of the built libraries' pictures, for the data
// checks that look at what the scenes show.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "control/demo.h"
#include "data/default_data.h"
#include "formats/libfile.h"
#include "graphics/modes.h"
#include "graphics/picture.h"
#include "piclib/piclib.h"
#include "tests/support/test_machine.h"

namespace scene_run {

// Pixel (x, y) of a mode-4 screen, y from the bottom line: even lines from
// 0, odd lines from 0x2000, 80 bytes a line, 4 pixels a byte.
inline int pixel_of(std::span<const uint8_t> mem, int x, int y) {
    int line = 199 - y;
    uint8_t b = mem[(line & 1) * 0x2000 + (line >> 1) * 80 + x / 4];
    return (b >> (6 - 2 * (x % 4))) & 3;
}
inline int screen_pixel(int x, int y) {
    return pixel_of(graphics::screen_buffer(), x, y);
}
inline std::vector<uint8_t> screen_copy() {
    auto mem = graphics::screen_buffer();
    return {mem.begin(), mem.end()};
}

// A machine that serves the built-in data and a plain white store name (a
// card of the name's size: the board dissolves over it), with the opening
// picture on the screen, as the demonstration shows it before its first
// pass (control::begin_pass comes next).
struct Machine {
    tinsel_test::TestMachine machine;
    explicit Machine(pc::Kind kind = pc::Kind::pc) : machine(kind) {
        for (const auto& f : data::builtin_files())
            machine.add_default_file(f.name, std::vector<uint8_t>(f.bytes.begin(), f.bytes.end()));
        std::vector<uint8_t> dealer{0xDB, 0x0B, 144, 0, 84, 0, 0, 0, 0, 0, 2};
        dealer.resize(3035, 0xFF);
        machine.add_default_file("dealer.pic", dealer);
        control::open_the_show();
    }
};

// A picture of a built-in library as the program would load it.
inline formats::PictureData built_picture(const std::string& library, const std::string& name) {
    for (const auto& f : data::builtin_files()) {
        if (f.name != library + ".pl") continue;
        for (const auto& entry : formats::read_directory(f.bytes).entries)
            if (entry.name == name) return formats::read_record(f.bytes, entry.offset).picture;
    }
    return {};
}
// Pixel (x, y) of a 2-bit picture, y from its bottom row.
inline int picture_pixel(const formats::PictureData& p, int x, int y) {
    uint8_t b = p.data[size_t(y) * formats::row_bytes(p.width, 2) + x / 4];
    return (b >> (6 - 2 * (x % 4))) & 3;
}

}  // namespace scene_run
