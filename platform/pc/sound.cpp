// SPDX-License-Identifier: MIT
// The speaker renderer.
#include "platform/pc/sound.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <numbers>
#include <span>

namespace pc {
namespace {

// The band-limited step: a Kaiser-windowed sinc cut off at 18 kHz, 48 taps,
// tabulated at 128 sub-sample phases (interpolated between them) and made
// causal by half its width. Each phase sums to exactly 1, so the steps add
// up to the true level with no drift.
constexpr int taps = int(SpeakerRenderer::kernel_taps);
constexpr int half_taps = taps / 2;
constexpr int phases = 128;
constexpr double cutoff_hz = 18000;
constexpr double kaiser_beta = 8.0;

// A square wave above 30 kHz (divisor below 40) has nothing left below the
// kernel's cut-off but its mean: it is rendered as its duty.
constexpr uint16_t ultrasonic_divisor = 40;

double bessel_i0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

}  // namespace

// Phase p (of 0 to phases) holds the taps of a step at p / phases of a sample
// after a sample point, for the samples 1 to taps after it; a step between
// two phases is interpolated from the lower one by its slope, the next
// phase's taps less its own (the same doubles as taken at each step).
struct SpeakerRenderer::Kernel {
    std::vector<double> rows, slopes;
};

namespace {

std::shared_ptr<const SpeakerRenderer::Kernel> make_kernel(int rate_hz) {
    auto made = std::make_shared<SpeakerRenderer::Kernel>();
    std::vector<double>& kernel = made->rows;
    kernel.resize(size_t(phases + 1) * taps);
    const double fc = cutoff_hz / rate_hz;  // cycles per sample
    const double i0_beta = bessel_i0(kaiser_beta);
    for (int p = 0; p <= phases; ++p) {
        const double frac = double(p) / phases;
        double* row = &kernel[size_t(p) * taps];
        double sum = 0;
        for (int j = 0; j < taps; ++j) {
            const double x = (j + 1) - frac - half_taps;  // samples from the centre
            const double r = x / half_taps;
            double window = 0;
            if (std::abs(r) < 1) {
                window = (bessel_i0(kaiser_beta * std::sqrt(1 - r * r)) - 1) / (i0_beta - 1);
            }
            const double sinc =
                x == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * x) / (std::numbers::pi * x);
            row[j] = sinc * window;
            sum += row[j];
        }
        for (int j = 0; j < taps; ++j) row[j] /= sum;
    }
    made->slopes.resize(size_t(phases) * taps);
    for (size_t i = 0; i < made->slopes.size(); ++i) made->slopes[i] = kernel[i + taps] - kernel[i];
    return made;
}

// The usual rate's kernel is made once for every renderer.
std::shared_ptr<const SpeakerRenderer::Kernel> kernel_for(int rate_hz) {
    static const std::shared_ptr<const SpeakerRenderer::Kernel> usual = make_kernel(sound_rate_hz);
    return rate_hz == sound_rate_hz ? usual : make_kernel(rate_hz);
}

// A step's taps added into the steps: height * (row + w * slope) each, and
// for the usual heights of 1 and -1, whose products are exact, the row's
// value itself added or taken away. Four at a time with AVX2 where the
// processor has it (the same ops on each: no fused multiply-add).
template <int Sign>
inline void add_taps(double* into, const double* row, const double* slope, double w,
                     double height) {
    for (int j = 0; j < taps; ++j) {
        const double tap = row[j] + w * slope[j];
        if constexpr (Sign > 0) {
            into[j] += tap;
        } else if constexpr (Sign < 0) {
            into[j] -= tap;
        } else {
            into[j] += height * tap;
        }
    }
}
void add_step(double* into, const double* row, const double* slope, double w, double height) {
    if (height == 1) return add_taps<1>(into, row, slope, w, height);
    if (height == -1) return add_taps<-1>(into, row, slope, w, height);
    add_taps<0>(into, row, slope, w, height);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void add_step_avx2(double* into, const double* row, const double* slope,
                                           double w, double height) {
    if (height == 1) return add_taps<1>(into, row, slope, w, height);
    if (height == -1) return add_taps<-1>(into, row, slope, w, height);
    add_taps<0>(into, row, slope, w, height);
}
using AddStep = void (*)(double*, const double*, const double*, double, double);
const AddStep add_step_here = __builtin_cpu_supports("avx2") ? add_step_avx2 : add_step;
#else
constexpr auto add_step_here = add_step;
#endif

// Timer 2 in mode 3 is high for the first (N + 1) / 2 counts and low for the
// rest; a count of 0 is 65,536.
uint32_t count_of(uint16_t divisor) {
    return divisor == 0 ? 65536u : divisor;
}
uint32_t high_counts(uint16_t divisor) {
    return (count_of(divisor) + 1) / 2;
}
uint32_t low_counts(uint16_t divisor) {
    return count_of(divisor) / 2;
}
bool square_mode(uint8_t mode) {
    return (mode & 3) == 3;
}
bool ultrasonic(uint16_t divisor) {
    return divisor != 0 && divisor < ultrasonic_divisor;
}

}  // namespace

SpeakerRenderer::SpeakerRenderer(int rate_hz)
    : rate_hz_(rate_hz), kernel_(kernel_for(rate_hz)), pending_(taps, 0.0), filter_(rate_hz) {}

double SpeakerRenderer::speaker_level() const {
    if ((port61_ & 2) == 0) return 0;
    if ((port61_ & 1) == 0 || !square_mode(mode_)) return 1;  // gate closed: output high
    if (ultrasonic(divisor_)) return double(high_counts(divisor_)) / count_of(divisor_);
    return timer_out_ ? 1 : 0;
}

// The count is loaded at the next timer clock after the gate opens, and the
// output starts high.
void SpeakerRenderer::start_counting(uint64_t time) {
    timer_out_ = true;
    counting_ = square_mode(mode_) && !ultrasonic(divisor_);
    const uint64_t clock = (time + master_per_pit - 1) / master_per_pit * master_per_pit;
    next_edge_ = clock + high_counts(divisor_) * master_per_pit;
}

// A new count takes effect at the end of the half-cycle under way.
void SpeakerRenderer::edge() {
    timer_out_ = !timer_out_;
    if (ultrasonic(divisor_)) {
        counting_ = false;
        return;
    }
    next_edge_ += (timer_out_ ? high_counts(divisor_) : low_counts(divisor_)) * master_per_pit;
}

void SpeakerRenderer::apply(const SpeakerEvent& event) {
    const bool gate_was = port61_ & 1, gate = event.port61 & 1;
    const bool mode_changed = event.timer2_mode != mode_;
    const bool was_ultrasonic = ultrasonic(divisor_);
    port61_ = event.port61;
    divisor_ = event.divisor;
    mode_ = event.timer2_mode;
    if (!gate) {
        counting_ = false;
        timer_out_ = true;
    } else if (!gate_was || mode_changed || (was_ultrasonic && !ultrasonic(divisor_))) {
        start_counting(event.time);
    }
}

void SpeakerRenderer::step(uint64_t time, double level) {
    if (level == level_) return;
    const double height = level - level_;
    level_ = level;
    // In 64 bits for the first seven hours (a division by a constant).
    const unsigned __int128 scaled = (unsigned __int128)time * unsigned(rate_hz_);
    const bool narrow = uint64_t(scaled >> 64) == 0;
    const uint64_t whole = narrow ? uint64_t(scaled) / master_hz : uint64_t(scaled / master_hz);
    const uint64_t rest = narrow ? uint64_t(scaled) % master_hz : uint64_t(scaled % master_hz);
    const double frac = double(rest) / double(master_hz);
    const double position = frac * phases;
    const int phase = std::min(int(position), phases - 1);
    const double w = position - phase;
    const size_t row = size_t(phase) * taps;
    plan_->push_back({uint32_t(whole + 1 - next_sample_), uint32_t(row), w, height});
}

size_t SpeakerRenderer::segment_count(uint64_t until_ticks) const {
    const uint64_t end =
        uint64_t((unsigned __int128)until_ticks * unsigned(rate_hz_) / master_hz) + 1;
    if (next_sample_ >= end) return 0;
    return size_t(std::min<uint64_t>(end - next_sample_, segment_samples));
}

size_t SpeakerRenderer::next_steps(std::span<const SpeakerEvent> all_events, uint64_t until_ticks,
                                   uint64_t first_event, std::vector<double>& steps,
                                   std::vector<Touched>* touched) {
    const size_t count = segment_count(until_ticks);
    if (count == 0) return 0;
    // The segment and the kernel's width after it, which the steps near its
    // end reach into: carried over to the next segment as pending_.
    const size_t at = steps.size();
    steps.resize(at + count + taps);
    make_segment(all_events, until_ticks, first_event, &steps[at], count, touched);
    steps.resize(at + count);
    return count;
}

size_t SpeakerRenderer::next_steps_over_zeros(std::span<const SpeakerEvent> all_events,
                                              uint64_t until_ticks, uint64_t first_event,
                                              std::span<double> room,
                                              std::vector<Touched>& touched) {
    const size_t count = segment_count(until_ticks);
    if (count == 0) return 0;
    make_segment(all_events, until_ticks, first_event, room.first(count + taps).data(), count,
                 &touched);
    return count;
}

// The segment's steps into work (count and the kernel's width after it,
// all +0), the width after it then kept in pending_ and work's +0 again.
void SpeakerRenderer::make_segment(std::span<const SpeakerEvent> all_events, uint64_t until_ticks,
                                   uint64_t first_event, double* work, size_t count,
                                   std::vector<Touched>* touched) {
    segment_plan_.clear();
    plan_segment(all_events, until_ticks, first_event, count, segment_plan_);
    lay_steps(segment_plan_, pending_.data(), count, work, touched);
}

size_t SpeakerRenderer::next_plan(std::span<const SpeakerEvent> all_events, uint64_t until_ticks,
                                  uint64_t first_event, std::vector<PlannedStep>& plan) {
    const size_t count = segment_count(until_ticks);
    if (count == 0) return 0;
    const size_t first = plan.size();
    plan_segment(all_events, until_ticks, first_event, count, plan);
    // What the whole segment's steps would carry on: the steps carried into
    // it and the changes' taps, laid in the same order over its last
    // kernel width and the next. The taps that end before are left out.
    std::array<double, 2 * taps> window{};
    const size_t start = count > size_t(taps) ? count - taps : 0;
    for (size_t j = start; j < size_t(taps); ++j) window[j - start] = pending_[j];
    for (const PlannedStep& s : std::span(plan).subspan(first)) {
        if (s.at + size_t(taps) <= count) continue;
        add_step_here(&window[s.at - start], &kernel_->rows[s.row], &kernel_->slopes[s.row], s.w,
                      s.height);
    }
    std::copy_n(&window[count - start], taps, pending_.begin());
    return count;
}

void SpeakerRenderer::lay_steps(std::span<const PlannedStep> plan, double* carried, size_t count,
                                double* room, std::vector<Touched>* touched) const {
    std::copy_n(carried, taps, room);
    if (touched) {
        touched->clear();
        const auto nonzero =
            std::find_if(std::reverse_iterator(carried + taps), std::reverse_iterator(carried),
                         [](double step) { return step != 0; });
        const size_t to = std::min(size_t(std::reverse_iterator(carried) - nonzero), count);
        if (to > 0) touched->push_back({0, to});
    }
    for (const PlannedStep& s : plan) {
        add_step_here(room + s.at, &kernel_->rows[s.row], &kernel_->slopes[s.row], s.w, s.height);
        if (!touched) continue;
        const size_t to = std::min(s.at + size_t(taps), count);
        if (!touched->empty() && s.at <= touched->back().to) {
            touched->back().to = std::max(touched->back().to, to);
        } else if (s.at < to) {
            touched->push_back({s.at, to});
        }
    }
    std::copy_n(room + count, taps, carried);
    std::fill_n(room + count, taps, 0.0);
}

// Moves on over the segment's changes and the square wave's edges, planning
// their steps.
void SpeakerRenderer::plan_segment(std::span<const SpeakerEvent> all_events, uint64_t until_ticks,
                                   uint64_t first_event, size_t count,
                                   std::vector<PlannedStep>& plan) {
    // The changes not rendered yet; those forgotten before this renderer read
    // them are passed over.
    next_event_ = std::max(next_event_, first_event);
    const std::span<const SpeakerEvent> events =
        all_events.subspan(std::min(size_t(next_event_ - first_event), all_events.size()));
    size_t next = 0;
    const uint64_t block_end = next_sample_ + count;
    plan_ = &plan;
    // Changes up to the time rendered, whose steps begin inside this segment.
    const auto in_block = [&](uint64_t time) {
        return (unsigned __int128)time * unsigned(rate_hz_) <
               (unsigned __int128)block_end * master_hz;
    };
    for (;;) {
        const bool event_due = next < events.size() && events[next].time <= until_ticks;
        const bool edge_due = counting_ && next_edge_ <= until_ticks;
        if (!event_due && !edge_due) break;
        const bool take_edge = edge_due && (!event_due || next_edge_ <= events[next].time);
        const uint64_t time = take_edge ? next_edge_ : events[next].time;
        if (!in_block(time)) break;
        if (take_edge) {
            edge();
        } else {
            apply(events[next++]);
            ++next_event_;
        }
        step(time, speaker_level());
    }
    plan_ = nullptr;
    next_sample_ = block_end;
}

void SpeakerRenderer::render(const std::vector<SpeakerEvent>& events, uint64_t until_ticks,
                             std::vector<int16_t>& out, uint64_t first_event) {
    for (;;) {
        steps_.clear();
        const size_t count = next_steps(events, until_ticks, first_event, steps_);
        if (count == 0) return;
        const size_t first = out.size();
        out.resize(first + count);
        filter_.run(steps_.data(), count, out.data() + first);
    }
}

}  // namespace pc
