// Chord progression: two or three four-note chords stacked in thirds on the
// current scale, spread over 85 % of the buffer after a random lead-in.

#include <array>
#include <cmath>
#include <stdexcept>

#include "common/numeric.hpp"
#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_ambient.hpp"

namespace tovra::poly {
namespace {

// A progression: two or three scale-degree indices (0 is the scale's first entry).
struct Progression {
    std::size_t size;
    std::array<std::int64_t, 3> degrees;
};

// In a seven-step scale: I vi IV, vi IV V, ii V I, I V vi, I IV, vi I, IV I,
// V I, I vi and ii V.
constexpr std::array<Progression, 10> PROGS{{
    {3, {0, 5, 3}}, {3, {5, 3, 4}}, {3, {1, 4, 0}}, {3, {0, 4, 5}}, {2, {0, 3, 0}},
    {2, {5, 0, 0}}, {2, {3, 0, 0}}, {2, {4, 0, 0}}, {2, {0, 5, 0}}, {2, {1, 4, 0}},
}};

// Levels of a chord's four tones, lowest first; they sum to the 0.51 peak.
constexpr std::array<double, 4> TONE_AMPS{0.17, 0.13, 0.12, 0.09};

}  // namespace

namespace detail {

std::array<std::int64_t, 4> progression_chord_midi(const MusicalContext& ctx, std::int64_t base_oct,
                                                   std::int64_t root_idx) {
    if (ctx.scale.empty()) throw std::out_of_range("chord progression: empty scale");
    const auto sl = static_cast<long long>(ctx.scale.size());
    const std::int64_t base_midi = ctx.root + 12 * base_oct;
    std::array<std::int64_t, 4> notes{};
    for (std::int64_t step = 0; step < 4; ++step) {
        // Every second scale step from the degree, wrapping into the next octave.
        const long long ii = root_idx + 2 * step;
        const long long oct = floor_div(ii, sl);
        const long long idx = floor_mod(ii, sl);
        notes[static_cast<std::size_t>(step)] = base_midi + 12 * oct + ctx.scale[static_cast<std::size_t>(idx)];
    }
    return notes;
}

}  // namespace detail

Signal gen_frag_chord_progression(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const Progression& prog = PROGS[draw_index(rng, PROGS.size())];
    const std::int64_t base_oct = draw_int(rng, -1, 2);
    const double dur = static_cast<double>(D);
    const double total = dur * 0.85;
    const double roffset = rng();
    const double offset = (dur - total) * roffset;  // lead-in, 0 to 0.45 s
    const double cd = total / static_cast<double>(prog.size);

    for (std::size_t c = 0; c < prog.size; ++c) {
        const double start_t = offset + static_cast<double>(c) * cd;
        const std::int64_t start_i = trunc_int(start_t * sr);
        const std::int64_t dur_n = trunc_int(cd * sr);
        const std::array<std::int64_t, 4> midi = detail::progression_chord_midi(ctx, base_oct, prog.degrees[c]);
        std::array<double, 4> tones{};
        for (std::size_t k = 0; k < tones.size(); ++k) tones[k] = midi_to_freq(static_cast<double>(midi[k]));
        const double ratt = rng();  // drawn for every chord, also one past the end
        const double att = 0.05 + ratt * 0.04;
        const double rel = 0.4 * cd;
        // The release is measured against the full chord length, also where
        // the end of the signal cuts the chord short.
        add_event(s, start_i, dur_n, [&](std::int64_t k) {
            const double lt = time_at(k, sr);
            const double env = att_rel_env(lt, att, rel, cd);
            double sig = 0.0;
            for (std::size_t j = 0; j < tones.size(); ++j) {
                sig += std::sin(TAU * tones[j] * lt + 0.7 * static_cast<double>(j)) * TONE_AMPS[j];
            }
            return sig * env;
        });
    }
    return s;
}

}  // namespace tovra::poly
