// SPDX-License-Identifier: MIT
// Test helpers: measurements of rendered sound (pitch, onsets, spectrum).
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace audio_test {

// Normalised autocorrelation of x at a lag, over the first n samples.
inline double correlation(const std::vector<double>& x, size_t lag, size_t n) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < n; ++i) {
        xy += x[i] * x[i + lag];
        xx += x[i] * x[i];
        yy += x[i + lag] * x[i + lag];
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

// The peak of r around lag, refined by a parabola through its neighbours.
inline double refined_peak(const std::vector<double>& x, size_t from, size_t to, size_t n) {
    size_t best = from;
    double best_r = -2;
    std::vector<double> r(to + 2, 0.0);
    for (size_t lag = from - 1; lag <= to + 1; ++lag) r[lag] = correlation(x, lag, n);
    for (size_t lag = from; lag <= to; ++lag) {
        if (r[lag] > best_r) best_r = r[lag], best = lag;
    }
    const double a = r[best - 1], b = r[best], c = r[best + 1];
    const double denom = a - 2 * b + c;
    return double(best) + (denom != 0 ? 0.5 * (a - c) / denom : 0);
}

// Pitch by normalised autocorrelation: the first peak near the strongest one
// between the periods of max_hz and min_hz, then, for precision, the peak
// of as many whole periods as a third of the samples holds.
inline double pitch_hz(std::span<const int16_t> samples, int rate, double min_hz, double max_hz) {
    double mean = 0;
    for (int16_t s : samples) mean += s;
    mean /= double(samples.size());
    std::vector<double> x(samples.size());
    for (size_t i = 0; i < x.size(); ++i) x[i] = samples[i] - mean;
    const size_t lo = size_t(rate / max_hz), hi = size_t(rate / min_hz) + 1;
    if (hi * 3 >= x.size()) return 0;
    const size_t n = x.size() * 2 / 3 - 2;
    std::vector<double> r(hi + 2, 0.0);
    for (size_t lag = lo - 1; lag <= hi + 1; ++lag) r[lag] = correlation(x, lag, n);
    double best = 0;
    for (size_t lag = lo; lag <= hi; ++lag) best = std::max(best, r[lag]);
    for (size_t lag = lo; lag <= hi; ++lag) {
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            const double period = refined_peak(x, lag, lag, n);
            const size_t periods = std::max<size_t>(1, size_t(double(x.size()) / 3 / period));
            const size_t around = size_t(std::lround(double(periods) * period));
            const size_t slack = std::max<size_t>(1, lag / 8);
            return rate * double(periods) / refined_peak(x, around - slack, around + slack, n);
        }
    }
    return 0;
}

// Sample indices where the sound starts: the first sample louder than `loud`
// after at least `quiet_samples` samples all quieter than `quiet`.
inline std::vector<size_t> onsets(std::span<const int16_t> x, int quiet, int loud,
                                  size_t quiet_samples) {
    std::vector<size_t> found;
    size_t quiet_run = quiet_samples;  // the sound starts from silence
    bool armed = true;
    for (size_t i = 0; i < x.size(); ++i) {
        const int level = std::abs(int(x[i]));
        if (armed && level > loud) {
            found.push_back(i);
            armed = false;
        }
        quiet_run = level < quiet ? quiet_run + 1 : 0;
        if (quiet_run >= quiet_samples) armed = true;
    }
    return found;
}

// Sample indices of the steepest rise of each upward step: local maxima of
// the first difference above min_rise, at least min_gap samples apart.
inline std::vector<size_t> rising_edges(std::span<const int16_t> x, int min_rise, size_t min_gap) {
    std::vector<size_t> found;
    for (size_t i = 1; i + 1 < x.size(); ++i) {
        const int d = x[i] - x[i - 1];
        if (d < min_rise || d < x[i + 1] - x[i] || d < x[i - 1] - (i > 1 ? x[i - 2] : x[i - 1])) {
            continue;
        }
        if (!found.empty() && i - found.back() < min_gap) continue;
        found.push_back(i);
    }
    return found;
}

// Power spectrum of the first 2^k samples under a Blackman-Harris window;
// bin b is b * rate / size Hz.
inline std::vector<double> power_spectrum(std::span<const int16_t> samples) {
    size_t n = 1;
    while (n * 2 <= samples.size()) n *= 2;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * double(i) / double(n);
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[i] = samples[i] * w;
    }
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * std::numbers::pi / double(len);
        const std::complex<double> wl(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    std::vector<double> power(n / 2);
    for (size_t b = 0; b < n / 2; ++b) power[b] = std::norm(a[b]);
    return power;
}

}  // namespace audio_test
