// SPDX-License-Identifier: MIT
#include "platform/sdl/sound_queue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sdl {

SoundQueue::SoundQueue(SoundQueueLimits limits) : limits_(limits) {}

void SoundQueue::push(std::span<const int16_t> samples, size_t ahead_samples) {
    samples_.insert(samples_.end(), samples.begin(), samples.end());
    // A little over, often, as a device's clock drifts: a short silence
    // does, and there are many between the notes.
    if (const size_t late = latency(ahead_samples); late > limits_.soft_max_samples) {
        const size_t excess = late - limits_.soft_max_samples + limits_.ramp_samples;
        if (cut_silence(excess)) return;
    }
    if (const size_t late = latency(ahead_samples); late > limits_.hard_max_samples) {
        const size_t excess = late - limits_.start_samples;
        samples_.erase(samples_.begin(), samples_.begin() + std::ptrdiff_t(excess));
        dropped += excess;
        join_pending_ = true;
    }
}

// Silence cut out of the middle leaves nothing to hear: the samples around
// it are silent too.
bool SoundQueue::cut_silence(size_t count) {
    size_t run = 0;
    for (size_t i = 0; i < samples_.size(); ++i) {
        if (std::abs(int(samples_[i])) > limits_.silence_level) {
            run = 0;
            continue;
        }
        if (++run == count) {
            const auto end = samples_.begin() + std::ptrdiff_t(i + 1);
            samples_.erase(end - std::ptrdiff_t(count), end);
            silence_cut += count;
            return true;
        }
    }
    return false;
}

void SoundQueue::join() {
    offset_ = last_ - double(samples_.front());
    offset_step_ = offset_ / double(std::max<size_t>(limits_.ramp_samples, 1));
    join_pending_ = false;
}

void SoundQueue::pull(std::span<int16_t> out) {
    // Most blocks: playing, no join fading, enough held: the samples as they are.
    if (playing_ && !join_pending_ && offset_ == 0 && !out.empty() &&
        samples_.size() >= out.size()) {
        const auto end = samples_.begin() + std::ptrdiff_t(out.size());
        std::copy(samples_.begin(), end, out.begin());
        samples_.erase(samples_.begin(), end);
        last_ = out.back();
        return;
    }
    const double ramp = double(std::max<size_t>(limits_.ramp_samples, 1));
    for (int16_t& sample : out) {
        if (!playing_ && samples_.size() >= limits_.start_samples) {
            playing_ = true;
            join_pending_ = true;
        }
        if (playing_ && samples_.empty()) {
            playing_ = false;
            ++underruns;
            fade_step_ = last_ / ramp;
        }
        double value;
        if (playing_) {
            if (join_pending_) join();
            value = double(samples_.front()) + offset_;
            samples_.pop_front();
            offset_ = std::abs(offset_) > std::abs(offset_step_) ? offset_ - offset_step_ : 0;
        } else {
            // Dry: the last sample fades out to silence.
            value = std::abs(last_) > std::abs(fade_step_) ? last_ - fade_step_ : 0;
        }
        last_ = std::clamp(value, -32768.0, 32767.0);
        sample = int16_t(std::lround(last_));
    }
}

}  // namespace sdl
