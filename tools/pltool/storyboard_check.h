// SPDX-License-Identifier: MIT
// What the scenes need of a library and of the store name's picture file,
// judged by the storyboard's table (scenes/storyboard.h): the names they
// load and whether each picture can be shown where it is drawn.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/libformat.h"

namespace pltool {

// Why the board scene would not show this picture as the store name;
// empty when it shows it.
std::vector<std::string> store_name_faults(const formats::PictureData& picture);

// The demonstration's library that a file is checked as: `as` when given,
// otherwise the file's base name in lower case; empty when it is none of them.
std::string scene_library(const std::string& path, const std::string& as);

struct SceneJudgement {
    std::vector<std::string> needed;  // every name the scenes load, in the table's order
    std::vector<std::string> faults;  // each a line naming the picture
    std::vector<std::string> notes;   // what could not be judged
};
// The library's pictures against its scenes; with sizes_only, names that
// are missing are not faults (pack warns about what it packs).
SceneJudgement judge_library(const std::string& path, const std::string& library,
                             std::span<const uint8_t> bytes, bool sizes_only);

// The size faults of judge_library, for pack's warnings; none when the file
// is none of the demonstration's libraries.
std::vector<std::string> scene_faults(const std::string& path, const std::string& as,
                                      std::span<const uint8_t> bytes);

}  // namespace pltool
