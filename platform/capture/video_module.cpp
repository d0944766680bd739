// SPDX-License-Identifier: MIT
// The video module's entry: FFmpeg's video writer behind VideoEncoder.
#include "platform/capture/video_module.h"

#include <type_traits>

namespace {

class Encoder final : public capture::VideoEncoder {
  public:
    bool open(const std::filesystem::path& path, capture::VideoSize size, int sound_rate_hz,
              std::string& error) override {
        return writer_.open(path, size, sound_rate_hz, error);
    }
    const capture::VideoFormat& format() const override { return writer_.format(); }
    bool add_frame(const pc::Image& image) override { return writer_.add_frame(image); }
    bool add_sound(std::span<const int16_t> samples) override { return writer_.add_sound(samples); }
    bool finish(std::string& error) override { return writer_.finish(error); }
    const std::string& error() const override { return writer_.error(); }
    uint64_t frames() const override { return writer_.frames(); }

  private:
    capture::VideoWriter writer_;
};

}  // namespace

static_assert(std::is_same_v<decltype(tinsel_make_video_encoder), capture::MakeVideoEncoder>);

extern "C" capture::VideoEncoder* tinsel_make_video_encoder() {
    return new Encoder;
}
