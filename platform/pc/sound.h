// The speaker's sound: the machine's timeline of speaker changes rendered to
// 16-bit PCM, band-limited, through a small speaker's filters.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/pc/machine.h"

namespace pc {

constexpr int sound_rate_hz = 48000;

// Renders the timeline incrementally: each call appends the samples up to
// the given time. The SDL audio device and the WAV writer take the same samples.
class SpeakerRenderer {
public:
    explicit SpeakerRenderer(int rate_hz = sound_rate_hz);
    void render(const std::vector<SpeakerEvent>& events, uint64_t until_ticks,
                std::vector<int16_t>& out);

private:
    struct State;
    std::vector<double> state_;
    int rate_hz_;
    uint64_t next_sample_ = 0;
    size_t next_event_ = 0;
};

bool write_wav(const std::filesystem::path& path, std::span<const int16_t> samples, int rate_hz);

}  // namespace pc
