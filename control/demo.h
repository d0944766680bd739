// The program's own entry and the endless cycle of scenes.
#pragma once

#include <array>
#include <cstdint>

namespace control {

inline uint16_t music_on = 0;
inline std::array<std::array<uint8_t, 20>, 3> store_lines{};

[[noreturn]] void demo_main(int argc, char** argv);

}  // namespace control
