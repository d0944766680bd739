// SPDX-License-Identifier: MIT
#include "platform/capture/speaker_stream.h"

#include <algorithm>

namespace capture {

struct SpeakerStream::Piece {
    struct Call {
        uint64_t until_ticks;
        uint64_t changes_end;  // the changes known then, counted from the first
    };
    // render()'s: its calls and the changes they brought; then the steps
    // thread's: the changes from the warm-up's renderer's next on.
    std::vector<Call> calls;
    std::vector<pc::SpeakerEvent> changes;
    // The warm-up (the last segments before the piece), then the piece:
    // the renderer and the running sum at its start, its segments.
    pc::SpeakerRenderer renderer;
    double warm_integral = 0;
    std::vector<Segment> segments;
    size_t warm_segments = 0;
    uint64_t first_change = 0;  // the number of changes[0]
    // The worker's: the piece's samples, the renderer at its start, and the
    // filters' state at its start and at each of its segments' ends.
    std::vector<int16_t> samples;
    pc::SpeakerRenderer at_start;
    pc::SpeakerFilter::State start;
    std::vector<pc::SpeakerFilter::State> ends;
    bool filtered = false;

    // The next segment's steps, as the renderer made them.
    size_t steps_of(const Segment& segment, pc::SpeakerRenderer& from,
                    std::vector<double>& steps) const {
        steps.clear();
        const auto known = std::span(changes).first(size_t(segment.changes_end - first_change));
        return from.next_steps(known, segment.until_ticks, first_change, steps);
    }
};

unsigned speaker_stream_workers() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 3 ? cores - 3 : 1u, 1u, 4u);
}

SpeakerStream::SpeakerStream(Sink sink, Options options)
    : sink_(std::move(sink)), options_(options), pieces_(2 * options.workers + 2) {
    threads_.emplace_back(&SpeakerStream::make_steps, this);
    for (unsigned i = 0; i < options_.workers; ++i)
        threads_.emplace_back(&SpeakerStream::filter, this);
    threads_.emplace_back(&SpeakerStream::check_and_sink, this);
}

SpeakerStream::~SpeakerStream() {
    finish();
}

void SpeakerStream::render(std::span<const pc::SpeakerEvent> changes, uint64_t until_ticks) {
    if (!open_) {
        std::unique_lock lock(mutex_);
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

void SpeakerStream::hand_on() {
    const std::lock_guard lock(mutex_);
    open_ = false;
    ++given_;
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
    steps_ready_.notify_all();
    filtered_ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void SpeakerStream::make_steps() {
    for (;;) {
        std::unique_lock lock(mutex_);
        changes_ready_.wait(lock, [&] { return stepped_ < given_ || closing_; });
        if (stepped_ == given_) {
            steps_done_ = true;
            steps_ready_.notify_all();
            return;
        }
        Piece& piece = pieces_[stepped_ % pieces_.size()];
        lock.unlock();

        timeline_.insert(timeline_.end(), piece.changes.begin(), piece.changes.end());
        piece.renderer = recent_.empty() ? renderer_ : recent_.front().renderer;
        piece.warm_integral = recent_.empty() ? integral_ : recent_.front().integral;
        piece.segments.clear();
        for (const Mark& mark : recent_) piece.segments.push_back(mark.segment);
        piece.warm_segments = recent_.size();
        for (const Piece::Call& call : piece.calls) {
            const auto known =
                std::span(timeline_).first(size_t(call.changes_end - timeline_first_));
            for (;;) {
                Mark mark{renderer_, integral_, {call.until_ticks, call.changes_end, 0}};
                steps_.clear();
                mark.segment.samples =
                    renderer_.next_steps(known, call.until_ticks, timeline_first_, steps_);
                if (mark.segment.samples == 0) break;
                integral_ = pc::SpeakerFilter::integral_after(integral_, steps_);
                piece.segments.push_back(mark.segment);
                recent_.push_back(std::move(mark));
                if (recent_.size() > options_.warm_up_segments) recent_.pop_front();
            }
        }
        piece.first_change = piece.renderer.events_rendered();
        piece.changes.assign(
            timeline_.begin() + std::ptrdiff_t(piece.first_change - timeline_first_),
            timeline_.end());
        // The changes no mark needs again.
        const uint64_t needed = recent_.empty() ? renderer_.events_rendered()
                                                : recent_.front().renderer.events_rendered();
        timeline_.erase(timeline_.begin(),
                        timeline_.begin() + std::ptrdiff_t(needed - timeline_first_));
        timeline_first_ = needed;

        lock.lock();
        ++stepped_;
        steps_ready_.notify_one();
    }
}

void SpeakerStream::filter() {
    pc::SpeakerFilter filter;
    std::vector<double> steps;
    std::vector<int16_t> warm_samples;
    for (;;) {
        std::unique_lock lock(mutex_);
        steps_ready_.wait(lock, [&] { return taken_ < stepped_ || steps_done_; });
        if (taken_ == stepped_) return;
        Piece& piece = pieces_[taken_++ % pieces_.size()];
        lock.unlock();

        piece.samples.clear();
        piece.ends.clear();
        if (piece.segments.size() > piece.warm_segments) {
            pc::SpeakerRenderer& renderer = piece.renderer;
            filter.state = {piece.warm_integral};
            for (size_t k = 0; k < piece.segments.size(); ++k) {
                const bool own = k >= piece.warm_segments;
                if (k == piece.warm_segments) {
                    piece.at_start = renderer;
                    piece.start = filter.state;
                }
                const size_t count = piece.steps_of(piece.segments[k], renderer, steps);
                std::vector<int16_t>& out = own ? piece.samples : warm_samples;
                const size_t at = own ? out.size() : 0;
                out.resize(at + count);
                filter.run(steps.data(), count, &out[at]);
                if (own) piece.ends.push_back(filter.state);
            }
        }

        lock.lock();
        piece.filtered = true;
        filtered_ready_.notify_one();
    }
}

void SpeakerStream::check_and_sink() {
    std::vector<double> steps;
    for (;;) {
        std::unique_lock lock(mutex_);
        filtered_ready_.wait(lock, [&] {
            return (sunk_ < given_ && pieces_[sunk_ % pieces_.size()].filtered) ||
                   (closing_ && sunk_ == given_);
        });
        if (sunk_ == given_) return;
        Piece& piece = pieces_[sunk_ % pieces_.size()];
        lock.unlock();

        if (!piece.ends.empty()) {
            if (pc::identical(exact_.state, piece.start)) {
                ++counts_.exact_at_start;
                exact_.state = piece.ends.back();
            } else {
                // Filtered again from the exact state until the two meet.
                pc::SpeakerRenderer& renderer = piece.at_start;
                size_t at = 0;
                bool met = false;
                for (size_t k = piece.warm_segments; k < piece.segments.size() && !met; ++k) {
                    const size_t count = piece.steps_of(piece.segments[k], renderer, steps);
                    exact_.run(steps.data(), count, &piece.samples[at]);
                    at += count;
                    met = pc::identical(exact_.state, piece.ends[k - piece.warm_segments]);
                }
                ++(met ? counts_.exact_later : counts_.refiltered);
                if (met) exact_.state = piece.ends.back();
            }
            sink_(piece.samples);
        }

        lock.lock();
        piece.filtered = false;
        ++sunk_;
        room_.notify_one();
    }
}

}  // namespace capture
