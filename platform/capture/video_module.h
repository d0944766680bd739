// SPDX-License-Identifier: MIT
// The boundary of the video module (video.so, platform/modules): the video
// writer of video.h, which needs FFmpeg's libraries, behind an interface
// the program holds, made by the module's one C function.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/capture/video.h"

namespace capture {

// What VideoWriter offers, call for call (video.h says what each does).
class VideoEncoder {
  public:
    virtual ~VideoEncoder() = default;
    virtual bool open(const std::filesystem::path& path, VideoSize size, int sound_rate_hz,
                      std::string& error) = 0;
    virtual const VideoFormat& format() const = 0;
    virtual bool add_frame(const pc::Image& image) = 0;
    virtual bool add_sound(std::span<const int16_t> samples) = 0;
    virtual bool finish(std::string& error) = 0;
    virtual const std::string& error() const = 0;
    virtual uint64_t frames() const = 0;
};

constexpr const char* video_module = "video";
constexpr const char* video_module_factory = "tinsel_make_video_encoder";
// A new encoder, which the caller deletes.
using MakeVideoEncoder = VideoEncoder*();

}  // namespace capture

extern "C" capture::VideoEncoder* tinsel_make_video_encoder();
