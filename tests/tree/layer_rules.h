// SPDX-License-Identifier: MIT
// The rules of the house's layers (docs/ARCHITECTURE.md), checked over the
// source tree:
//
//   - the program folders (runtime, graphics, music, piclib, scenes, control)
//     include their own headers and those of the folders beneath them on
//     that ladder, platform/platform.h of the platform, and of the C++
//     library only the headers that compute (no files, streams, clocks,
//     threads, libpng, SDL);
//   - platform/pc includes only itself and platform/platform.h, and not
//     libpng (the host's PNG files are platform/capture's);
//   - SDL (its headers, its calls, its CMake package) only in platform/sdl
//     and its tests;
//   - every quoted include is a path from the repository's root, the one
//     include form of the tree;
//   - every C++ source file is named in a CMakeLists.txt, so that none is
//     left out of the build unnoticed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace layer_rules {

struct Breach {
    std::string file;  // relative to the tree's root, with '/'
    int line = 0;      // 1-based; 0 for the file as a whole
    std::string what;  // the rule broken, for a person to read
};

// The breaches of one source file, given its path relative to the root.
std::vector<Breach> check_source(std::string_view path, std::string_view text);

// The breaches of one CMakeLists.txt (SDL's package outside platform/sdl).
std::vector<Breach> check_cmake(std::string_view path, std::string_view text);

// Every breach in the tree under root: its sources, their quoted includes
// that name no file from the root, its CMakeLists.txt files, and the C++
// sources no CMakeLists.txt names. Build directories are skipped.
std::vector<Breach> check_tree(const std::filesystem::path& root);

std::string describe(const Breach& breach);  // "file:line: what"

}  // namespace layer_rules
