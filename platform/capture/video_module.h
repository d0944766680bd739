// SPDX-License-Identifier: MIT
// The boundary of the video module (video.so, platform/modules): the video
// writer of video.h, which needs FFmpeg's libraries, made by the module's
// one C function and held by the program as a VideoEncoder.
#pragma once

#include "platform/capture/video.h"

namespace capture {

constexpr const char* video_module = "video";
constexpr const char* video_module_factory = "tinsel_make_video_encoder";
// A new encoder, which the caller deletes.
using MakeVideoEncoder = VideoEncoder*();

}  // namespace capture

extern "C" capture::VideoEncoder* tinsel_make_video_encoder();
