// Melodic lines: a short phrase on the current scale. A contour walks the
// scale by steps of one to three degrees (folded back an octave when it strays
// too far), onsets fill the first second, and one note sounds per onset.

#include <array>
#include <cmath>
#include <vector>

#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_ambient.hpp"

namespace tovra::poly {
namespace {

// How a phrase is planned; the two melodic archetypes differ only here and in
// how their notes sound.
struct PhraseRecipe {
    std::int64_t notes_base, notes_k;  // planned notes: I(notes_base, notes_k)
    double step1_below, step2_below;   // size draw: 1 below the first, 2 below the second, else 3
    std::int64_t upper_margin;         // fold down above sl + upper_margin
    double first_onset_w;              // first onset r * first_onset_w
    double min_gap, gap_w;             // next onset (last + min_gap) + r * gap_w
    double last_onset;                 // the list ends at an onset past this
};

constexpr PhraseRecipe MELODIC{4, 4, 0.6, 0.85, 3, 0.1, 0.08, 0.25, 0.92};
constexpr PhraseRecipe MELODIC_LONG{6, 5, 0.65, 0.9, 4, 0.12, 0.05, 0.35, 0.94};

// The first step: the first, third or fifth degree.
constexpr std::array<std::int64_t, 3> FIRST_STEPS{0, 2, 4};

struct Phrase {
    std::int64_t base_oct = 0;
    std::vector<std::int64_t> contour;  // planned scale steps, one per planned note
    std::vector<double> timings;        // onsets; only the first timings.size() steps sound
};

Phrase draw_phrase(DrawSource& rng, const MusicalContext& ctx, const PhraseRecipe& recipe) {
    Phrase ph;
    const std::int64_t n_notes = draw_int(rng, recipe.notes_base, recipe.notes_k);
    ph.base_oct = draw_int(rng, -1, 2);
    std::int64_t s_idx = draw_pick(rng, std::span<const std::int64_t>(FIRST_STEPS));
    ph.contour.reserve(static_cast<std::size_t>(n_notes));
    ph.contour.push_back(s_idx);
    const auto sl = static_cast<std::int64_t>(ctx.scale.size());
    for (std::int64_t k = 1; k < n_notes; ++k) {
        const double x = rng();
        const std::int64_t step = x < recipe.step1_below ? 1 : (x < recipe.step2_below ? 2 : 3);
        const double rsign = rng();
        s_idx += rsign < 0.5 ? step : -step;
        s_idx = detail::fold_walk_step(s_idx, sl, recipe.upper_margin);
        ph.contour.push_back(s_idx);
    }

    const double rfirst = rng();
    ph.timings.reserve(static_cast<std::size_t>(n_notes));
    ph.timings.push_back(rfirst * recipe.first_onset_w);
    while (static_cast<std::int64_t>(ph.timings.size()) < n_notes) {
        const double rgap = rng();
        const double nxt = (ph.timings.back() + recipe.min_gap) + rgap * recipe.gap_w;
        if (nxt > recipe.last_onset) break;  // that draw is spent
        ph.timings.push_back(nxt);
    }
    return ph;
}

}  // namespace

namespace detail {

std::int64_t fold_walk_step(std::int64_t s_idx, std::int64_t sl, std::int64_t upper_margin) {
    if (s_idx > sl + upper_margin) s_idx -= sl;
    if (s_idx < -3) s_idx += sl;
    return s_idx;
}

}  // namespace detail

Signal gen_frag_melodic(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const Phrase ph = draw_phrase(rng, ctx, MELODIC);
    const double rform = rng();
    const bool is_sustained = rform < 0.4;  // one form for the whole phrase

    for (std::size_t i = 0; i < ph.timings.size(); ++i) {
        const std::int64_t start_i = trunc_int(ph.timings[i] * sr);
        const double freq = scale_note(ctx, ph.base_oct, ph.contour[i]);
        const double rdur = rng();
        const double note_dur = is_sustained ? 0.3 + rdur * 0.4 : 0.15 + rdur * 0.4;
        const std::int64_t note_n = trunc_int(note_dur * sr);
        const double ramp = rng();
        const double amp = 0.22 + ramp * 0.18;
        const double rshape = rng();
        if (is_sustained) {
            const double att = 0.02 + rshape * 0.04;
            const double rel = note_dur * 0.4;
            // A straight-line attack and release, not smoothed.
            add_event(s, start_i, note_n, [&](std::int64_t k) {
                const double lt = time_at(k, sr);
                const double env = att_rel_linear(lt, att, rel, note_dur);
                return (0.7 * std::sin(TAU * freq * lt) + 0.2 * std::sin(TAU * freq * 2.0 * lt)) * env * amp;
            });
        } else {
            const double dec = 2.5 + rshape * 3.0;
            // The octave partial starts at 0.3 and decays twice as fast.
            add_event(s, start_i, note_n, [&](std::int64_t k) {
                const double lt = time_at(k, sr);
                const double env = std::exp(-lt * dec);
                return (std::sin(TAU * freq * lt) * env +
                        std::sin(TAU * freq * 2.0 * lt) * env * 0.3 * std::exp(-lt * dec)) *
                       amp;
            });
        }
    }
    return s;
}

Signal gen_frag_melodic_long(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const Phrase ph = draw_phrase(rng, ctx, MELODIC_LONG);

    for (std::size_t i = 0; i < ph.timings.size(); ++i) {
        const std::int64_t start_i = trunc_int(ph.timings[i] * sr);
        const double freq = scale_note(ctx, ph.base_oct, ph.contour[i]);
        const double rdur = rng();
        const double note_dur = 0.1 + rdur * 0.6;
        const std::int64_t note_n = trunc_int(note_dur * sr);
        const double ramp = rng();
        const double amp = 0.16 + ramp * 0.1;
        const double ratt = rng();
        const double att = 0.025 + ratt * 0.05;
        const double rrel = rng();
        const double rel = note_dur * (0.3 + rrel * 0.3);
        add_event(s, start_i, note_n, [&](std::int64_t k) {
            const double lt = time_at(k, sr);
            const double env = att_rel_env(lt, att, rel, note_dur);
            const double sig = 0.7 * std::sin(TAU * freq * lt) + 0.18 * std::sin(TAU * freq * 2.0 * lt) +
                               0.06 * std::sin(TAU * freq * 3.0 * lt);
            return sig * env * amp;
        });
    }
    return s;
}

}  // namespace tovra::poly
