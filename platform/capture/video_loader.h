// SPDX-License-Identifier: MIT
// The video writer as the program holds it: an encoder (video_module.h)
// made by the video module, which the first call loads. The program itself
// links no FFmpeg: a run without a video never maps it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/capture/video_module.h"

namespace capture {

// A new encoder for the file, or null with error naming the file, the
// module and the loader's reason.
std::unique_ptr<VideoEncoder> load_video_encoder(const std::filesystem::path& file,
                                                 std::string& error);

}  // namespace capture
