// SPDX-License-Identifier: MIT
#include "platform/capture/video_dump.h"

#include "platform/capture/output_file.h"

namespace capture {

// Writes display.vram as it stands, with no header, and returns write_whole_file's result and
// error unchanged.
bool write_video_dump(const std::filesystem::path& path, const pc::DisplayState& display,
                      std::string& error) {
    return write_whole_file(path, display.vram, error);
}

}  // namespace capture
