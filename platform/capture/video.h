// SPDX-License-Identifier: MIT
// Video files of a run, through FFmpeg's libraries. The file's extension
// chooses the container and the codecs:
//
//   .mp4   H.264 High profile, level 4.2 (1080 lines at 60 frames a second),
//          yuv420p (BT.709, limited range), and AAC-LC at 48 kHz: what a
//          television's media player takes from a USB stick
//   .mkv   lossless: H.264 of the RGB itself (qp 0) and FLAC, for exact
//          comparisons and for editing
//   .gif   an animated picture without sound: 30 frames a second (every
//          second frame), each pixel an index of the 16 RGBI colours, exact
//   .webp  the same as lossless WebP, where this FFmpeg has it
//
// Each frame is the display's image scaled to the frame by nearest
// neighbour (every output pixel one display pixel: no blending of the art's
// colours), the largest 4:3 picture that fits, centred on black bars. The
// file is removed again unless it was written and closed whole. The
// encoders work on threads of their own, a few frames behind the run.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc/display.h"

namespace capture {

struct VideoSize {
    int width = 1440;  // 4:3 for a 1080-line screen, which pillarboxes it
    int height = 1080;
    bool operator==(const VideoSize&) const = default;
};

// The kinds of file by extension. Sixty frames a second: what a 1080-line
// television shows natively, and a whole 800 samples of 48 kHz sound a frame.
// An animated picture takes every second frame: half the file, and what its
// viewers play smoothly.
struct VideoFormat {
    std::string_view extension;
    int frames_per_second;
    bool sound;
};
constexpr std::array<VideoFormat, 4> video_formats{
    {{".mp4", 60, true}, {".mkv", 60, true}, {".gif", 30, false}, {".webp", 30, false}}};

// The kind of file for a name (".MP4" too); none when its extension is not one.
inline std::optional<VideoFormat> video_format(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (const VideoFormat& format : video_formats)
        if (extension == format.extension) return format;
    return std::nullopt;
}

// Where the 4:3 picture goes in a frame: even offsets and sizes, as
// yuv420p's half-size colour planes need.
struct PictureArea {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PictureArea&) const = default;
};
PictureArea picture_area(VideoSize frame);

// A video file being written. The program holds it by this interface: the
// writer itself, with FFmpeg, is in the video module (video_module.h).
class VideoEncoder {
  public:
    virtual ~VideoEncoder() = default;
    // Creates the file; the size must be even, at least 2 x 2.
    virtual bool open(const std::filesystem::path& path, VideoSize size, int sound_rate_hz,
                      std::string& error) = 0;
    virtual const VideoFormat& format() const = 0;
    // The next frame. False once a write has failed (error() says why).
    virtual bool add_frame(const pc::Image& image) = 0;
    // More sound, mono 16-bit; ignored by a file without sound.
    virtual bool add_sound(std::span<const int16_t> samples) = 0;
    // Flushes the encoders, writes the index and closes. On any failure now
    // or before, the file is removed and error names it.
    virtual bool finish(std::string& error) = 0;
    virtual const std::string& error() const = 0;
    virtual uint64_t frames() const = 0;
};

class VideoWriter final : public VideoEncoder {
  public:
    VideoWriter();
    ~VideoWriter() override;  // a file not finished is removed
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    bool open(const std::filesystem::path& path, VideoSize size, int sound_rate_hz,
              std::string& error) override;
    const VideoFormat& format() const override;
    bool add_frame(const pc::Image& image) override;
    bool add_sound(std::span<const int16_t> samples) override;
    bool finish(std::string& error) override;
    const std::string& error() const override;
    uint64_t frames() const override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace capture
