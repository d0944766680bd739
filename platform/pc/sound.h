// SPDX-License-Identifier: MIT
// The speaker's sound: the machine's timeline of speaker changes rendered to
// 16-bit PCM, band-limited, through a small speaker's filters.
//
// The speaker's level is port 0x61 bit 1 AND (bit 0 ? timer 2's square wave
// of 1,193,182 / divisor Hz : high). Each change of level is added as a
// band-limited step (a windowed sinc at its sub-sample position), so that a
// high square wave does not alias; a high-pass near 120 Hz takes out the DC
// and a low-pass near 4 kHz softens it like a small speaker. The kernel is
// made causal: the sound comes half a kernel (0.5 ms) after the machine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/pc/machine.h"

namespace pc {

constexpr int sound_rate_hz = 48000;

// Renders the timeline incrementally: each call appends the samples up to
// the given time. The SDL audio device and the WAV recording take the same
// samples. Changes are counted from the first ever: events[0] is change
// number first_event (Machine::speaker_base when the machine forgets what its
// readers have rendered).
class SpeakerRenderer {
  public:
    explicit SpeakerRenderer(int rate_hz = sound_rate_hz);
    void render(const std::vector<SpeakerEvent>& events, uint64_t until_ticks,
                std::vector<int16_t>& out, uint64_t first_event = 0);
    void render(const Machine& machine, std::vector<int16_t>& out) {
        render(machine.speaker(), machine.now(), out, machine.speaker_base());
    }

    // The number of changes rendered, counted from the first ever.
    uint64_t events_rendered() const { return next_event_; }

  private:
    struct Biquad {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;
        double run(double x);
    };

    // Samples of a block from its band-limited steps, through the filters.
    void filter(const double* steps, size_t count, int16_t* samples);
    void apply(const SpeakerEvent& event);
    void edge();
    void start_counting(uint64_t time);
    double speaker_level() const;
    void step(uint64_t time, double level);

    int rate_hz_;
    std::vector<double> kernel_;  // the band-limited step, by sub-sample phase
    uint64_t next_sample_ = 0;
    uint64_t next_event_ = 0;

    // Port 0x61 and timer 2 as the last event left them.
    uint8_t port61_ = 0;
    uint16_t divisor_ = 0;
    uint8_t mode_ = 3;
    bool timer_out_ = true;
    bool counting_ = false;  // the square wave's edges are being followed
    uint64_t next_edge_ = 0;

    double level_ = 0;             // the level as last stepped
    std::vector<double> pending_;  // band-limited steps from next_sample_ on
    std::vector<double> work_;
    double integral_ = 0;
    Biquad high_pass_, low_pass_;
};

}  // namespace pc
