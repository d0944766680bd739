// SPDX-License-Identifier: MIT
#include "platform/capture/speaker_stream.h"

#include <algorithm>
#include <array>

namespace capture {
namespace {

// About 90 s of sound under way. A piece takes a few milliseconds from the
// caller to the sink, most of it waiting for a stage or being filtered,
// while the machine may make one every tenth of a millisecond: the pieces
// under way over that time bound how fast they go through, more than any
// one stage does.
constexpr size_t pieces_under_way = 16;
// A piece's lanes, filtered at once by its worker (SpeakerFilter::run_four).
constexpr size_t lanes_a_piece = 4;
// Plans made and not yet summed: the sums follow close behind.
constexpr size_t plans_under_way = 4;

}  // namespace

// A run of a piece's segments that a worker filters from its own warm-up.
struct SpeakerStream::Lane {
    size_t first = 0, end = 0;                   // its segments: marks[first] to marks[end - 1]
    size_t warm = 0;                             // where its warm-up starts
    size_t at = 0;                               // its first sample in the piece's
    pc::SpeakerFilter::State start;              // the worker's at marks[first]
    std::vector<pc::SpeakerFilter::State> ends;  // the worker's at each segment's end
};

struct SpeakerStream::Piece {
    struct Call {
        uint64_t until_ticks;
        uint64_t changes_end;  // the changes known then, counted from the first
    };
    // render()'s: its calls and the changes they brought; then the plans
    // thread's: the changes from the first mark's renderer's next on.
    std::vector<Call> calls;
    std::vector<pc::SpeakerEvent> changes;
    uint64_t first_change = 0;  // the number of changes[0]
    // The last segments before the piece (for the warm-up), then its own.
    std::vector<Mark> marks;
    size_t own = 0;  // marks[own] is the piece's first segment
    std::vector<Lane> lanes;
    // Its own segments' samples: the worker makes room for them, so that
    // the first pieces' pages are taken on the workers, not in order.
    size_t sample_count = 0;
    std::vector<int16_t> samples;
    bool filtered = false;

    // The segment's steps, as the renderer made them.
    size_t steps_of(size_t mark, pc::SpeakerRenderer& from, std::vector<double>& steps) const {
        steps.clear();
        const Segment& segment = marks[mark].segment;
        const auto known = std::span(changes).first(size_t(segment.changes_end - first_change));
        return from.next_steps(known, segment.until_ticks, first_change, steps);
    }
    // The same into room that is all +0 (see next_steps_over_zeros).
    size_t steps_of(size_t mark, pc::SpeakerRenderer& from, std::span<double> room,
                    std::vector<pc::SpeakerRenderer::Touched>& touched) const {
        const Segment& segment = marks[mark].segment;
        const auto known = std::span(changes).first(size_t(segment.changes_end - first_change));
        return from.next_steps_over_zeros(known, segment.until_ticks, first_change, room, touched);
    }
};

unsigned speaker_stream_workers() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 3 ? cores - 3 : 1u, 1u, 7u);
}

SpeakerStream::SpeakerStream(Sink sink, Options options)
    : sink_(std::move(sink)),
      options_(options),
      pieces_(pieces_under_way),
      plans_(plans_under_way),
      carried_(pc::SpeakerRenderer::kernel_taps, 0.0),
      steps_(pc::SpeakerRenderer::steps_room, 0.0) {
    threads_.emplace_back(&SpeakerStream::make_plans, this);
    threads_.emplace_back(&SpeakerStream::sum_steps, this);
    for (unsigned i = 0; i < options_.workers; ++i)
        threads_.emplace_back(&SpeakerStream::filter, this);
    threads_.emplace_back(&SpeakerStream::check, this);
    threads_.emplace_back(&SpeakerStream::sink, this);
}

SpeakerStream::~SpeakerStream() {
    finish();
}

void SpeakerStream::render(std::span<const pc::SpeakerEvent> changes, uint64_t until_ticks) {
    if (!open_) {
        std::unique_lock lock(mutex_);
        if (given_ - sunk_ == pieces_.size())
            room_.wait(lock, [&] { return given_ - sunk_ < pieces_.size(); });
        lock.unlock();
        Piece& piece = pieces_[given_ % pieces_.size()];
        piece.calls.clear();
        piece.changes.clear();
        open_ = true;
    }
    Piece& piece = pieces_[given_ % pieces_.size()];
    piece.changes.insert(piece.changes.end(), changes.begin(), changes.end());
    changes_known_ += changes.size();
    piece.calls.push_back({until_ticks, changes_known_});
    const uint64_t samples =
        uint64_t((unsigned __int128)until_ticks * pc::sound_rate_hz / pc::master_hz) + 1;
    if (samples >= handed_on_samples_ + options_.piece_samples) {
        handed_on_samples_ = samples;
        hand_on();
    }
}

// The plans thread is woken for each piece (and the caller for each room):
// a wake costs tens of microseconds of the waker's, but a piece waiting for
// the next costs the stages after it more.
void SpeakerStream::hand_on() {
    std::unique_lock lock(mutex_);
    open_ = false;
    ++given_;
    lock.unlock();
    changes_ready_.notify_one();
}

void SpeakerStream::finish() {
    if (finished_) return;
    finished_ = true;
    if (open_) hand_on();
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changes_ready_.notify_all();
    plans_ready_.notify_all();
    steps_ready_.notify_all();
    filtered_ready_.notify_all();
    checked_ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void SpeakerStream::make_plans() {
    for (;;) {
        std::unique_lock lock(mutex_);
        changes_ready_.wait(lock, [&] {
            return (planned_ < given_ && planned_ - summed_ < plans_.size()) ||
                   (closing_ && planned_ == given_);
        });
        if (planned_ == given_) {
            plans_done_ = true;
            plans_ready_.notify_all();
            return;
        }
        Piece& piece = pieces_[planned_ % pieces_.size()];
        Plan& plan = plans_[planned_ % plans_.size()];
        lock.unlock();

        timeline_.insert(timeline_.end(), piece.changes.begin(), piece.changes.end());
        piece.marks.assign(recent_.begin(), recent_.end());
        piece.own = recent_.size();
        plan.steps.clear();
        plan.ends.clear();
        for (const Piece::Call& call : piece.calls) {
            const auto known =
                std::span(timeline_).first(size_t(call.changes_end - timeline_first_));
            for (;;) {
                Mark& mark = piece.marks.emplace_back(
                    renderer_, 0.0, Segment{call.until_ticks, call.changes_end, 0});
                mark.segment.samples =
                    renderer_.next_plan(known, call.until_ticks, timeline_first_, plan.steps);
                if (mark.segment.samples == 0) {
                    piece.marks.pop_back();
                    break;
                }
                plan.ends.push_back(plan.steps.size());
            }
        }
        // The last segments, for the next piece's warm-up: among the
        // piece's marks, which start with the last ones before it.
        const size_t warm = std::min(piece.marks.size(), options_.warm_up_segments);
        recent_.assign(piece.marks.end() - std::ptrdiff_t(warm), piece.marks.end());
        piece.first_change = piece.marks.empty() ? 0 : piece.marks[0].renderer.events_rendered();
        piece.changes.assign(
            timeline_.begin() + std::ptrdiff_t(piece.first_change - timeline_first_),
            timeline_.end());
        // The changes no mark needs again.
        const uint64_t needed = recent_.empty() ? renderer_.events_rendered()
                                                : recent_.front().renderer.events_rendered();
        timeline_.erase(timeline_.begin(),
                        timeline_.begin() + std::ptrdiff_t(needed - timeline_first_));
        timeline_first_ = needed;

        // Lanes of about the same length, each with its warm-up.
        piece.lanes.clear();
        const size_t own = piece.marks.size() - piece.own;
        const size_t lanes = std::min(own, lanes_a_piece);
        size_t at = 0;
        for (size_t j = 0; j < lanes; ++j) {
            Lane& lane = piece.lanes.emplace_back();
            lane.first = piece.own + own * j / lanes;
            lane.end = piece.own + own * (j + 1) / lanes;
            lane.warm = lane.first - std::min(lane.first, options_.warm_up_segments);
            lane.at = at;
            for (size_t k = lane.first; k < lane.end; ++k) at += piece.marks[k].segment.samples;
        }
        piece.sample_count = at;

        lock.lock();
        ++planned_;
        lock.unlock();
        plans_ready_.notify_one();
    }
}

void SpeakerStream::sum_steps() {
    for (;;) {
        std::unique_lock lock(mutex_);
        if (summed_ == planned_) {
            plans_ready_.wait(lock, [&] { return summed_ < planned_ || plans_done_; });
        }
        if (summed_ == planned_) {
            steps_done_ = true;
            steps_ready_.notify_all();
            return;
        }
        Piece& piece = pieces_[summed_ % pieces_.size()];
        const Plan& plan = plans_[summed_ % plans_.size()];
        lock.unlock();

        for (size_t k = 0; k < piece.own; ++k) piece.marks[k].integral = recent_integrals_[k];
        size_t from = 0;
        for (size_t k = piece.own; k < piece.marks.size(); ++k) {
            Mark& mark = piece.marks[k];
            mark.integral = integral_;
            const size_t count = mark.segment.samples, to = plan.ends[k - piece.own];
            layer_.lay_steps(std::span(plan.steps).subspan(from, to - from), carried_.data(), count,
                             steps_.data(), &touched_);
            from = to;
            for (const auto [first, end] : touched_) {
                const auto touched = std::span(steps_).subspan(first, end - first);
                integral_ = pc::SpeakerFilter::integral_after(integral_, touched);
                std::ranges::fill(touched, 0.0);  // the room all +0 again
            }
        }
        const size_t warm = std::min(piece.marks.size(), options_.warm_up_segments);
        recent_integrals_.clear();
        for (size_t k = piece.marks.size() - warm; k < piece.marks.size(); ++k)
            recent_integrals_.push_back(piece.marks[k].integral);

        lock.lock();
        ++summed_;
        lock.unlock();
        steps_ready_.notify_one();
        changes_ready_.notify_one();  // room for a plan
    }
}

void SpeakerStream::filter() {
    // A lane under way: its filters, its renderer and the segment it is in.
    struct Cursor {
        Lane* lane;
        pc::SpeakerRenderer renderer;
        pc::SpeakerFilter filter;
        size_t k, at;
        std::vector<double> steps = std::vector<double>(pc::SpeakerRenderer::steps_room, 0.0);
        std::vector<pc::SpeakerRenderer::Touched> touched;  // where steps is not all +0
        std::vector<int16_t> warm_samples;
        pc::SpeakerFilter::Run run{};
    };
    std::array<Cursor, lanes_a_piece> cursors;
    // Into the lane's next segment, if it has one (run.count is 0 if not).
    const auto next = [&](Piece& piece, Cursor& c) {
        c.run = {};
        if (c.k == c.lane->end) return;
        if (c.k == c.lane->first) c.lane->start = c.filter.state;
        const size_t count = piece.steps_of(c.k, c.renderer, c.steps, c.touched);
        int16_t* out = nullptr;
        if (c.k < c.lane->first) {
            c.warm_samples.resize(count);
            out = c.warm_samples.data();
        } else {
            out = &piece.samples[c.at];
            c.at += count;
        }
        c.run = {c.steps.data(), count, out};
    };
    const auto segment_done = [&](Piece& piece, Cursor& c) {
        for (const auto [from, to] : c.touched) std::fill(&c.steps[from], &c.steps[to], 0.0);
        if (c.k >= c.lane->first) c.lane->ends.push_back(c.filter.state);
        ++c.k;
        next(piece, c);
    };
    for (;;) {
        std::unique_lock lock(mutex_);
        steps_ready_.wait(lock, [&] { return taken_ < summed_ || steps_done_; });
        if (taken_ == summed_) return;
        Piece& piece = pieces_[taken_++ % pieces_.size()];
        lock.unlock();

        piece.samples.resize(piece.sample_count);

        const size_t lanes = piece.lanes.size();
        for (size_t j = 0; j < lanes; ++j) {
            Cursor& c = cursors[j];
            c.lane = &piece.lanes[j];
            c.lane->ends.clear();
            c.renderer = piece.marks[c.lane->warm].renderer;
            c.filter.state = {piece.marks[c.lane->warm].integral};
            c.k = c.lane->warm;
            c.at = c.lane->at;
            next(piece, c);
        }
        // The lanes together, four, two or one at a time as many have
        // samples left: when one's segment is through (a settled silence
        // passes quickly), its next goes beside the rest of the others'.
        for (;;) {
            std::array<Cursor*, lanes_a_piece> busy{};
            size_t n = 0;
            for (size_t j = 0; j < lanes; ++j)
                if (cursors[j].run.count) busy[n++] = &cursors[j];
            if (n == 0) break;
            if (n == 4) {
                pc::SpeakerFilter::run_four(
                    {&busy[0]->filter, &busy[1]->filter, &busy[2]->filter, &busy[3]->filter},
                    {&busy[0]->run, &busy[1]->run, &busy[2]->run, &busy[3]->run});
            } else if (n >= 2) {
                pc::SpeakerFilter::run_two(busy[0]->filter, busy[0]->run, busy[1]->filter,
                                           busy[1]->run);
            } else {
                busy[0]->filter.run(busy[0]->run.steps, busy[0]->run.count, busy[0]->run.samples);
                busy[0]->run.count = 0;
            }
            for (size_t j = 0; j < n; ++j)
                if (busy[j]->run.count == 0) segment_done(piece, *busy[j]);
        }

        lock.lock();
        piece.filtered = true;
        lock.unlock();
        filtered_ready_.notify_one();
    }
}

void SpeakerStream::check() {
    std::vector<double> steps;
    for (;;) {
        std::unique_lock lock(mutex_);
        filtered_ready_.wait(lock, [&] {
            return (checked_ < given_ && pieces_[checked_ % pieces_.size()].filtered) ||
                   (closing_ && checked_ == given_);
        });
        if (checked_ == given_) return;
        Piece& piece = pieces_[checked_ % pieces_.size()];
        lock.unlock();

        for (const Lane& lane : piece.lanes) {
            if (pc::identical(exact_.state, lane.start)) {
                ++counts_.exact_at_start;
                exact_.state = lane.ends.back();
                continue;
            }
            // Filtered again from the exact state until the two meet.
            pc::SpeakerRenderer renderer = piece.marks[lane.first].renderer;
            size_t at = lane.at;
            bool met = false;
            for (size_t k = lane.first; k < lane.end && !met; ++k) {
                const size_t count = piece.steps_of(k, renderer, steps);
                exact_.run(steps.data(), count, &piece.samples[at]);
                at += count;
                met = pc::identical(exact_.state, lane.ends[k - lane.first]);
            }
            ++(met ? counts_.exact_later : counts_.refiltered);
            if (met) exact_.state = lane.ends.back();
        }

        lock.lock();
        ++checked_;
        lock.unlock();
        checked_ready_.notify_one();
    }
}

void SpeakerStream::sink() {
    for (;;) {
        std::unique_lock lock(mutex_);
        checked_ready_.wait(lock,
                            [&] { return sunk_ < checked_ || (closing_ && sunk_ == given_); });
        if (sunk_ == checked_) return;
        Piece& piece = pieces_[sunk_ % pieces_.size()];
        lock.unlock();

        if (!piece.samples.empty()) sink_(piece.samples);

        lock.lock();
        piece.filtered = false;
        ++sunk_;
        lock.unlock();
        room_.notify_one();
    }
}

}  // namespace capture
