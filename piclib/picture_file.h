// Picture files: one stored-form Picture record in a file of its own ("dealer.pic").
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/picture.h"

namespace piclib {

void save_picture(graphics::Picture picture, std::string_view file_name);

}  // namespace piclib
