// Chord stab and scale run: two short gestures on a one-second tile.

#include <array>
#include <cmath>

#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_ambient.hpp"

namespace tovra::poly {

Signal gen_frag_chord_stab(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double rstart = rng();
    const std::int64_t start_i = trunc_int(rstart * 0.5 * sr);
    const double rdur = rng();
    const double dur = 0.15 + rdur * 0.35;
    const std::int64_t dur_n = trunc_int(dur * sr);
    // An octave down, none or up (two up for a draw of exactly 1.0).
    const std::int64_t octave = draw_int(rng, -1, 3);
    const double root = midi_to_freq(static_cast<double>(ctx.root + octave * 12));
    // A just-intonation major triad, with the major seventh half of the time;
    // it does not follow the mode's chord.
    std::array<double, 4> chord{root, root * 1.25, root * 1.5, root * 1.875};
    const double rseventh = rng();
    const std::size_t tones = rseventh < 0.5 ? 4 : 3;
    const double rdec = rng();
    const double dec = 3.0 + rdec * 5.0;
    const double rdrive = rng();
    const double drive = 1.0 + rdrive * 0.4;

    // Saturate the undecayed chord, then decay it; the tile is still silent there.
    set_event(s, start_i, dur_n, [&](std::int64_t k) {
        const double t = time_at(k, sr);
        double sig = 0.0;
        for (std::size_t c = 0; c < tones; ++c) sig += std::sin(TAU * chord[c] * t) * 0.28;
        return std::tanh(sig * drive) * std::exp(-t * dec) * 0.42;
    });
    // Always drawn and pasted, even when the stab itself lies past the tile.
    const Signal transient = glitch_transient(rng, sr);
    paste_at(s, transient, start_i, 0.2);
    return s;
}

Signal gen_frag_scale_run(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const double rdir = rng();
    const std::int64_t direction = rdir < 0.5 ? 1 : -1;
    const std::int64_t n_nts = draw_int(rng, 5, 5);
    const std::int64_t base_oct = draw_int(rng, -1, 2);
    // A start of exactly sl (a draw of 1.0) is the first degree an octave up.
    const std::int64_t start = draw_int(rng, 0, static_cast<std::int64_t>(ctx.scale.size()));
    const double rdur = rng();
    const double note_dur = 0.08 + rdur * 0.08;
    const double radv = rng();
    const double advance = note_dur * (0.55 + radv * 0.3);

    for (std::int64_t i = 0; i < n_nts; ++i) {
        const double rjit = rng();
        const double t_start = static_cast<double>(i) * advance + rjit * 0.01;
        if (t_start > 0.92) break;  // the run ends after this onset's jitter draw
        const std::int64_t start_i = trunc_int(t_start * sr);
        const double freq = scale_note(ctx, base_oct, start + i * direction);
        const double rlen = rng();
        const double dur_sec = note_dur * (1.0 + rlen * 0.4);  // notes overlap
        const std::int64_t dur_n = trunc_int(dur_sec * sr);
        const double ramp = rng();
        const double amp = 0.14 + ramp * 0.06;
        const double att = 0.015;
        const double rel = dur_sec * 0.55;
        add_event(s, start_i, dur_n, [&](std::int64_t k) {
            const double lt = time_at(k, sr);
            const double env = att_rel_env(lt, att, rel, dur_sec);
            const double sig = 0.72 * std::sin(TAU * freq * lt) + 0.16 * std::sin(TAU * freq * 2.0 * lt);
            return sig * env * amp;
        });
    }
    return s;
}

}  // namespace tovra::poly
