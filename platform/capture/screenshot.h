// SPDX-License-Identifier: MIT
// Screenshots: the display's image as an RGB PNG. The same image always
// gives the same file (no time or text chunks).
#pragma once

#include <filesystem>
#include <string>

#include "platform/pc/display.h"

namespace capture {

// On failure error is one line naming the path and the reason, and no file
// is left behind.
bool write_screenshot(const std::filesystem::path& path, const pc::Image& image,
                      std::string& error);

}  // namespace capture
