// SPDX-License-Identifier: MIT
// The last stage of the speaker's sound (platform/pc/sound.h): the filters
// that make the renderer's band-limited steps 16-bit samples, one filter at
// a time or two at once, and their running sum alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pc {

constexpr int sound_rate_hz = 48000;

// The speaker's filters over the band-limited steps: their running sum is
// the speaker's level, a high-pass and a low-pass make it a small speaker's
// sound. The samples follow from the state and the steps alone, so a filter
// that reaches another's state, bit for bit, makes the same samples from
// there on.
class SpeakerFilter {
  public:
    struct State {
        double integral = 0;  // the sum of the steps so far
        double high_z1 = 0, high_z2 = 0, low_z1 = 0, low_z2 = 0;
    };

    explicit SpeakerFilter(int rate_hz = sound_rate_hz);
    // The samples of a segment of steps (as the renderer makes them: where a
    // segment starts matters, a settled silence is looked for afresh in each).
    void run(const double* steps, size_t count, int16_t* samples);
    // Steps being filtered: those left and where their samples go.
    struct Run {
        const double* steps;
        size_t count;
        int16_t* samples;
    };
    // a over a_run and b over b_run at once (filters of the same rate), in
    // less time than one after the other, each as run() would, until either
    // run is through. Both are left where they stopped: going on from there,
    // beside the next segment of the one that is through, is the same.
    static void run_two(SpeakerFilter& a, Run& a_run, SpeakerFilter& b, Run& b_run);
    // Four at once, each as run() would, until any run is through, and all
    // left where they stopped, as run_two leaves its two: in AVX2 where the
    // processor has it (a third longer than run_two takes for two), two
    // pairs where not.
    static void run_four(const std::array<SpeakerFilter*, 4>& filters,
                         const std::array<Run*, 4>& runs);
    // The running sum after the steps, as run() keeps it.
    static double integral_after(double integral, std::span<const double> steps);

    State state;

    // A biquad section's coefficients.
    struct Biquad {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };

  private:
    Biquad high_pass_, low_pass_;
};

// The same state to the bit.
bool identical(const SpeakerFilter::State& a, const SpeakerFilter::State& b);

}  // namespace pc
