/*
 * Builds the musical context and turns raw draws into indices, ranges and pitches. pick_freq
 * combines the other helpers: an index pick for the degree, a range pick for the octave, then a
 * MIDI note converted to a frequency.
 */
#include "generators/polybuffer/core.hpp"

#include <cmath>
#include <stdexcept>

#include "common/numeric.hpp"

namespace tovra::poly {

MusicalContext MusicalContext::with_root(int new_root) const {
    MusicalContext ctx = *this;
    ctx.root = new_root;
    return ctx;
}

MusicalContext pick_mode(std::size_t mode_index, int root) {
    const Mode& m = MODES.at(mode_index);
    MusicalContext ctx;
    ctx.root = root;
    ctx.chord.assign(m.chord.begin(), m.chord.end());
    ctx.scale.assign(m.scale.begin(), m.scale.end());
    ctx.mode_name = std::string(m.name);
    return ctx;
}

double pick_freq(DrawSource& rng, const MusicalContext& ctx, std::span<const int> degrees,
                 int oct_min, int oct_max) {
    const int degree = draw_pick(rng, degrees);
    // The range is widened to 64 bits before subtracting, so extreme octave limits cannot overflow
    // int. Root 50, degree 7 and octave 1 give note 69.
    const std::int64_t octave = draw_int(rng, oct_min, static_cast<std::int64_t>(oct_max) - oct_min + 1);
    return midi_to_freq(static_cast<double>(ctx.root + degree + 12 * octave));
}

double pick_freq(DrawSource& rng, const MusicalContext& ctx) {
    return pick_freq(rng, ctx, ctx.chord, -2, 2);
}

std::int64_t trunc_int(double x) { return truncate_to_integer(x); }

std::size_t draw_index(DrawSource& rng, std::size_t count) {
    const double u = rng();
    return index_from_draw(u, count);
}

std::int64_t draw_int(DrawSource& rng, std::int64_t base, std::int64_t k) {
    const double u = rng();
    // Truncation comes before base is added: with base -2, k 5 and a draw of 0.1, 0.5 becomes 0
    // and the result is -2, where truncating -1.5 would give -1.
    return base + trunc_int(u * static_cast<double>(k));
}

std::size_t check_archetype_args(std::int64_t n, int sr) {
    if (n < 0) throw std::invalid_argument("sample count must not be negative: " + std::to_string(n));
    if (sr <= 0) throw std::invalid_argument("sample rate must be positive: " + std::to_string(sr));
    return static_cast<std::size_t>(n);
}

}  // namespace tovra::poly
