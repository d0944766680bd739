// SPDX-License-Identifier: MIT
// The samples between the machine and the audio device.
//
// The machine hands over its samples as it makes them, some of them early
// (the machine runs ahead of the wall clock: ahead_samples of what is
// handed over are not due yet); the device takes them in its own blocks on
// its own clock. The queue starts the device's output once it holds
// start_samples, so that a gap between hand-overs never empties it, and
// keeps its latency (what it holds less what is early) bounded: above
// soft_max_samples it cuts out a stretch of silence when it holds one
// (enough to come ramp_samples below the limit), above hard_max_samples it
// drops the oldest samples down to start_samples. When it runs dry it waits
// for start_samples again. None of this clicks: at every join the jump
// between the last sample given out and the next is taken away over a few
// milliseconds, and a dry queue fades its last sample out rather than
// dropping to zero at once.
//
// Not thread-safe: the device's lock is held around each call.
#pragma once

#include <cstdint>
#include <deque>
#include <span>

namespace sdl {

struct SoundQueueLimits {
    size_t start_samples;
    size_t soft_max_samples;
    size_t hard_max_samples;
    size_t ramp_samples;    // the length of a fade or a join
    int silence_level = 8;  // samples within +-this count as silence
};

class SoundQueue {
  public:
    explicit SoundQueue(SoundQueueLimits limits);

    void push(std::span<const int16_t> samples, size_t ahead_samples = 0);
    // What is held less what is early: how late the newest sample plays.
    size_t latency(size_t ahead_samples) const {
        return samples_.size() > ahead_samples ? samples_.size() - ahead_samples : 0;
    }
    void pull(std::span<int16_t> out);

    size_t size() const { return samples_.size(); }
    bool playing() const { return playing_; }

    // What the queue did to keep its latency: for the statistics.
    uint64_t underruns = 0;
    uint64_t silence_cut = 0;  // samples
    uint64_t dropped = 0;      // samples

  private:
    void join();  // the next sample out follows a gap
    bool cut_silence(size_t count);

    SoundQueueLimits limits_;
    std::deque<int16_t> samples_;
    bool playing_ = false;
    bool join_pending_ = false;
    double last_ = 0;    // the last sample given out
    double offset_ = 0;  // added to the samples while a join fades
    double offset_step_ = 0;
    double fade_step_ = 0;  // taken off each sample while dry
};

}  // namespace sdl
