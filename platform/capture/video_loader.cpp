// SPDX-License-Identifier: MIT
#include "platform/capture/video_loader.h"

#include "platform/modules/modules.h"

namespace capture {

// Finds the factory in the video module by name and gives the caller ownership of what it makes; a
// failed lookup returns null, the file's name leading the error.
std::unique_ptr<VideoEncoder> load_video_encoder(const std::filesystem::path& file,
                                                 std::string& error) {
    std::string why;
    auto* make = modules::find_function<MakeVideoEncoder>(video_module, video_module_factory, why);
    if (!make) {
        error = file.string() + ": " + why;
        return nullptr;
    }
    return std::unique_ptr<VideoEncoder>(make());
}

}  // namespace capture
