// SPDX-License-Identifier: MIT
// The speaker's filters.
#include "platform/pc/speaker_filter.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>

namespace pc {
namespace {

constexpr double high_pass_hz = 120;
constexpr double low_pass_hz = 4000;
constexpr double gain = 20000;  // a square wave peaks near +-10,000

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

#if defined(__x86_64__)

namespace {

// run_two's steps in the four quarters of AVX2 registers (no fused
// multiply-add: the target leaves it out), each lane at its own place in
// its run. Between settled silences the lanes go on for as many samples as
// the shortest has left, without a test of the counts.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d all(double x) {
    return _mm256_set1_pd(x);
}
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d below(__m256d v, double level) {
    const __m256d abs_mask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    return _mm256_cmp_pd(_mm256_and_pd(v, abs_mask), all(level), _CMP_LT_OS);
}
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d flush(__m256d z) {
    return _mm256_andnot_pd(below(z, flush_level), z);
}

[[gnu::target("avx2")]] void filter_four_avx2(const SpeakerFilter::Biquad& h,
                                              const SpeakerFilter::Biquad& l,
                                              const std::array<SpeakerFilter*, 4>& filters,
                                              const std::array<SpeakerFilter::Run*, 4>& runs) {
    const __m256d hb0 = all(h.b0), hb1 = all(h.b1), hb2 = all(h.b2), ha1 = all(h.a1),
                  ha2 = all(h.a2), lb0 = all(l.b0), lb1 = all(l.b1), lb2 = all(l.b2),
                  la1 = all(l.a1), la2 = all(l.a2);
    alignas(32) double lanes[5][4];
    for (size_t k = 0; k < 4; ++k) {
        const SpeakerFilter::State& st = filters[k]->state;
        lanes[0][k] = st.integral;
        lanes[1][k] = st.high_z1;
        lanes[2][k] = st.high_z2;
        lanes[3][k] = st.low_z1;
        lanes[4][k] = st.low_z2;
    }
    __m256d integral = _mm256_load_pd(lanes[0]), hz1 = _mm256_load_pd(lanes[1]),
            hz2 = _mm256_load_pd(lanes[2]), lz1 = _mm256_load_pd(lanes[3]),
            lz2 = _mm256_load_pd(lanes[4]);
    const double *s0 = runs[0]->steps, *s1 = runs[1]->steps, *s2 = runs[2]->steps,
                 *s3 = runs[3]->steps;
    int16_t *o0 = runs[0]->samples, *o1 = runs[1]->samples, *o2 = runs[2]->samples,
            *o3 = runs[3]->samples;
    const double *e0 = s0 + runs[0]->count, *e1 = s1 + runs[1]->count, *e2 = s2 + runs[2]->count,
                 *e3 = s3 + runs[3]->count;
    for (;;) {
        size_t left = std::min(std::min(e0 - s0, e1 - s1), std::min(e2 - s2, e3 - s3));
        if (left == 0) break;
        int settled = 0;
        for (; left > 0 && !settled; --left) {
            integral = _mm256_add_pd(integral, _mm256_set_pd(*s3++, *s2++, *s1++, *s0++));
            const __m256d hy = _mm256_add_pd(_mm256_mul_pd(hb0, integral), hz1);
            hz1 = flush(_mm256_add_pd(
                _mm256_sub_pd(_mm256_mul_pd(hb1, integral), _mm256_mul_pd(ha1, hy)), hz2));
            hz2 = flush(_mm256_sub_pd(_mm256_mul_pd(hb2, integral), _mm256_mul_pd(ha2, hy)));
            const __m256d ly = _mm256_add_pd(_mm256_mul_pd(lb0, hy), lz1);
            lz1 = flush(
                _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(lb1, hy), _mm256_mul_pd(la1, ly)), lz2));
            lz2 = flush(_mm256_sub_pd(_mm256_mul_pd(lb2, hy), _mm256_mul_pd(la2, ly)));
            // to_sample() in each quarter.
            const __m256d clamped = _mm256_min_pd(
                _mm256_max_pd(_mm256_mul_pd(all(gain), ly), all(-32768.0)), all(32767.0));
            const __m128i whole = _mm256_cvttpd_epi32(clamped);
            const __m256d rest = _mm256_sub_pd(clamped, _mm256_cvtepi32_pd(whole));
            const __m256d up = _mm256_and_pd(_mm256_cmp_pd(rest, all(0.5), _CMP_GE_OS), all(1.0));
            const __m256d down =
                _mm256_and_pd(_mm256_cmp_pd(rest, all(-0.5), _CMP_LE_OS), all(1.0));
            const __m128i rounded = _mm256_cvttpd_epi32(
                _mm256_sub_pd(_mm256_add_pd(_mm256_cvtepi32_pd(whole), up), down));
            *o0++ = int16_t(_mm_cvtsi128_si32(rounded));
            *o1++ = int16_t(_mm_extract_epi32(rounded, 1));
            *o2++ = int16_t(_mm_extract_epi32(rounded, 2));
            *o3++ = int16_t(_mm_extract_epi32(rounded, 3));
            settled = _mm256_movemask_pd(
                _mm256_and_pd(below(hy, settled_level), below(ly, settled_level)));
        }
        if (settled) {
            const auto pass_over = [](const double*& s, const double* e, int16_t*& o) {
                while (s < e && *s == 0) {
                    ++s;
                    *o++ = 0;
                }
            };
            if (settled & 1) pass_over(s0, e0, o0);
            if (settled & 2) pass_over(s1, e1, o1);
            if (settled & 4) pass_over(s2, e2, o2);
            if (settled & 8) pass_over(s3, e3, o3);
        }
    }
    _mm256_store_pd(lanes[0], integral);
    _mm256_store_pd(lanes[1], hz1);
    _mm256_store_pd(lanes[2], hz2);
    _mm256_store_pd(lanes[3], lz1);
    _mm256_store_pd(lanes[4], lz2);
    const std::array<const double*, 4> ends = {s0, s1, s2, s3};
    const std::array<int16_t*, 4> outs = {o0, o1, o2, o3};
    for (size_t k = 0; k < 4; ++k) {
        filters[k]->state = {lanes[0][k], lanes[1][k], lanes[2][k], lanes[3][k], lanes[4][k]};
        SpeakerFilter::Run& run = *runs[k];
        run = {ends[k], run.count - size_t(ends[k] - run.steps), outs[k]};
    }
}

}  // namespace

#endif

void SpeakerFilter::run_four(const std::array<SpeakerFilter*, 4>& filters,
                             const std::array<Run*, 4>& runs) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        const SpeakerFilter& f = *filters[0];
        return filter_four_avx2(f.high_pass_, f.low_pass_, filters, runs);
    }
#endif
    run_two(*filters[0], *runs[0], *filters[1], *runs[1]);
    run_two(*filters[2], *runs[2], *filters[3], *runs[3]);
}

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

}  // namespace pc
