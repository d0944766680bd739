// SPDX-License-Identifier: MIT
// Saving the store name so that a crash or a full disk never leaves a
// partial "dealer.pic": written under a temporary name, checked, renamed.
#pragma once

#include "graphics/picture.h"

namespace control {

constexpr const char* store_name_file = "dealer.pic";
constexpr const char* store_name_temporary = "dealer.$$$";

// True when "dealer.pic" now holds the whole picture; otherwise the reason
// has gone to the host's standard error and no "dealer.pic" was made.
bool save_store_name(graphics::Picture picture);

}  // namespace control
