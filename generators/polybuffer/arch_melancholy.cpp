// Melancholy: one long, slowly swelling note on a fixed interval over the
// root, answered by up to two shorter, softer notes one scale step beside it.

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_ambient.hpp"

namespace tovra::poly {
namespace {

// The main note's intervals over the root, in semitones (not scale positions).
constexpr std::array<int, 4> MAIN_INTERVALS{0, 4, 9, 11};

}  // namespace

namespace detail {

std::int64_t melancholy_ornament_midi(const MusicalContext& ctx, std::int64_t base_oct, int root_st,
                                      int direction) {
    if (ctx.scale.empty()) throw std::out_of_range("melancholy: empty scale");
    const auto sl = static_cast<std::int64_t>(ctx.scale.size());
    // A main note outside the scale takes its neighbour from the first position.
    const auto found = std::find(ctx.scale.begin(), ctx.scale.end(), root_st);
    const std::int64_t base_s_idx = found == ctx.scale.end() ? 0 : found - ctx.scale.begin();
    std::int64_t orn_idx = base_s_idx + direction;
    std::int64_t orn_oct = 0;
    if (orn_idx < 0) {
        orn_idx += sl;
        orn_oct = -1;
    }
    if (orn_idx >= sl) {
        orn_idx -= sl;
        orn_oct = 1;
    }
    return ctx.root + 12 * (base_oct + orn_oct) + ctx.scale.at(static_cast<std::size_t>(orn_idx));
}

}  // namespace detail

Signal gen_frag_melancholy(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    // The ornaments step along the scale; refuse an empty one up front rather
    // than only when an ornament happens to be drawn.
    if (ctx.scale.empty()) throw std::out_of_range("melancholy: empty scale");
    Signal s(len, 0.0);
    const double dur = static_cast<double>(D);
    const std::int64_t base_oct = draw_int(rng, -1, 2);
    const int root_st = draw_pick(rng, std::span<const int>(MAIN_INTERVALS));
    const double f_main = midi_to_freq(static_cast<double>(ctx.root + 12 * base_oct + root_st));
    const double rstart = rng();
    const double main_start = 0.1 + rstart * 0.3;
    const std::int64_t main_start_i = trunc_int(main_start * sr);
    const double rdur = rng();
    const double main_dur = dur * (0.5 + rdur * 0.35);
    const std::int64_t main_dur_n = trunc_int(main_dur * sr);
    const double ramp = rng();
    const double main_amp = 0.16 + ramp * 0.08;
    const double ratt = rng();
    const double att = 0.12 + ratt * 0.18;
    const double rel = 0.45 * main_dur;
    add_event(s, main_start_i, main_dur_n, [&](std::int64_t k) {
        const double lt = time_at(k, sr);
        const double env = att_rel_env(lt, att, rel, main_dur);
        const double sig = 0.7 * std::sin(TAU * f_main * lt) + 0.12 * std::sin(TAU * f_main * 2.0 * lt) +
                           0.04 * std::sin(TAU * f_main * 3.0 * lt);
        return sig * env * main_amp;
    });

    const std::int64_t num_orn = draw_int(rng, 0, 3);
    for (std::int64_t o = 0; o < num_orn; ++o) {
        // At growing fractions of a random 40 to 100 % of the buffer after the main note's start.
        const double rspan = rng();
        const double frac = static_cast<double>(o + 1) / static_cast<double>(num_orn + 1);
        const double orn_start = main_start + ((0.4 + rspan * 0.6) * dur) * frac;
        if (orn_start > dur - 0.3) continue;  // skipped, no further draws for it
        const std::int64_t orn_start_i = trunc_int(orn_start * sr);
        const double rdir = rng();
        const int direction = rdir < 0.5 ? 1 : -1;
        const double f_orn =
            midi_to_freq(static_cast<double>(detail::melancholy_ornament_midi(ctx, base_oct, root_st, direction)));
        const double rodur = rng();
        const double o_dur = 0.2 + rodur * 0.4;
        const std::int64_t o_n = trunc_int(o_dur * sr);
        const double roamp = rng();
        const double o_amp = main_amp * (0.4 + roamp * 0.3);
        const double roatt = rng();
        const double o_att = 0.05 + roatt * 0.05;
        const double o_rel = 0.55 * o_dur;
        // A note cut by the end of the signal keeps its release timed on o_dur.
        add_event(s, orn_start_i, o_n, [&](std::int64_t k) {
            const double lt = time_at(k, sr);
            const double env = att_rel_env(lt, o_att, o_rel, o_dur);
            return std::sin(TAU * f_orn * lt) * 0.6 * env * o_amp;
        });
    }
    return s;
}

}  // namespace tovra::poly
