// SPDX-License-Identifier: MIT
// The speaker renderer.
#include "platform/pc/sound.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <span>

namespace pc {
namespace {

// The band-limited step: a Kaiser-windowed sinc cut off at 18 kHz, 48 taps,
// tabulated at 128 sub-sample phases (interpolated between them) and made
// causal by half its width. Each phase sums to exactly 1, so the steps add
// up to the true level with no drift.
constexpr int half_taps = 24;
constexpr int taps = 2 * half_taps;
constexpr int phases = 128;
constexpr double cutoff_hz = 18000;
constexpr double kaiser_beta = 8.0;

constexpr double high_pass_hz = 120;
constexpr double low_pass_hz = 4000;
constexpr double gain = 20000;  // a square wave peaks near +-10,000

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

// std::lround, clamped to 16 bits, without the library call: a sample is
// made 48,000 times a second of demo time.
int16_t to_sample(double y) {
    const double clamped = std::clamp(y, -32768.0, 32767.0);
    auto whole = int32_t(clamped);  // towards zero
    const double rest = clamped - whole;
    if (rest >= 0.5) ++whole;
    if (rest <= -0.5) --whole;
    return int16_t(whole);
}

}  // namespace

// Below this a filter's state has decayed to nothing: it is kept at zero
// rather than crawl through denormals.
constexpr double flush_level = 1e-30;
// Below this both filters' outputs are settled: a silence after them is
// silent, and passed over.
constexpr double settled_level = 1e-24;

// Rare, so a branch keeps the test off the filter's chain of dependent steps.
inline double flushed(double z) {
    if (std::abs(z) < flush_level) [[unlikely]] {
        asm volatile("");
        return 0;
    }
    return z;
}

namespace {

// A biquad section, transposed direct form II: its coefficients and state.
struct Section {
    SpeakerFilter::Biquad c;
    double z1, z2;
    double run(double x) {
        const double y = c.b0 * x + z1;
        z1 = flushed(c.b1 * x - c.a1 * y + z2);
        z2 = flushed(c.b2 * x - c.a2 * y);
        return y;
    }
};

}  // namespace

SpeakerFilter::SpeakerFilter(int rate_hz) {
    const double q = std::numbers::sqrt2 / 2;
    const auto design = [&](double hz, bool high) {
        const double w0 = 2 * std::numbers::pi * hz / rate_hz;
        const double alpha = std::sin(w0) / (2 * q), c = std::cos(w0), a0 = 1 + alpha;
        Biquad f;
        f.b0 = (high ? (1 + c) / 2 : (1 - c) / 2) / a0;
        f.b1 = (high ? -(1 + c) : 1 - c) / a0;
        f.b2 = f.b0;
        f.a1 = -2 * c / a0;
        f.a2 = (1 - alpha) / a0;
        return f;
    };
    high_pass_ = design(high_pass_hz, true);
    low_pass_ = design(low_pass_hz, false);
}

// The filters work on copies in locals, which the compiler keeps in
// registers: through the members every sample would wait for a store and a
// load of the state.
//
// Once the filters have settled in a silence, every sample is 0 and the
// exact filters would move their state by less than settled_level until the
// next step: those samples are 0 and the state is held. That is far too
// little to change any sample to come (a step of the output is 1 / gain),
// and it spares most of the filtering of the silences between the scenes'
// tunes. The samples are the same to the byte as filtering every one (a
// 20-pass recording compared whole).
void SpeakerFilter::run(const double* steps, size_t count, int16_t* samples) {
    double integral = state.integral;
    Section high{high_pass_, state.high_z1, state.high_z2};
    Section low{low_pass_, state.low_z1, state.low_z2};
    for (size_t i = 0; i < count;) {
        integral += steps[i];
        const double high_out = high.run(integral);
        const double low_out = low.run(high_out);
        samples[i++] = to_sample(gain * low_out);
        if (std::abs(high_out) < settled_level && std::abs(low_out) < settled_level) {
            while (i < count && steps[i] == 0) samples[i++] = 0;
        }
    }
    state = {integral, high.z1, high.z2, low.z1, low.z2};
}

#if defined(__SSE2__)

// Both in the two halves of SSE2 registers, each op the scalar one in each
// half (IEEE arithmetic, no fused steps), so each half makes what run()
// makes; the flush is a mask here, as branches would serve both or
// neither. A settled silence is passed over one at a time.
void SpeakerFilter::run_two(SpeakerFilter& a, Run& a_run, SpeakerFilter& b, Run& b_run) {
    const double* const a_steps = a_run.steps;
    const double* const b_steps = b_run.steps;
    int16_t* const a_samples = a_run.samples;
    int16_t* const b_samples = b_run.samples;
    const size_t a_count = a_run.count, b_count = b_run.count;
    const auto both = [](double x) { return _mm_set1_pd(x); };
    const __m128d abs_mask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const auto flush = [&](__m128d z) {
        return _mm_andnot_pd(_mm_cmplt_pd(_mm_and_pd(z, abs_mask), both(flush_level)), z);
    };
    const Biquad& h = a.high_pass_;
    const Biquad& l = a.low_pass_;
    const __m128d hb0 = both(h.b0), hb1 = both(h.b1), hb2 = both(h.b2), ha1 = both(h.a1),
                  ha2 = both(h.a2), lb0 = both(l.b0), lb1 = both(l.b1), lb2 = both(l.b2),
                  la1 = both(l.a1), la2 = both(l.a2);
    __m128d integral = _mm_set_pd(b.state.integral, a.state.integral);
    __m128d hz1 = _mm_set_pd(b.state.high_z1, a.state.high_z1);
    __m128d hz2 = _mm_set_pd(b.state.high_z2, a.state.high_z2);
    __m128d lz1 = _mm_set_pd(b.state.low_z1, a.state.low_z1);
    __m128d lz2 = _mm_set_pd(b.state.low_z2, a.state.low_z2);
    size_t i = 0, j = 0;
    while (i < a_count && j < b_count) {
        integral = _mm_add_pd(integral, _mm_set_pd(b_steps[j], a_steps[i]));
        const __m128d hy = _mm_add_pd(_mm_mul_pd(hb0, integral), hz1);
        hz1 = flush(_mm_add_pd(_mm_sub_pd(_mm_mul_pd(hb1, integral), _mm_mul_pd(ha1, hy)), hz2));
        hz2 = flush(_mm_sub_pd(_mm_mul_pd(hb2, integral), _mm_mul_pd(ha2, hy)));
        const __m128d ly = _mm_add_pd(_mm_mul_pd(lb0, hy), lz1);
        lz1 = flush(_mm_add_pd(_mm_sub_pd(_mm_mul_pd(lb1, hy), _mm_mul_pd(la1, ly)), lz2));
        lz2 = flush(_mm_sub_pd(_mm_mul_pd(lb2, hy), _mm_mul_pd(la2, ly)));
        // to_sample() in each half.
        const __m128d clamped =
            _mm_min_pd(_mm_max_pd(_mm_mul_pd(both(gain), ly), both(-32768.0)), both(32767.0));
        const __m128i whole = _mm_cvttpd_epi32(clamped);
        const __m128d rest = _mm_sub_pd(clamped, _mm_cvtepi32_pd(whole));
        const __m128d up = _mm_and_pd(_mm_cmpge_pd(rest, both(0.5)), both(1.0));
        const __m128d down = _mm_and_pd(_mm_cmple_pd(rest, both(-0.5)), both(1.0));
        const __m128i rounded =
            _mm_cvttpd_epi32(_mm_sub_pd(_mm_add_pd(_mm_cvtepi32_pd(whole), up), down));
        a_samples[i++] = int16_t(_mm_cvtsi128_si32(rounded));
        b_samples[j++] = int16_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(rounded, 1)));
        const int settled = _mm_movemask_pd(
            _mm_and_pd(_mm_cmplt_pd(_mm_and_pd(hy, abs_mask), both(settled_level)),
                       _mm_cmplt_pd(_mm_and_pd(ly, abs_mask), both(settled_level))));
        if (settled) [[unlikely]] {
            if (settled & 1) {
                while (i < a_count && a_steps[i] == 0) a_samples[i++] = 0;
            }
            if (settled & 2) {
                while (j < b_count && b_steps[j] == 0) b_samples[j++] = 0;
            }
        }
    }
    const auto low_half = [](__m128d v) { return _mm_cvtsd_f64(v); };
    const auto high_half = [](__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); };
    a.state = {low_half(integral), low_half(hz1), low_half(hz2), low_half(lz1), low_half(lz2)};
    b.state = {high_half(integral), high_half(hz1), high_half(hz2), high_half(lz1), high_half(lz2)};
    a_run = {a_steps + i, a_count - i, a_samples + i};
    b_run = {b_steps + j, b_count - j, b_samples + j};
}

#else

void SpeakerFilter::run_two(SpeakerFilter& a, Run& a_run, SpeakerFilter& b, Run& b_run) {
    a.run(a_run.steps, a_run.count, a_run.samples);
    b.run(b_run.steps, b_run.count, b_run.samples);
    a_run = {a_run.steps + a_run.count, 0, a_run.samples + a_run.count};
    b_run = {b_run.steps + b_run.count, 0, b_run.samples + b_run.count};
}

#endif

namespace {

// The running sum's steps are looked at this many at a time.
constexpr size_t sum_block = 8;

// sum_block steps, all +0: every bit 0.
bool all_plus_zero(const double* steps) {
    static_assert(sum_block == 8);
#if defined(__SSE2__)
    const __m128d any = _mm_or_pd(_mm_or_pd(_mm_loadu_pd(steps), _mm_loadu_pd(steps + 2)),
                                  _mm_or_pd(_mm_loadu_pd(steps + 4), _mm_loadu_pd(steps + 6)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castpd_si128(any), _mm_setzero_si128())) == 0xFFFF;
#else
    uint64_t any = 0;
    for (size_t k = 0; k < sum_block; ++k) {
        uint64_t bits = 0;  // std::bit_cast, which not every library here has
        std::memcpy(&bits, &steps[k], sizeof bits);
        any |= bits;
    }
    return any == 0;
#endif
}

}  // namespace

// Adding a zero changes no sum that starts at +0 (it is never -0 after),
// so a block of eight that are all +0 is passed over in one test, and the
// zeros within a block with a step in it are added like the steps: four
// fifths of a long run's steps are zeros, in long runs, and the adds of
// the steps are a chain that no test may lengthen.
double SpeakerFilter::integral_after(double integral, std::span<const double> steps) {
    const double* step = steps.data();
    size_t i = 0;
    for (; i + sum_block <= steps.size(); i += sum_block) {
        if (all_plus_zero(&step[i])) continue;
        for (size_t k = 0; k < sum_block; ++k) integral += step[i + k];
    }
    for (; i < steps.size(); ++i) integral += step[i];
    return integral;
}

// The state is five doubles with nothing between them: their bytes compare
// them bit for bit (+0 and -0 differ, a NaN equals its own copy).
static_assert(sizeof(SpeakerFilter::State) == 5 * sizeof(double));
bool identical(const SpeakerFilter::State& a, const SpeakerFilter::State& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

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
    const size_t at = size_t(whole + 1 - next_sample_);
    add_step_here(work_ + at, &kernel_->rows[row], &kernel_->slopes[row], w, height);
    if (touched_) {
        const size_t to = std::min(at + taps, work_count_);
        if (!touched_->empty() && at <= touched_->back().to) {
            touched_->back().to = std::max(touched_->back().to, to);
        } else if (at < to) {
            touched_->push_back({at, to});
        }
    }
}

static_assert(SpeakerRenderer::kernel_taps == taps);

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
    std::fill_n(&room[count], taps, 0.0);  // now in pending_
    return count;
}

// The segment's steps into work (count and the kernel's width after it,
// all +0), the width after it then kept in pending_.
void SpeakerRenderer::make_segment(std::span<const SpeakerEvent> all_events, uint64_t until_ticks,
                                   uint64_t first_event, double* work, size_t count,
                                   std::vector<Touched>* touched) {
    // The changes not rendered yet; those forgotten before this renderer read
    // them are passed over.
    next_event_ = std::max(next_event_, first_event);
    const std::span<const SpeakerEvent> events =
        all_events.subspan(std::min(size_t(next_event_ - first_event), all_events.size()));
    size_t next = 0;
    const uint64_t block_end = next_sample_ + count;
    work_ = work;
    work_count_ = count;
    std::copy(pending_.begin(), pending_.end(), work_);
    touched_ = touched;
    if (touched) {
        touched->clear();
        const auto carried =
            std::find_if(pending_.rbegin(), pending_.rend(), [](double step) { return step != 0; });
        const size_t to = std::min(size_t(pending_.rend() - carried), count);
        if (to > 0) touched->push_back({0, to});
    }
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
    std::copy(work_ + count, work_ + count + taps, pending_.begin());
    touched_ = nullptr;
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
