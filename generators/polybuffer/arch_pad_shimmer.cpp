// Shimmer and morphing pads: sums of sine voices under one slow
// attack-release envelope timed on the 3-s buffer.

#include <cmath>
#include <vector>

#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_ambient.hpp"

namespace tovra::poly {
namespace {

// A steady sine: frequency in Hz, linear level and starting phase in radians. It serves the
// shimmer's base voices and both ends of a morph.
struct Voice {
    double f, a, ph;
};

// A sine that comes and goes: fadeR is the rate of its fade in Hz and fadePh where in the fade it
// starts, in radians.
struct ShimmerVoice {
    double f, a, ph, fadeR, fadePh;
};

// A voice of fixed pitch and level whose phase is its one draw.
Voice phased_voice(DrawSource& rng, double f, double a) {
    const double rph = rng();
    return {f, a, rph * TAU};
}

}  // namespace

// Lays a steady root, fifth and octave under three to five faint high voices that glint in and
// out. All draws are taken before any sample is rendered.
Signal gen_ambient_shimmer(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const double root = pick_freq(rng, ctx, ctx.chord, -1, 0);
    std::vector<Voice> base_v;
    base_v.reserve(3);
    // One voice is built per statement, so the phases are drawn in the order root, fifth, octave.
    base_v.push_back(phased_voice(rng, root, 0.09));
    base_v.push_back(phased_voice(rng, root * 1.5, 0.07));
    base_v.push_back(phased_voice(rng, root * 2.0, 0.05));

    const std::int64_t ns = draw_int(rng, 3, 3);
    std::vector<ShimmerVoice> shimmer_v;
    shimmer_v.reserve(static_cast<std::size_t>(ns));
    for (std::int64_t k = 0; k < ns; ++k) {
        ShimmerVoice v{};
        const double rmul = rng();
        v.f = root * (3.0 + rmul * 4.0);  // any real factor from 3 to 7
        const double ra = rng();
        v.a = 0.025 + ra * 0.025;
        const double rph = rng();
        v.ph = rph * TAU;
        const double rrate = rng();
        // At 0.3 to 0.9 Hz a voice goes through roughly one to three fades within the 3 s buffer.
        v.fadeR = 0.3 + rrate * 0.6;
        const double rfph = rng();
        v.fadePh = rfph * TAU;
        shimmer_v.push_back(v);
    }
    const double ratt = rng();
    const double att = 0.4 + ratt * 0.4;
    const double rrel = rng();
    const double rel = 0.5 + rrel * 0.5;

    Signal s(len, 0.0);
    for (const Voice& v : base_v) {
        for (std::size_t i = 0; i < len; ++i) {
            const double t = time_at(static_cast<std::int64_t>(i), sr);
            s[i] += std::sin(TAU * v.f * t + v.ph) * v.a;
        }
    }
    for (const ShimmerVoice& v : shimmer_v) {
        for (std::size_t i = 0; i < len; ++i) {
            const double t = time_at(static_cast<std::int64_t>(i), sr);
            const double fade = 0.5 + 0.5 * std::sin(TAU * v.fadeR * t + v.fadePh);
            // Squaring the fade keeps a voice quiet for longer and its peaks brief: halfway up, at
            // 0.5, it sounds at only a quarter of its level.
            s[i] += std::sin(TAU * v.f * t + v.ph) * v.a * (fade * fade);
        }
    }
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        s[i] = s[i] * att_rel_env(t, att, rel, static_cast<double>(D));
    }
    return s;
}

// Crossfades a set of four or five chord tones into a second set over the buffer, pairing the
// voices by index.
Signal gen_ambient_morph_pad(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    const std::int64_t base_oct = draw_int(rng, -1, 2);
    const std::int64_t num_v = draw_int(rng, 4, 2);
    std::vector<Voice> source_v;
    std::vector<Voice> target_v;
    source_v.reserve(static_cast<std::size_t>(num_v));
    target_v.reserve(static_cast<std::size_t>(num_v));
    // Source and target are drawn independently: a voice may keep its note,
    // change octave or move to another chord tone.
    const auto chord_freq = [&](std::size_t idx, std::int64_t oct) {
        // The chord is indexed without a bounds check, so idx must be below its size. With root
        // 60, base_oct -1, oct 1 and a chord tone of 7 the note is 60 + 0 + 7 = 67.
        return midi_to_freq(static_cast<double>(ctx.root + (base_oct + oct) * 12 + ctx.chord[idx]));
    };
    for (std::int64_t k = 0; k < num_v; ++k) {
        // Both indices and both octaves are drawn before either voice's level and phase, and this
        // order fixes what a seed sounds like.
        const std::size_t src_idx = draw_index(rng, ctx.chord.size());
        const std::size_t tgt_idx = draw_index(rng, ctx.chord.size());
        const std::int64_t src_oct = draw_int(rng, 0, 2);
        const std::int64_t tgt_oct = draw_int(rng, 0, 2);
        Voice src{};
        src.f = chord_freq(src_idx, src_oct);
        const double rsa = rng();
        src.a = 0.06 + rsa * 0.04;
        const double rsph = rng();
        src.ph = rsph * TAU;
        source_v.push_back(src);
        Voice tgt{};
        tgt.f = chord_freq(tgt_idx, tgt_oct);
        const double rta = rng();
        tgt.a = 0.06 + rta * 0.04;
        const double rtph = rng();
        tgt.ph = rtph * TAU;
        // One source and one target are pushed on each pass, so the two lists have equal length
        // and the render loop can index both with k.
        target_v.push_back(tgt);
    }
    const double ratt = rng();
    const double att = 0.5 + ratt * 0.3;
    const double rrel = rng();
    const double rel = 0.5 + rrel * 0.3;

    const double dur = static_cast<double>(D);
    Signal s(len, 0.0);
    for (std::size_t k = 0; k < source_v.size(); ++k) {
        const Voice& sv = source_v[k];
        const Voice& tv = target_v[k];
        for (std::size_t i = 0; i < len; ++i) {
            const double t = time_at(static_cast<std::int64_t>(i), sr);
            // Rises linearly from 0 to 1 at D, so at 1.5 s both voices of a pair stand at half
            // level. Past D it exceeds 1 and the source weight turns negative, which stays
            // inaudible only because the envelope below is 0 there.
            const double morph = t / dur;
            s[i] += std::sin(TAU * sv.f * t + sv.ph) * sv.a * (1.0 - morph);
            s[i] += std::sin(TAU * tv.f * t + tv.ph) * tv.a * morph;
        }
    }
    for (std::size_t i = 0; i < len; ++i) {
        const double t = time_at(static_cast<std::int64_t>(i), sr);
        // Attack and release are at most 0.8 s each, so they never overlap and the middle of the
        // morph plays at full level.
        s[i] = s[i] * att_rel_env(t, att, rel, dur);
    }
    return s;
}

}  // namespace tovra::poly
