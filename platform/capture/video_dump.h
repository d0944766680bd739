// SPDX-License-Identifier: MIT
// The video dump: the raw bytes of the video memory the display shows.
#pragma once

#include <filesystem>
#include <string>

#include "platform/pc/machine.h"

namespace capture {

bool write_video_dump(const std::filesystem::path& path, const pc::DisplayState& display,
                      std::string& error);

}  // namespace capture
