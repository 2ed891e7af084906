/*
 * Synthesises the bank's fourteen short sounds, each a function that turns draws from the caller's
 * generator into n floats with the event at the front and silence after it. Most follow one path:
 * draw a length, draw pitch and shape, build the event, apply an envelope, draw a peak level,
 * normalise and pad. Archetypes 0 to 5 throw when the event does not fit, while most later ones
 * cut it to n. The generator is the only state shared between calls, so the number and order of
 * draws are part of the result, and each draw sits in its own statement to fix that order.
 */
#include "generators/micro/micro_archetypes.hpp"

// Precision rules of the bank, kept literally so that every file's bytes follow
// from its seed: draws and the scalars made from them are doubles; arrays are
// 32-bit floats. A scalar that scales an array is formed in double, left to
// right, then rounded to float once and multiplied in float; sines,
// exponentials and running sums over arrays are taken in float.

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "common/numeric.hpp"
#include "generators/micro/micro_constants.hpp"
#include "generators/micro/micro_signal.hpp"

namespace tovra::micro {
namespace {

using gen::DrawSource;

// Called before the first draw, so a refused rate leaves the generator where it was.
void check_rate(int sr) {
    if (sr <= 0) throw std::invalid_argument("micro archetype: the sample rate must be positive");
}

// max(floor, int(ms * sr / 1000)): the event length for a drawn duration in ms.
std::size_t event_length(double ms, long long floor_n, int sr) {
    // 17.5 ms at 44100 Hz is 771.75 and gives 771 samples. The floor matters only at low rates: 5
    // ms at 1000 Hz is 5 samples, raised to 20 for a floor of 20.
    return static_cast<std::size_t>(std::max(floor_n, truncate_to_integer(ms * sr / 1000.0)));
}

// The soft archetypes build their whole event and need room for it.
void require_room(std::size_t dur_n, std::size_t n, const char* name) {
    // An event of exactly n samples is allowed and leaves no silence after it.
    if (dur_n > n) {
        throw std::invalid_argument(std::string(name) + ": " + std::to_string(n) + " samples leave no room for an event of " +
                                    std::to_string(dur_n));
    }
}

float time_at(std::size_t k, float fsr) { return static_cast<float>(k) / fsr; }

// out = n zeros with the normalised event in its first samples.
std::vector<float> place(std::size_t n, const std::vector<float>& event) {
    // The copy has no bounds check, so the event must not be longer than n. Callers ensure this
    // with require_room or by cutting dur_n to n.
    std::vector<float> out(n, 0.0f);
    std::copy(event.begin(), event.end(), out.begin());
    return out;
}

// sig[k] = sin(w * t[k]) * env[k], w rounded once to float.
std::vector<float> windowed_sine(double omega, std::size_t dur_n, float fsr, const std::vector<float>& env) {
    // env must hold at least dur_n values. Time restarts at 0 here, so the sine starts at phase 0.
    const float w = static_cast<float>(omega);
    std::vector<float> sig(dur_n);
    for (std::size_t k = 0; k < dur_n; ++k) sig[k] = std::sin(w * time_at(k, fsr)) * env[k];
    return sig;
}

// Element-wise product, in float.
void multiply(std::vector<float>& sig, const std::vector<float>& env) {
    for (std::size_t k = 0; k < sig.size(); ++k) sig[k] *= env[k];
}

// exp(-k * rate / dur_n) for k = 0 .. dur_n - 1, in float.
std::vector<float> exp_decay(std::size_t dur_n, float rate) {
    // Starts at exactly 1 and ends just above exp(-rate), whatever the length. A zero dur_n gives
    // an empty envelope, as the loop that divides by len does not run.
    std::vector<float> env(dur_n);
    const float len = static_cast<float>(dur_n);
    for (std::size_t k = 0; k < dur_n; ++k) env[k] = std::exp((-static_cast<float>(k) * rate) / len);
    return env;
}

}  // namespace

namespace detail {

void quantize(std::span<float> sig, double levels) noexcept {
    const float l = static_cast<float>(levels);
    for (float& v : sig) v = std::nearbyint(v * l) / l;
}

}  // namespace detail

// 0: a sine grain under a Hann window, its pitch uniform on a log scale.
std::vector<float> gen_sine_grain(DrawSource& rng, std::size_t n, int sr) {
    check_rate(sr);
    const double r1 = rng();
    const std::size_t dur_n = event_length(5.0 + 25.0 * r1, 20, sr);
    require_room(dur_n, n, "gen_sine_grain");
    const double r2 = rng();
    // Interpolating the logarithm gives each octave equal weight: a draw of 0.5 gives about 935
    // Hz, the geometric mean, not the 1875 Hz midpoint.
    const double f0 = std::exp(std::log(250.0) + r2 * (std::log(3500.0) - std::log(250.0)));
    const std::vector<float> sig = windowed_sine(TAU * f0, dur_n, static_cast<float>(sr), env_raisedcos(dur_n));
    const double r3 = rng();
    const double target_peak = 0.1 + 0.08 * r3;
    return place(n, normalize_peak(sig, target_peak));
}

// 1: three inharmonic partials, fast attack, exponential decay.
std::vector<float> gen_soft_bell(DrawSource& rng, std::size_t n, int sr) {
    check_rate(sr);
    const double r1 = rng();
    const std::size_t dur_n = event_length(30.0 + 50.0 * r1, 64, sr);
    require_room(dur_n, n, "gen_soft_bell");
    const double r2 = rng();
    const double f0 = 300.0 + 900.0 * r2;
    const double r3 = rng();
    // The upper partials lie at 2.41 to 2.71 and 3.7 to 4.1 times f0, so the highest possible one
    // is 1200 * 4.1 = 4920 Hz.
    const double ratio2 = 2.41 + 0.3 * r3;
    const double r4 = rng();
    const double ratio3 = 3.7 + 0.4 * r4;
    const double ratios[3] = {1.0, ratio2, ratio3};
    const double amps[3] = {1.0, 0.45, 0.22};
    const float fsr = static_cast<float>(sr);
    std::vector<float> sig(dur_n, 0.0f);
    for (int p = 0; p < 3; ++p) {
        // The partials are summed in float, where the order of additions affects the last bits, so
        // the order of this loop is part of the output. The amplitudes add up to 1.67;
        // normalize_peak sets the final level.
        const float w = static_cast<float>(TAU * (f0 * ratios[p]));
        const float amp = static_cast<float>(amps[p]);
        for (std::size_t k = 0; k < dur_n; ++k) sig[k] += std::sin(w * time_at(k, fsr)) * amp;
    }
    multiply(sig, env_exp(dur_n, 0.02));
    const double r5 = rng();
    const double target_peak = 0.1 + 0.1 * r5;
    return place(n, normalize_peak(std::move(sig), target_peak));
}

// 2: a train of identical sine grains at a pulsar rate, under a Hann window.
std::vector<float> gen_pulsar(DrawSource& rng, std::size_t n, int sr) {
    check_rate(sr);
    const double r1 = rng();
    const std::size_t dur_n = event_length(40.0 + 40.0 * r1, 80, sr);
    require_room(dur_n, n, "gen_pulsar");
    const double r2 = rng();
    const double pulsar_rate = 20.0 + 60.0 * r2;
    const double r3 = rng();
    const double f0 = 400.0 + 1800.0 * r3;
    // A rate of 50 at 44100 Hz gives a period of 882 samples and a grain of 441, so half of each
    // period is silent. The floors of 8 and 4 keep both usable at low sample rates, and as a grain
    // is at most half a period, grains do not overlap.
    const std::size_t period_n = static_cast<std::size_t>(std::max(8LL, truncate_to_integer(sr / pulsar_rate)));
    const std::size_t grain_n = std::max<std::size_t>(4, period_n / 2);
    const float fsr = static_cast<float>(sr);
    // Built once and copied, so each grain starts at the same phase wherever it lands.
    const std::vector<float> grain = windowed_sine(TAU * f0, grain_n, fsr, env_raisedcos(grain_n));
    std::vector<float> sig(dur_n, 0.0f);
    // Strict test: a grain ending exactly on the event's last sample is not placed.
    for (std::size_t pos = 0; pos + grain_n < dur_n; pos += period_n) {
        for (std::size_t k = 0; k < grain_n; ++k) sig[pos + k] += grain[k];
    }
    // A second window over the whole train, on top of the one inside each grain, makes the train
    // swell and fade.
    multiply(sig, env_raisedcos(dur_n));
    const double r4 = rng();
    const double target_peak = 0.08 + 0.1 * r4;
    return place(n, normalize_peak(std::move(sig), target_peak));
}

// 3: a sine gliding linearly in frequency by one to three octaves, up or down.
std::vector<float> gen_chirp(DrawSource& rng, std::size_t n, int sr) {
    check_rate(sr);
    const double r1 = rng();
    const std::size_t dur_n = event_length(10.0 + 25.0 * r1, 32, sr);
    require_room(dur_n, n, "gen_chirp");
    const double r2 = rng();
    const double f_start = 200.0 + 2000.0 * r2;
    const double r3 = rng();
    const double octaves = 1.0 + 2.0 * r3;
    const double r4 = rng();
    // The same octave count multiplies or divides, so up and down glides span equal musical
    // intervals before the clamp.
    double f_end = r4 < 0.5 ? f_start * std::pow(2.0, octaves) : f_start / std::pow(2.0, octaves);
    // The clamp shortens only wide glides: 2200 Hz up three octaves would be 17600 and stops at
    // 8000, and 200 Hz down three would be 25 and stops at 80. One octave fits from any start
    // between 200 and 2200 Hz, so at least that much remains.
    f_end = std::max(80.0, std::min(8000.0, f_end));

    const float fsr = static_cast<float>(sr);
    // Taken from the whole sample count, not the drawn milliseconds, so the sweep fraction on the
    // last sample is (dur_n - 1) / dur_n, just short of f_end.
    const float span_s = static_cast<float>(static_cast<double>(dur_n) / sr);
    const float sweep = static_cast<float>(f_end - f_start);
    const float start = static_cast<float>(f_start);
    const float tau = static_cast<float>(TAU);
    const std::vector<float> env = env_raisedcos(dur_n);
    std::vector<float> sig(dur_n);
    float running = 0.0f;  // includes the current sample: the first phase is not 0
    for (std::size_t k = 0; k < dur_n; ++k) {
        const float f_inst = start + sweep * (time_at(k, fsr) / span_s);
        // Phase is accumulated in cycles, one sample's worth of the current frequency at a time.
        // Multiplying the changing frequency by the elapsed time instead would make the pitch
        // glide twice as far.
        running += f_inst / fsr;
        sig[k] = std::sin(tau * running) * env[k];
    }
    const double r5 = rng();
    const double target_peak = 0.08 + 0.08 * r5;
    return place(n, normalize_peak(std::move(sig), target_peak));
}

// 4: two equal sines a few hertz apart, beating.
std::vector<float> gen_micro_chime(DrawSource& rng, std::size_t n, int sr) {
    check_rate(sr);
    const double r1 = rng();
    const std::size_t dur_n = event_length(20.0 + 40.0 * r1, 50, sr);
    require_room(dur_n, n, "gen_micro_chime");
    const double r2 = rng();
    const double f0 = 600.0 + 1800.0 * r2;
    const double r3 = rng();
    // The beat rate is 4 to 16 Hz, a period of 250 to 62.5 ms. At 44.1 kHz the event lasts at most
    // 60 ms, so it holds less than one full beat and is heard as a slow change in level.
    const double detune = 4.0 + 12.0 * r3;
    const float fsr = static_cast<float>(sr);
    const float w1 = static_cast<float>(TAU * f0);
    const float w2 = static_cast<float>(TAU * (f0 + detune));
    const std::vector<float> env = env_exp(dur_n, 0.04);
    std::vector<float> sig(dur_n);
    for (std::size_t k = 0; k < dur_n; ++k) {
        const float t = time_at(k, fsr);
        // Halving the sum of two unit sines keeps it within -1 to 1 before the envelope.
        sig[k] = ((std::sin(w1 * t) + std::sin(w2 * t)) * 0.5f) * env[k];
    }
    const double r4 = rng();
    const double target_peak = 0.1 + 0.08 * r4;
    return place(n, normalize_peak(std::move(sig), target_peak));
}

// 5: a low sine and its octave, low-passed, with a fast decay.
std::vector<float> gen_tap(DrawSource& rng, std::size_t n, int sr) {
    check_rate(sr);
    const double r1 = rng();
    const std::size_t dur_n = event_length(15.0 + 25.0 * r1, 32, sr);
    require_room(dur_n, n, "gen_tap");
    const double r2 = rng();
    const double f0 = 180.0 + 350.0 * r2;
    const float fsr = static_cast<float>(sr);
    const float w1 = static_cast<float>(TAU * f0);
    const float w2 = static_cast<float>(TAU * f0 * 2.0);
    std::vector<float> sig(dur_n);
    for (std::size_t k = 0; k < dur_n; ++k) {
        const float t = time_at(k, fsr);
        sig[k] = std::sin(w1 * t) + std::sin(w2 * t) * 0.25f;
    }
    // The cutoff follows the pitch, two octaves above f0, from 720 to 2120 Hz, so low and high
    // taps are filtered alike.
    const Biquad lp = biquad_lpf(f0 * 4.0, 0.9, sr);
    sig = filt(lp.b, lp.a, std::span<const float>(sig));
    // Applied after the filter, so the decay shapes the filtered sound and is not itself smoothed
    // by the filter.
    multiply(sig, env_exp(dur_n, 0.05));
    const double r3 = rng();
    const double target_peak = 0.1 + 0.1 * r3;
    return place(n, normalize_peak(std::move(sig), target_peak));
}

// 6: a pure high sine behind a hard gate.
std::vector<float> gen_sine_tone_hf(DrawSource& rng, std::size_t n, int sr) {
    check_rate(sr);
    const double u1 = rng();
    // Cut to the space available instead of throwing, so a short n ends the tone early. The
    // envelope is built for the cut length and still spans the whole event.
    const std::size_t dur_n = std::min(event_length(40.0 + 110.0 * u1, 80, sr), n);
    const double u2 = rng();
    const double f0 = std::min(1000.0 + 13000.0 * u2, NYQ * 0.85);
    const std::vector<float> sig = windowed_sine(TAU * f0, dur_n, static_cast<float>(sr), env_gate(dur_n));
    const double u3 = rng();
    const double target = 0.08 + 0.08 * u3;
    // dur_n is 0 only when n is 0. The return stands after the last draw, so the generator
    // advances by three draws here too, and normalize_peak is not given an empty event.
    if (dur_n == 0) return std::vector<float>(n, 0.0f);
    return place(n, normalize_peak(sig, target));
}

// 7: a click of one to three samples (four for a draw of exactly 1.0), unnormalised.
std::vector<float> gen_impulse(DrawSource& rng, std::size_t n, int sr) {
    check_rate(sr);
    const double u1 = rng();
    // Truncation splits the draw into equal thirds: 0.2 gives 1 sample, 0.5 gives 2 and 0.9 gives
    // 3.
    const std::size_t width = static_cast<std::size_t>(1 + truncate_to_integer(3 * u1));
    // width is at least 1, so passing this test also proves that out[0] exists.
    if (width > n) {
        throw std::invalid_argument("gen_impulse: " + std::to_string(n) + " samples are fewer than the click's " +
                                    std::to_string(width));
    }
    const double u2 = rng();
    const double amp = 0.35 + 0.35 * u2;
    std::vector<float> out(n, 0.0f);
    out[0] = static_cast<float>(amp);
    for (std::size_t i = 1; i < width; ++i) {
        const double u = rng();
        // Samples after the first are noise within half the amplitude either way, so the first
        // stays the peak. Each takes a draw, so the total number of draws depends on width.
        out[i] = static_cast<float>(amp * (u - 0.5));
    }
    return out;
}

// 8: an irregular burst of short decaying clicks at random places.
std::vector<float> gen_data_burst(DrawSource& rng, std::size_t n, int sr) {
    check_rate(sr);
    const double u1 = rng();
    const std::size_t dur_n = std::min(event_length(20.0 + 60.0 * u1, 40, sr), n);
    const double u2 = rng();
    // 8 to 31 clicks, or 32 for a draw of exactly 1.0.
    const long long n_clicks = 8 + truncate_to_integer(24 * u2);
    // 0.3 ms at 44100 Hz is 13 samples; the floor of 1 keeps a click, and the division by click_n
    // below, valid at low rates.
    const std::size_t click_n = static_cast<std::size_t>(std::max(1LL, truncate_to_integer(0.3 * sr / 1000.0)));
    // Without this test the unsigned dur_n - click_n below could wrap to a huge range of
    // positions.
    if (dur_n < click_n) {
        throw std::invalid_argument("gen_data_burst: " + std::to_string(dur_n) + " samples are shorter than one click");
    }
    const double room = static_cast<double>(dur_n - click_n);
    std::vector<float> out(n, 0.0f);
    for (long long c = 0; c < n_clicks; ++c) {
        const double u_pos = rng();
        // Even a draw of 1.0 keeps the click inside the event: with 882 samples and clicks of 13,
        // room is 869 and the last index written is 881.
        const std::size_t pos = static_cast<std::size_t>(truncate_to_integer(u_pos * room));
        const double u_amp = rng();
        const double amp = 0.2 + 0.5 * u_amp;
        for (std::size_t i = 0; i < click_n; ++i) {
            // Falls from amp at the first sample to about 6 % of it at the last of 13, since
            // exp(-3 * 12 / 13) is 0.063.
            const double decay = amp * std::exp(-static_cast<double>(i) * 3.0 / static_cast<double>(click_n));
            double value;
            if (i == 0) {
                // The first sample is a full positive spike and takes no draw; the rest are noise
                // within a quarter of the decay value.
                value = decay * 1.0;
            } else {
                const double u = rng();
                value = decay * ((u - 0.5) * 0.5);
            }
            // The click value is a double added into the float sample: one rounding.
            out[pos + i] = static_cast<float>(static_cast<double>(out[pos + i]) + value);
        }
    }
    const double u_last = rng();
    const double target = 0.12 + 0.1 * u_last;
    if (n == 0) return out;
    // The clicks were written straight into the n-sample array, so it is normalised whole and
    // place is not needed. Overlapping clicks add up, which makes the level before this step
    // unpredictable.
    return normalize_peak(std::move(out), target);
}

// 9: a gated block of white noise, low-passed in one file of two.
std::vector<float> gen_noise_gate(DrawSource& rng, std::size_t n, int sr) {
    check_rate(sr);
    const double u1 = rng();
    const std::size_t dur_n = std::min(event_length(5.0 + 35.0 * u1, 8, sr), n);
    // The noise is taken from the same generator before the filter choice, so changing the event
    // length also shifts the draws that follow.
    std::vector<float> noise = rng_noise(rng, dur_n);
    const double u_filter = rng();
    if (u_filter < 0.5) {
        // Drawn only when the filter is used, so u_last comes one draw later in filtered files.
        // Moving this draw out of the branch would change the unfiltered ones.
        const double u_cut = rng();
        const double cutoff = 1500.0 + 6000.0 * u_cut;
        const Biquad lp = biquad_lpf(cutoff, 0.7, sr);
        noise = filt(lp.b, lp.a, std::span<const float>(noise));
    }
    multiply(noise, env_gate(dur_n, 8));
    const double u_last = rng();
    const double target = 0.1 + 0.1 * u_last;
    if (dur_n == 0) return std::vector<float>(n, 0.0f);
    return place(n, normalize_peak(std::move(noise), target));
}

// 10: a short square wave, low-passed, behind a gate.
std::vector<float> gen_square_blip(DrawSource& rng, std::size_t n, int sr) {
    check_rate(sr);
    const double u1 = rng();
    const std::size_t dur_n = std::min(event_length(8.0 + 32.0 * u1, 32, sr), n);
    const double u2 = rng();
    const double f0 = 200.0 + 2500.0 * u2;
    const float fsr = static_cast<float>(sr);
    const float w = static_cast<float>(TAU * f0);
    std::vector<float> sig(dur_n);
    for (std::size_t k = 0; k < dur_n; ++k) {
        const float s = std::sin(w * time_at(k, fsr));
        // The sign of the sine makes the square wave. A sine of exactly 0, as at k = 0, gives 0
        // and not an edge value.
        sig[k] = s > 0.0f ? 1.0f : (s < 0.0f ? -1.0f : 0.0f);
    }
    // A square wave holds odd harmonics only, so a cutoff at eight times f0 keeps roughly those up
    // to the seventh. The cap holds the cutoff to 0.8 of NYQ for the higher pitches.
    const Biquad lp = biquad_lpf(std::min(f0 * 8.0, NYQ * 0.8), 0.8, sr);
    sig = filt(lp.b, lp.a, std::span<const float>(sig));
    multiply(sig, env_gate(dur_n, 16));
    const double u3 = rng();
    const double target = 0.08 + 0.07 * u3;
    if (dur_n == 0) return std::vector<float>(n, 0.0f);
    return place(n, normalize_peak(std::move(sig), target));
}

// 11: a sine or noise, bit-crushed, sample-held, with dropouts.
std::vector<float> gen_bit_glitch(DrawSource& rng, std::size_t n, int sr) {
    check_rate(sr);
    const double u1 = rng();
    const std::size_t dur_n = std::min(event_length(20.0 + 50.0 * u1, 40, sr), n);
    // Also keeps the unsigned dur_n - 20 in the dropout loop from wrapping.
    if (dur_n < 20) {
        throw std::invalid_argument("gen_bit_glitch: " + std::to_string(dur_n) +
                                    " samples are shorter than a dropout window of 20");
    }
    const double u2 = rng();
    std::vector<float> sig;
    // The two sources use different draws: the sine takes one for its pitch, the noise branch
    // passes the generator on for the whole block.
    if (u2 < 0.5) {
        const double u3 = rng();
        const double f0 = 300.0 + 2000.0 * u3;
        const float fsr = static_cast<float>(sr);
        const float w = static_cast<float>(TAU * f0);
        sig.resize(dur_n);
        for (std::size_t k = 0; k < dur_n; ++k) sig[k] = std::sin(w * time_at(k, fsr));
    } else {
        sig = rng_noise(rng, dur_n);
    }
    const double u_bits = rng();
    // 2 to 4 bits, or 5 for a draw of exactly 1.0, giving 4, 8 or 16 levels per unit of amplitude,
    // or 32.
    const long long bits = 2 + truncate_to_integer(3 * u_bits);
    const double levels = std::ldexp(1.0, static_cast<int>(bits));
    detail::quantize(sig, levels);

    const double u_hold = rng();
    // Each value is held for 2 to 9 samples, or 10 for a draw of exactly 1.0. With a hold of 3,
    // samples 0, 3 and 6 are kept and repeated; the end is clipped because the last group may be
    // incomplete.
    const std::size_t hold = static_cast<std::size_t>(2 + truncate_to_integer(8 * u_hold));
    for (std::size_t i = 0; i < dur_n; i += hold) {
        const float v = sig[i];
        std::fill(sig.begin() + static_cast<std::ptrdiff_t>(i),
                  sig.begin() + static_cast<std::ptrdiff_t>(std::min(i + hold, dur_n)), v);
    }

    const double u_drops = rng();
    // Zero to five dropouts, or six for a draw of exactly 1.0. They follow the hold so that their
    // edges can fall inside a held group.
    const long long n_drops = truncate_to_integer(6 * u_drops);
    for (long long d = 0; d < n_drops; ++d) {
        const double u_dp = rng();
        const std::size_t dp = static_cast<std::size_t>(truncate_to_integer(u_dp * static_cast<double>(dur_n - 20)));
        const double u_dl = rng();
        // 4 to 19 samples, or 20 for a draw of exactly 1.0. As dp is at most dur_n - 20, the
        // dropout ends within the event even then.
        const std::size_t dl = static_cast<std::size_t>(4 + truncate_to_integer(16 * u_dl));
        std::fill(sig.begin() + static_cast<std::ptrdiff_t>(dp),
                  sig.begin() + static_cast<std::ptrdiff_t>(std::min(dp + dl, dur_n)), 0.0f);
    }
    multiply(sig, env_gate(dur_n, 12));
    const double u_last = rng();
    const double target = 0.1 + 0.1 * u_last;
    return place(n, normalize_peak(std::move(sig), target));
}

// 12: a very short, very high tick with an exponential decay.
std::vector<float> gen_hf_tick(DrawSource& rng, std::size_t n, int sr) {
    check_rate(sr);
    const double u1 = rng();
    const std::size_t dur_n = std::min(event_length(2.0 + 6.0 * u1, 16, sr), n);
    const double u2 = rng();
    const double f0 = std::min(8000.0 + 7000.0 * u2, NYQ * 0.9);
    // The envelope is at its full 1 on the first sample, but the sine starts from 0 there, so the
    // tick opens without a step. It ends near exp(-5), about 0.7 %.
    const std::vector<float> sig = windowed_sine(TAU * f0, dur_n, static_cast<float>(sr), exp_decay(dur_n, 5.0f));
    const double u3 = rng();
    const double target = 0.07 + 0.06 * u3;
    if (dur_n == 0) return std::vector<float>(n, 0.0f);
    return place(n, normalize_peak(sig, target));
}

// 13: a sub-bass thump whose pitch falls from 1.5 times f0 toward f0.
std::vector<float> gen_sub_thump(DrawSource& rng, std::size_t n, int sr) {
    check_rate(sr);
    const double u1 = rng();
    const std::size_t dur_n = std::min(event_length(30.0 + 60.0 * u1, 80, sr), n);
    const double u2 = rng();
    const double f0 = 30.0 + 40.0 * u2;
    const float fsr = static_cast<float>(sr);
    const float base = static_cast<float>(f0);
    const float tau = static_cast<float>(TAU);
    const std::vector<float> env = exp_decay(dur_n, 4.0f);
    std::vector<float> sig(dur_n);
    float running = 0.0f;  // includes the current sample
    for (std::size_t k = 0; k < dur_n; ++k) {
        // The extra half fades with a time constant of 25 ms: for f0 = 50 the pitch starts at 75
        // Hz and is about 59 Hz after 25 ms.
        const float f_inst = base * (1.0f + 0.5f * std::exp(-time_at(k, fsr) * 40.0f));
        // Summing the frequency sample by sample keeps the phase continuous while the pitch falls,
        // as in gen_chirp.
        running += f_inst / fsr;
        sig[k] = std::sin(tau * running) * env[k];
    }
    const double u3 = rng();
    const double target = 0.14 + 0.1 * u3;
    if (dur_n == 0) return std::vector<float>(n, 0.0f);
    return place(n, normalize_peak(std::move(sig), target));
}

}  // namespace tovra::micro
