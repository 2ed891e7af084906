/*
 * Supplies the array-level building blocks that archetypes and the pipeline use to shape sound:
 * filtering, fading, mixing, limiting and a short pitched transient. The transient is made in two
 * stages, where a plan first takes the random draws and rendering then turns that plan into
 * samples without drawing. The functions keep no state between calls, so a filter run starts from
 * silence each time. Some change the caller's samples in place while others return a new array.
 */
#include "generators/polybuffer/primitives.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace tovra::poly {
namespace {

void require_positive_rate(int sr) {
    if (sr <= 0) throw std::invalid_argument("sample rate must be positive: " + std::to_string(sr));
}

// Transient kinds by their kind draw; every value other than 0 to 3 (4, and 5
// for a draw of exactly 1.0) is the click and ring.
constexpr int kPing = 0;
constexpr int kChirp = 1;
constexpr int kPingRow = 2;
constexpr int kSwell = 3;

}  // namespace

Signal smoothstep_np(std::span<const double> x, double a, double b) {
    Signal out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = smoothstep(x[i], a, b);
    return out;
}

Signal apply_lp(std::span<const double> x, double cutoff, int sr) {
    require_positive_rate(sr);
    // Written as a negated comparison so that NaN is rejected too.
    if (!(cutoff >= 0.0) || !std::isfinite(cutoff)) {
        throw std::invalid_argument("low-pass cutoff must be finite and not negative: " + std::to_string(cutoff));
    }
    // For 4000 Hz at 44100 Hz, a is about 0.566 and b0 about 0.434, so a unit step reads 0.434 on
    // its first sample and about 0.82 on its third.
    const double a = std::exp(-TAU * cutoff / static_cast<double>(sr));
    const double b0 = 1.0 - a;
    Signal y(x.size());
    double prev = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        prev = b0 * x[i] + a * prev;
        y[i] = prev;
    }
    return y;
}

void fade_edges(std::span<double> samples, int sr, double dur_sec) {
    require_positive_rate(sr);
    const auto n = static_cast<std::int64_t>(samples.size());
    std::int64_t fn = std::max<std::int64_t>(1, trunc_int(dur_sec * static_cast<double>(sr)));
    // Half the array at most, so the two ramps never overlap; with 0 or 1 samples this gives 0 and
    // the function returns.
    fn = std::min(fn, n / 2);
    if (fn <= 0) return;
    const double fnd = static_cast<double>(fn);
    // With fn = 4 the head gains are 0, 0.25, 0.5, 0.75 and the tail gains 0.75, 0.5, 0.25, 0, a
    // mirror image.
    for (std::int64_t j = 0; j < fn; ++j) {
        samples[static_cast<std::size_t>(j)] *= static_cast<double>(j) / fnd;
        samples[static_cast<std::size_t>(n - fn + j)] *= static_cast<double>(fn - 1 - j) / fnd;
    }
}

void paste_at(std::span<double> target, std::span<const double> source, std::int64_t start_idx, double gain) {
    const auto n = static_cast<std::int64_t>(target.size());
    const auto src_n = static_cast<std::int64_t>(source.size());
    if (start_idx >= n || start_idx + src_n <= 0) return;
    // For a target of 10 and a source of 4, start -1 adds source samples 1 to 3 at target 0 to 2,
    // and start 8 adds source samples 0 and 1 at target 8 and 9.
    const std::int64_t src_start = std::max<std::int64_t>(0, -start_idx);
    const std::int64_t src_end = std::min(src_n, n - start_idx);
    const std::int64_t dst_start = std::max<std::int64_t>(0, start_idx);
    for (std::int64_t j = 0; j < src_end - src_start; ++j) {
        target[static_cast<std::size_t>(dst_start + j)] += source[static_cast<std::size_t>(src_start + j)] * gain;
    }
}

void safety_clip(std::span<double> samples) {
    for (double& v : samples) {
        if (v > 0.98) {
            v = 0.98;
        } else if (v < -0.98) {
            v = -0.98;
        }
    }
}

TransientPlan draw_transient(DrawSource& rng, int sr) {
    require_positive_rate(sr);
    TransientPlan p;
    const double kind_draw = rng();
    p.kind = static_cast<int>(trunc_int(kind_draw * 5.0));
    const double dur_draw = rng();
    p.dur_sec = 0.005 + dur_draw * 0.02;
    p.n = trunc_int(p.dur_sec * static_cast<double>(sr));
    // Reached only at very low rates: at 100 Hz the shortest duration gives 0.5, cut to 0.
    // Returning here also shortens the draw sequence for whatever uses the generator next.
    if (p.n <= 0) return p;
    switch (p.kind) {
        case kPing: {
            const double u = rng();
            p.freq = 800.0 + u * 3000.0;
            break;
        }
        case kChirp: {
            const double u = rng();
            p.freq = 2500.0 + u * 4000.0;
            break;
        }
        case kPingRow: {
            p.slices = static_cast<int>(draw_int(rng, 2, 2));
            for (int k = 0; k < p.slices; ++k) {
                const double u = rng();
                p.slice_freq.push_back(1200.0 + u * 2500.0);
            }
            break;
        }
        case kSwell: {
            const double u = rng();
            p.freq = 1200.0 + u * 1800.0;
            break;
        }
        default: {
            const double sign_draw = rng();
            // The sign must be drawn before the ring frequency; swapping them changes the sound of
            // a seed.
            p.click = sign_draw < 0.5 ? 0.35 : -0.35;
            const double u = rng();
            p.freq = 1500.0 + u * 2500.0;
            break;
        }
    }
    return p;
}

Signal render_transient(const TransientPlan& p, int sr) {
    require_positive_rate(sr);
    if (p.n <= 0) return {};
    const std::int64_t n = p.n;
    Signal out(static_cast<std::size_t>(n), 0.0);
    switch (p.kind) {
        case kPing: {
            const double w = TAU * p.freq;
            for (std::int64_t i = 0; i < n; ++i) {
                const double t = time_at(i, sr);
                out[static_cast<std::size_t>(i)] = std::sin(w * t) * std::exp(-350.0 * t) * 0.4;
            }
            break;
        }
        case kChirp: {
            for (std::int64_t i = 0; i < n; ++i) {
                const double t = time_at(i, sr);
                // The phase is freq * t * exp(-120 t), which grows until t = 1/120 s, about 8.3
                // ms, and then shrinks. The heard pitch therefore falls to zero there and rises
                // again in longer chirps, under a decay already down to about 0.19.
                const double f = p.freq * std::exp(-120.0 * t);  // momentary frequency times time, by design
                out[static_cast<std::size_t>(i)] = std::sin(TAU * f * t) * std::exp(-200.0 * t) * 0.4;
            }
            break;
        }
        case kPingRow: {
            const std::int64_t ni = p.slices;
            // The second bound protects a plan that holds fewer frequencies than slices; with no
            // slices the loop ends before the division by ni.
            for (std::int64_t k = 0; k < ni && k < static_cast<std::int64_t>(p.slice_freq.size()); ++k) {
                // Starts are cut from k * n / ni rather than summed from the slice length, so
                // rounding does not pile up. With n = 500 and 3 slices they are 0, 166 and 333,
                // each 166 long, and sample 499 stays 0.
                const std::int64_t start = trunc_int(static_cast<double>(k * n) / static_cast<double>(ni));
                const std::int64_t length =
                    std::min(trunc_int(static_cast<double>(n) / static_cast<double>(ni)), n - start);
                const double w = TAU * p.slice_freq[static_cast<std::size_t>(k)];
                for (std::int64_t j = 0; j < length; ++j) {
                    // Time restarts at 0 in each slice, so each ping has its own attack and decay.
                    const double ts = time_at(j, sr);
                    out[static_cast<std::size_t>(start + j)] += std::sin(w * ts) * std::exp(-400.0 * ts) * 0.32;
                }
            }
            break;
        }
        case kSwell: {
            // With n = 100 the peak is at sample 85: a cubic rise leads up to it, then the decay
            // starts from exp(0) = 1, so the two halves meet without a jump. With n = 1 the peak
            // is 0 and the rising branch is not taken.
            const std::int64_t peak = trunc_int(0.85 * static_cast<double>(n));
            const double rise = static_cast<double>(std::max<std::int64_t>(1, peak));
            const double w = TAU * p.freq;
            for (std::int64_t i = 0; i < n; ++i) {
                const double t = time_at(i, sr);
                const double env = i < peak ? std::pow(static_cast<double>(i) / rise, 3.0)
                                            : std::exp(static_cast<double>(-(i - peak)) / sr * 350.0);
                out[static_cast<std::size_t>(i)] = std::sin(w * t) * env * 0.32;
            }
            break;
        }
        default: {
            // The click takes sample 0, where the ring's sine would be 0 anyway, and the ring
            // starts from sample 1.
            out[0] = p.click;
            const double w = TAU * p.freq;
            for (std::int64_t i = 1; i < n; ++i) {
                const double t = time_at(i, sr);
                out[static_cast<std::size_t>(i)] = std::sin(w * t) * std::exp(-280.0 * t) * 0.3;
            }
            break;
        }
    }
    return out;
}

Signal glitch_transient(DrawSource& rng, int sr) {
    const TransientPlan plan = draw_transient(rng, sr);
    return render_transient(plan, sr);
}

}  // namespace tovra::poly
