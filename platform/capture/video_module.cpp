// SPDX-License-Identifier: MIT
// The video module's entry: FFmpeg's video writer as a VideoEncoder.
#include "platform/capture/video_module.h"

#include <type_traits>

static_assert(std::is_same_v<decltype(tinsel_make_video_encoder), capture::MakeVideoEncoder>);

extern "C" capture::VideoEncoder* tinsel_make_video_encoder() {
    return new capture::VideoWriter;
}
