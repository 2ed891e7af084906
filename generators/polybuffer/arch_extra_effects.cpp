// Fragment effects the bank never draws: one simple tone through sample and
// hold, ring modulation, a wavefolder or formant filtering, over the whole
// signal. The attack-release envelopes here are straight lines timed on D.

#include <cmath>

#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_fragment.hpp"

namespace tovra::poly {

// The number of draws depends on the seed: attack and release are drawn only when the envelope is
// chosen, so anything drawn after this call shifts with that choice.
Signal gen_frag_snh(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double f = pick_freq(rng, ctx);
    const double w = TAU * f;
    Signal sig(len);
    for (std::size_t i = 0; i < len; ++i) sig[i] = std::sin(w * time_at(static_cast<std::int64_t>(i), sr)) * 0.5;
    const double rate = 100 + rng() * 2500;
    Signal s = sample_and_hold(sig, rate, sr);
    const double u_env = rng();
    // At 0.5 or above the held tone keeps full level to the end of the buffer, with no fade at
    // either edge.
    if (u_env < 0.5) {
        const double att = rng() * 0.1;
        const double rel = rng() * 0.2;
        for (std::size_t i = 0; i < len; ++i) {
            // The release is placed before D, not before n: with rel = 0.2 it starts at 2.8 s, so
            // a one-second signal hears only the attack.
            s[i] *= att_rel_linear(time_at(static_cast<std::int64_t>(i), sr), att, rel, static_cast<double>(D));
        }
    }
    return s;
}

Signal gen_frag_ring_mod(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double f1 = pick_freq(rng, ctx);
    const double f2 = 50 + rng() * 1800;
    const double att = rng() * 0.05;
    const double rel = 0.05 + rng() * 0.3;
    const double w1 = TAU * f1;
    const double w2 = TAU * f2;
    Signal s(len);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        // The product of two sines holds only their difference and sum: 440 Hz and 300 Hz give 140
        // Hz and 740 Hz, each at 0.25 after the scaling below. Both sines start at phase 0, so the
        // first sample is 0.
        const double rm = std::sin(w1 * t) * std::sin(w2 * t);
        s[i] = rm * 0.5 * att_rel_linear(t, att, rel, static_cast<double>(D));
    }
    return s;
}

// The tone is folded over the whole length and then cut to a window. The window is a share of n,
// so unlike the envelopes in this file it follows the signal's own length.
Signal gen_frag_aliased(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double f = pick_freq(rng, ctx);
    // Even the smallest drive peaks at six times the fold limit of 0.5, so the sine is always
    // folded; a larger drive adds more folds and more overtones.
    const double drive = 3 + rng() * 6;
    const double w = TAU * f;
    Signal driven(len);
    for (std::size_t i = 0; i < len; ++i) driven[i] = std::sin(w * time_at(static_cast<std::int64_t>(i), sr)) * drive;
    // Drive 9 needs nine of the folder's sixteen passes; the result stays within +-0.25.
    Signal s = fold(driven, 0.5);
    for (double& v : s) v *= 0.5;
    const double u_cs = rng();
    // cs is at most 0.3 n and ce at least 0.5 n. With n = 48000, draws of 0.5 for both give cs =
    // 7200 and ce = 36000.
    const std::int64_t cs = trunc_int(u_cs * 0.3 * static_cast<double>(n));
    const double ce_frac = 0.5 + rng() * 0.5;
    const std::int64_t ce = trunc_int(ce_frac * static_cast<double>(n));
    // Silent before cs and from ce on, with hard edges; cs never passes ce.
    for (std::int64_t i = 0; i < cs; ++i) s[static_cast<std::size_t>(i)] = 0.0;
    for (std::int64_t i = ce; i < n; ++i) s[static_cast<std::size_t>(i)] = 0.0;
    return s;
}

// No noise is involved: three sines at fixed frequencies stand for the formants, and the chord
// pitch f0 is heard only through the level it modulates.
Signal gen_frag_formant_noise(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double f1_base = 300 + rng() * 500;
    const double u_detune = rng();
    // Moves f1 by at most 0.5 %: a draw of 0.157 makes the sine about 1, so 800 Hz becomes 804 Hz.
    const double f1 = f1_base * (1 + 0.005 * std::sin(u_detune * 10));
    const double f2 = 1100 + rng() * 1300;
    // The ranges of f2 and f3 overlap between 2200 and 2400 Hz, so f3 can land below f2.
    const double f3 = 2200 + rng() * 1500;
    const double f0 = pick_freq(rng, ctx, ctx.chord, -1, 1);
    const double att = 0.05 + rng() * 0.15;
    const double rel = 0.1 + rng() * 0.3;
    const double w0 = TAU * f0;
    const double w1 = TAU * f1;
    const double w2 = TAU * f2;
    const double w3 = TAU * f3;
    Signal s(len);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        // Swings the level between 0.4 and 1.0 at f0, which puts sidebands f0 above and below each
        // formant. The formants peak at 0.98 together, so the output stays within 0.245.
        const double pitch = 0.7 + 0.3 * std::sin(w0 * t);
        const double formants = std::sin(w1 * t) * 0.5 + std::sin(w2 * t) * 0.3 + std::sin(w3 * t) * 0.18;
        s[i] = formants * pitch * att_rel_linear(t, att, rel, static_cast<double>(D)) * 0.25;
    }
    return s;
}

}  // namespace tovra::poly
