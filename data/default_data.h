// SPDX-License-Identifier: MIT
// The default data built from data/ during the build: the picture libraries
// and the path files, served when the demo directory has no file of that name.
#pragma once

#include <vector>

#include "platform/pc/machine.h"

namespace data {

std::vector<pc::DataFile> builtin_files();

}  // namespace data
