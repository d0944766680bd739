// SPDX-License-Identifier: MIT
// The speaker's timeline rendered on threads of its own while the machine
// runs on: the very samples pc::SpeakerRenderer::render makes when called
// at the same times, handed to a sink in order, on the stream's last thread.
//
// The filters are the cost, a chain of dependent steps per sample whose
// state at a piece's start is known only once the piece before is filtered.
// So each piece (a few seconds) is filtered by one of the workers, in four
// lanes at once (SpeakerFilter::run_four), each lane from a state found by
// filtering the last segments before it from rest (the filters forget
// where they started within a few thousand samples); and checked in order
// against the exact state: from the first segment at whose end the two
// states are the same to the bit, the worker's samples are the exact ones,
// and the segments before it are filtered again from the exact state. The
// samples are exact by construction, whatever the timing.
//
//   render()  the changes up to a time, copied into the open piece
//   plans     the renderer, in order: where each segment starts (a copy of
//             the renderer) and the plan of its steps
//   sums      in order: the steps laid from the plans and their running
//             sum, which the filters carry exactly and never forget
//   workers   a piece each, any order: its steps made again from the
//             copies, and filtered
//   check     the check against the exact state, in order
//   sink      the sink, in order, while the next pieces are checked
//
// The steps are made twice rather than kept: a segment's fit in the cache,
// a piece's would go through memory. Working out the changes and laying
// the steps cost about the same, so each has a thread of its own. A fixed
// number of pieces are under way at once: render() waits for room.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/pc/sound.h"

namespace capture {

// The filters' threads: the cores beside the machine's and about two more
// for the stages in order (the plans, the sums, the check and the writes,
// none busy all the run), at most 7 (more gain nothing measurable).
unsigned speaker_stream_workers();

struct SpeakerStreamOptions {
    unsigned workers = speaker_stream_workers();
    size_t warm_up_segments = 3;     // filtered from rest before a piece
    size_t piece_samples = 1 << 18;  // a piece is handed on once this long
};

class SpeakerStream {
  public:
    using Sink = std::function<void(std::span<const int16_t>)>;
    using Options = SpeakerStreamOptions;
    // How the pieces' filtering went, for the benchmarks and the tests.
    struct Counts {
        uint64_t exact_at_start = 0;  // the warmed-up state was the exact one
        uint64_t exact_later = 0;     // became it at a segment's end
        uint64_t refiltered = 0;      // never did: filtered again whole
    };

    explicit SpeakerStream(Sink sink, Options options = {});
    ~SpeakerStream();  // finish()
    SpeakerStream(const SpeakerStream&) = delete;
    SpeakerStream& operator=(const SpeakerStream&) = delete;

    // Renders up to a time. changes: those since the last call (all of them
    // at or before until_ticks), the first call's from the first ever.
    void render(std::span<const pc::SpeakerEvent> changes, uint64_t until_ticks);
    // Waits until every sample rendered has been through the sink, and ends
    // the threads.
    void finish();
    // After finish().
    const Counts& counts() const { return counts_; }

  private:
    struct Segment {
        uint64_t until_ticks;  // of the render() that made it
        uint64_t changes_end;  // the changes known to it, counted from the first
        size_t samples;
    };
    struct Mark {  // where a segment starts
        pc::SpeakerRenderer renderer;
        double integral;  // the steps' running sum there, from the sums thread
        Segment segment;
    };
    struct Lane;
    struct Piece;
    // The plans of a piece's own segments' steps, one after the other.
    struct Plan {
        std::vector<pc::SpeakerRenderer::PlannedStep> steps;
        std::vector<size_t> ends;  // of each segment's, in steps
    };
    void hand_on();
    void make_plans();
    void sum_steps();
    void filter();
    void check();
    void sink();

    Sink sink_;
    Options options_;
    std::vector<Piece> pieces_;  // a ring: piece n is pieces_[n % size]
    std::vector<Plan> plans_;    // a ring: piece n's is plans_[n % size]

    // Guarded by mutex_: the pieces handed on so far by each stage.
    std::mutex mutex_;
    std::condition_variable room_, changes_ready_, plans_ready_, steps_ready_, filtered_ready_,
        checked_ready_;
    uint64_t given_ = 0, planned_ = 0, summed_ = 0, taken_ = 0, checked_ = 0, sunk_ = 0;
    bool closing_ = false;
    bool plans_done_ = false;
    bool steps_done_ = false;

    // render()'s: the piece being filled (pieces_[given_ % size]).
    bool open_ = false;
    uint64_t changes_known_ = 0;
    uint64_t handed_on_samples_ = 0;  // the samples up to the last piece's end

    // The plans thread's: the renderer, the changes from the oldest mark's
    // on, the last segments' marks for the next piece's warm-up.
    pc::SpeakerRenderer renderer_;
    std::vector<pc::SpeakerEvent> timeline_;
    uint64_t timeline_first_ = 0;  // the number of timeline_[0]
    std::vector<Mark> recent_;

    // The sums thread's: the running sum, the steps carried into the next
    // segment, the sums at the recent marks.
    pc::SpeakerRenderer layer_;  // lays the plans' steps with its kernel
    double integral_ = 0;
    std::vector<double> carried_;
    std::vector<double> recent_integrals_;
    std::vector<double> steps_;  // a segment's room, all +0 between segments
    std::vector<pc::SpeakerRenderer::Touched> touched_;  // where steps_ is not all +0

    // The check thread's: the exact filters.
    pc::SpeakerFilter exact_;
    Counts counts_;

    std::vector<std::thread> threads_;
    bool finished_ = false;
};

}  // namespace capture
