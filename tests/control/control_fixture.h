// SPDX-License-Identifier: MIT
// Helpers shared by the control tests: running a piece of the program to
// its end, reading the text screen, counting beeps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_machine.h"

namespace control_test {

using tinsel_test::exit_code_of;

// Characters of a text-mode row, from the video memory.
inline std::string text_at(int row, int column, int length, int columns) {
    const auto vram = platform::video_memory(0xB800);
    std::string text;
    for (int i = 0; i < length; ++i) {
        text += static_cast<char>(vram[size_t((row * columns + column + i) * 2)]);
    }
    return text;
}

inline uint8_t attribute_at(int row, int column, int columns) {
    return platform::video_memory(0xB800)[size_t((row * columns + column) * 2 + 1)];
}

// A beep is 8,280 writes to the speaker port.
inline int beeps(tinsel_test::TestMachine& machine) {
    int writes = 0;
    for (const auto& access : machine.ports()) {
        if (access.write && access.port == 0x61) ++writes;
    }
    return writes / 8280;
}

}  // namespace control_test
