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
#include <memory>
#include <span>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/speaker_filter.h"

namespace pc {

// Renders the timeline incrementally: each call appends the samples up to
// the given time. The SDL audio device and the WAV recording take the same
// samples. Changes are counted from the first ever: events[0] is change
// number first_event (Machine::speaker_base when the machine forgets what its
// readers have rendered).
class SpeakerRenderer {
  public:
    // The most samples of a segment: the steps are made and filtered a
    // segment at a time.
    static constexpr size_t segment_samples = 4096;

    explicit SpeakerRenderer(int rate_hz = sound_rate_hz);
    void render(const std::vector<SpeakerEvent>& events, uint64_t until_ticks,
                std::vector<int16_t>& out, uint64_t first_event = 0);
    void render(const Machine& machine, std::vector<int16_t>& out) {
        render(machine.speaker(), machine.now(), out, machine.speaker_base());
    }

    // The first half of render(): appends the band-limited steps of the next
    // segment up to the given time to steps and returns its samples (0 once
    // the time is reached). A SpeakerFilter run on each segment in turn makes
    // what render() makes. A copy of the renderer, called with the same
    // times, makes the same segments from where it was copied.
    //
    // touched, if given, is set to where the segment's steps may be other
    // than +0 (counted from the segment's first, in order, apart): where the
    // steps carried over from the last segment and each change's lie. The
    // rest are +0, which the running sum may pass over.
    struct Touched {
        size_t from, to;
    };
    size_t next_steps(std::span<const SpeakerEvent> events, uint64_t until_ticks,
                      uint64_t first_event, std::vector<double>& steps,
                      std::vector<Touched>* touched = nullptr);
    // next_steps into room that is all +0 (steps_room long), which it does
    // not clear first: the segment's steps are left at its start, other
    // than +0 only where touched says, and the rest of the room +0 again.
    // Setting the touched spans to +0 makes the room ready for the next.
    static constexpr size_t kernel_taps = 48;  // the band-limited step's width, samples
    static constexpr size_t steps_room = segment_samples + kernel_taps;
    size_t next_steps_over_zeros(std::span<const SpeakerEvent> events, uint64_t until_ticks,
                                 uint64_t first_event, std::span<double> room,
                                 std::vector<Touched>& touched);

    // next_steps in two halves, so that a running sum that must go in order
    // need not work out the changes as well. next_plan moves on over the
    // next segment as next_steps does and appends its plan: each change's
    // band-limited step, by its first sample (from the segment's first), its
    // kernel row and place between phases, and its height; of their taps it
    // lays only those carried into the next segment. lay_steps makes a
    // segment's steps from its plan and the kernel_taps steps carried into
    // it, over room that is all +0, as next_steps_over_zeros makes them, and
    // leaves in carried the steps it carries on to the next segment.
    struct PlannedStep {
        uint32_t at, row;
        double w, height;
    };
    size_t next_plan(std::span<const SpeakerEvent> events, uint64_t until_ticks,
                     uint64_t first_event, std::vector<PlannedStep>& plan);
    void lay_steps(std::span<const PlannedStep> plan, double* carried, size_t count, double* room,
                   std::vector<Touched>* touched) const;

    // The number of changes rendered, counted from the first ever.
    uint64_t events_rendered() const { return next_event_; }

    struct Kernel;

  private:
    void apply(const SpeakerEvent& event);
    void edge();
    void start_counting(uint64_t time);
    double speaker_level() const;
    void step(uint64_t time, double level);
    size_t segment_count(uint64_t until_ticks) const;
    void plan_segment(std::span<const SpeakerEvent> events, uint64_t until_ticks,
                      uint64_t first_event, size_t count, std::vector<PlannedStep>& plan);
    void make_segment(std::span<const SpeakerEvent> events, uint64_t until_ticks,
                      uint64_t first_event, double* work, size_t count,
                      std::vector<Touched>* touched);

    int rate_hz_;
    // The band-limited step, by sub-sample phase; shared by copies.
    std::shared_ptr<const Kernel> kernel_;
    uint64_t next_sample_ = 0;
    uint64_t next_event_ = 0;

    // Port 0x61 and timer 2 as the last event left them.
    uint8_t port61_ = 0;
    uint16_t divisor_ = 0;
    uint8_t mode_ = 3;
    bool timer_out_ = true;
    bool counting_ = false;  // the square wave's edges are being followed
    uint64_t next_edge_ = 0;

    double level_ = 0;                          // the level as last stepped
    std::vector<double> pending_;               // band-limited steps from next_sample_ on
    std::vector<PlannedStep>* plan_ = nullptr;  // the segment's being planned
    std::vector<PlannedStep> segment_plan_;     // make_segment's
    std::vector<double> steps_;
    SpeakerFilter filter_;
};

}  // namespace pc
