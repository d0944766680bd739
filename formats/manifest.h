// SPDX-License-Identifier: MIT
// Manifests: the text lists of pictures that pltool packs into a library and
// that extract writes beside the pictures it takes out. One picture a line:
//
//   NAME FILE [X Y] [stored|packed|auto] [BITS]
//
//   NAME   the picture's name in the library, 1 to 11 printable characters
//   FILE   its PNG image, relative to the manifest's folder
//   X Y    the picture's offsets, 0 to 65535 (default 0 0)
//   FORM   stored, packed or auto (default auto)
//   BITS   bits per pixel, 1, 2 or 4 (default: the command's --bpp)
//
// Words are separated by blanks; a word in double quotes may hold blanks and
// '#', with \" for a quote, \\ for a backslash and \xHH for any byte. '#'
// outside quotes starts a comment. Lines end with LF or CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/libformat.h"

namespace formats {

struct ManifestItem {
    std::string name;
    std::string file;  // as written: relative to the manifest's folder unless absolute
    uint16_t x = 0, y = 0;
    Form form = Form::automatic;
    uint8_t bits_per_pixel = 0;  // 0: not given
    unsigned line = 0;
};

struct Manifest {
    std::vector<ManifestItem> items;  // the lines without a fault
    std::vector<std::string> errors;  // every fault, each "LABEL:LINE: message"
};

// Reads every line of text; label names the manifest in the errors.
Manifest parse_manifest(std::string_view text, const std::string& label);

// A word as a manifest holds it: quoted and escaped where it must be.
std::string manifest_word(std::string_view word);

// A picture name as a person can read it: printable ASCII as it is, other
// bytes as \xHH (so a name cannot move the terminal's cursor or colours).
std::string printable_name(std::string_view name);

}  // namespace formats
