// Chime and piano: a few struck notes, each a sum of exponentially decaying
// sine partials under a short linear attack, ringing from its onset in the
// first 1.5 s to the end of the buffer.

#include <array>
#include <cmath>
#include <span>

#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_ambient.hpp"

namespace tovra::poly {
namespace {

// One partial: frequency ratio m, level a, decay rate d0 + r * dw per second.
struct PartialRecipe {
    double m, a, d0, dw;
};

struct StruckRecipe {
    std::int64_t count_base;  // notes: count_base + int(r * 3)
    int oct_min, oct_max;     // octaves of the chord tone
    std::span<const PartialRecipe> partials;
    double amp0, amp_w;       // note level amp0 + r * amp_w
    double attack;            // linear attack, seconds
};

constexpr std::array<PartialRecipe, 4> CHIME_PARTIALS{{
    {1.0, 1.0, 0.6, 0.4},
    {2.05, 0.4, 1.5, 0.8},
    {3.18, 0.18, 2.5, 1.2},
    {4.5, 0.1, 4.0, 1.5},
}};

constexpr std::array<PartialRecipe, 5> PIANO_PARTIALS{{
    {1.0, 1.0, 0.8, 0.5},
    {2.005, 0.45, 1.5, 0.8},
    {3.01, 0.22, 2.2, 1.0},
    {4.02, 0.1, 3.0, 1.2},
    {5.03, 0.05, 4.0, 1.5},
}};

constexpr std::size_t MAX_PARTIALS = 5;

Signal struck_notes(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx, const StruckRecipe& recipe) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const std::int64_t count = draw_int(rng, recipe.count_base, 3);
    for (std::int64_t note = 0; note < count; ++note) {
        const double rstart = rng();
        const double start_t = rstart * (static_cast<double>(D) - 1.5);
        const std::int64_t start_i = trunc_int(start_t * sr);
        const double f = pick_freq(rng, ctx, ctx.chord, recipe.oct_min, recipe.oct_max);
        std::array<double, MAX_PARTIALS> decay{};
        for (std::size_t p = 0; p < recipe.partials.size(); ++p) {
            const double rd = rng();
            decay[p] = recipe.partials[p].d0 + rd * recipe.partials[p].dw;
        }
        const double ramp = rng();
        const double amp = recipe.amp0 + ramp * recipe.amp_w;
        const std::int64_t remaining = n - start_i;
        if (remaining <= 0) continue;  // its draws are taken

        // Each partial starts at phase 0 at the onset; a note grows purer as
        // its upper partials die faster.
        add_event(
            s, start_i, remaining,
            [&](std::int64_t k) {
                const double t = time_at(k, sr);
                double sig = 0.0;
                for (std::size_t p = 0; p < recipe.partials.size(); ++p) {
                    const PartialRecipe& ps = recipe.partials[p];
                    sig += std::sin(TAU * f * ps.m * t) * ps.a * std::exp(-t * decay[p]);
                }
                const double att_env = t < recipe.attack ? t / recipe.attack : 1.0;
                return sig * att_env;
            },
            amp);
    }
    return s;
}

constexpr StruckRecipe CHIME{2, 0, 2, CHIME_PARTIALS, 0.13, 0.08, 0.005};
constexpr StruckRecipe PIANO{1, -1, 1, PIANO_PARTIALS, 0.16, 0.06, 0.008};

static_assert(CHIME_PARTIALS.size() <= MAX_PARTIALS && PIANO_PARTIALS.size() <= MAX_PARTIALS);

}  // namespace

Signal gen_ambient_chime(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    return struck_notes(rng, n, sr, ctx, CHIME);
}

Signal gen_ambient_piano(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    return struck_notes(rng, n, sr, ctx, PIANO);
}

}  // namespace tovra::poly
