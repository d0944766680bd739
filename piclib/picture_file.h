// SPDX-License-Identifier: MIT
// Picture files: one stored-form Picture record in a file of its own ("dealer.pic").
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/picture.h"

namespace piclib {

// Writes the record's size bytes to a new file of that name, replacing any
// file of that name; a file that cannot be created is left out silently.
void save_picture(graphics::Picture picture, std::string_view file_name);

// The picture file's record in a new block the caller releases, read as a
// library reads a stored record (pread): 0 when the file cannot be opened or
// its header is not a picture's; bytes the file lacks read as 0.
graphics::Picture read_picture_file(std::string_view file_name);

}  // namespace piclib
