// SPDX-License-Identifier: MIT
// The speaker through SDL's audio device: 48 kHz, mono, 16-bit, the same
// samples as a WAV of the run, within 50 ms of the picture (which the
// window shows a little late, window.cpp).
//
// Each time the window wakes (window.cpp) the machine's speaker timeline is
// rendered up to the machine's clock and handed to the device through a
// SoundQueue. When the
// demonstration runs faster or slower than real time the sound is played
// faster or slower with it, its pitch with it, as a tape would.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/sound.h"
#include "platform/sdl/sound_queue.h"

namespace sdl {

// The device takes blocks of 40 ms (its thread wakes 25 times a second;
// a whole number of milliseconds, which drivers that sleep by the
// millisecond keep to); the queue starts at 59 ms (more than a frame and a
// block, so that neither's gap empties it) and keeps below 66 ms, or 87 ms
// when the device stalls. A sample reaches the device 59 to 66 ms after its
// time and plays within its block's 40 ms: the window shows each picture
// four frames (67 ms) after its time, so that the two are within 50 ms.
constexpr int audio_block_samples = 1920;
constexpr SoundQueueLimits audio_limits = {
    .start_samples = 2816,
    .soft_max_samples = 3152,
    .hard_max_samples = 4192,
    .ramp_samples = 96,
};
constexpr uint64_t picture_delay_frames = 4;

class AudioOutput {
  public:
    // Null, with the reason, when there is no device to play on.
    static std::unique_ptr<AudioOutput> open(double speed, std::string& error);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Renders and queues the sound up to the machine's clock, which is
    // ahead_s (wall seconds) ahead of its time. Returns how far the queue's
    // latency is past its soft limit, in seconds: the device plays slower
    // than the machine makes sound, and there was no silence to cut.
    double update(pc::Machine& machine, double ahead_s);

    // A new machine's timeline from its power-on follows.
    void start_again();
    // The sound's level, 0 to 100 per cent of the speaker's; muted is none
    // at all, the level kept.
    void set_volume(int percent) { volume_percent_ = percent; }
    void set_muted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }

    struct Stats {
        uint64_t samples = 0;  // handed to the device
        uint64_t underruns = 0;
        uint64_t silence_cut = 0;
        uint64_t dropped = 0;
    };
    Stats stats();

  private:
    AudioOutput(SDL_AudioDeviceID device, double speed);
    static void fill(void* self, Uint8* stream, int bytes);
    void resample(std::vector<int16_t>& samples);

    SDL_AudioDeviceID device_;
    double speed_;
    SoundQueue queue_{audio_limits};
    pc::SpeakerRenderer renderer_;
    std::optional<size_t> reader_;  // of the machine's speaker timeline
    std::vector<int16_t> rendered_;
    uint64_t samples_ = 0;
    // At another speed: the rendered samples not yet played, and where
    // between the first two of them playing stands.
    std::vector<int16_t> pending_;
    double position_ = 0;
    int volume_percent_ = 100;
    bool muted_ = false;
};

}  // namespace sdl
