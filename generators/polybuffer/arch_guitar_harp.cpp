// Plucked strings on the shared Karplus-Strong loop: a guitar strumming a few
// chord tones and a harp arpeggio. Every note rings to the end of the buffer
// and decays only through the loop.

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/numeric.hpp"
#include "generators/polybuffer/arch_util.hpp"
#include "generators/polybuffer/archetypes_ambient.hpp"

namespace tovra::poly {
namespace {

// One period of a string of f Hz: max(2, int(sr / f)) samples.
std::int64_t delay_length(int sr, double f) {
    return std::max<std::int64_t>(2, trunc_int(static_cast<double>(sr) / f));
}

// Plays the excited string from start_i to the end of s at level amp.
void ring_to_end(Signal& s, std::int64_t start_i, Signal& delay, double damp, double amp) {
    const std::int64_t remaining = static_cast<std::int64_t>(s.size()) - start_i;
    const Signal out = karplus_run(delay, damp, remaining);
    add_event(s, start_i, remaining, [&](std::int64_t k) { return out[static_cast<std::size_t>(k)]; }, amp);
}

}  // namespace

namespace detail {

std::int64_t harp_semitones(std::span<const int> chord, std::int64_t k) {
    if (chord.empty()) throw std::out_of_range("harp: empty chord");
    const auto cl = static_cast<long long>(chord.size());
    const long long c_idx = floor_mod(static_cast<long long>(k), cl);
    const long long c_off = 12 * floor_div(static_cast<long long>(k), cl);
    return chord[static_cast<std::size_t>(c_idx)] + c_off;
}

}  // namespace detail

Signal gen_ambient_guitar(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const std::int64_t num_plucks = draw_int(rng, 2, 3);
    for (std::int64_t p = 0; p < num_plucks; ++p) {
        const double rstart = rng();
        const double start_t = rstart * static_cast<double>(D - 1);
        const std::int64_t start_i = trunc_int(start_t * sr);
        const double f = pick_freq(rng, ctx, ctx.chord, -1, 1);
        const std::int64_t dl = delay_length(sr, f);
        Signal delay = pluck_excitation(rng, dl, 0.8, 0.15);
        const double rdamp = rng();
        const double damp = 0.4965 + rdamp * 0.003;
        const double ramp = rng();
        const double amp = 0.16 + ramp * 0.08;
        if (n - start_i <= 0) continue;  // all of its draws are taken
        ring_to_end(s, start_i, delay, damp, amp);
    }
    return s;
}

Signal gen_ambient_harp(DrawSource& rng, std::int64_t n, int sr, const MusicalContext& ctx) {
    const std::size_t len = check_archetype_args(n, sr);
    Signal s(len, 0.0);
    const std::int64_t num_notes = draw_int(rng, 5, 3);
    const double rdir = rng();
    const std::int64_t direction = rdir < 0.5 ? 1 : -1;
    const std::int64_t start_idx = draw_int(rng, 0, 4);
    const double rgap = rng();
    const double gap = 0.06 + rgap * 0.1;
    const std::int64_t base_oct = draw_int(rng, -1, 2);
    const double rarp = rng();
    const double span = static_cast<double>(D) - static_cast<double>(num_notes) * gap - 0.3;
    const double arp_start = rarp * std::max(0.05, span);

    for (std::int64_t nt = 0; nt < num_notes; ++nt) {
        const double start_t = arp_start + static_cast<double>(nt) * gap;
        if (start_t > static_cast<double>(D) - 0.2) break;  // the arpeggio ends, no further draws
        const std::int64_t start_i = trunc_int(start_t * sr);
        const std::int64_t k = start_idx + nt * direction;
        const std::int64_t note = ctx.root + 12 * base_oct + detail::harp_semitones(ctx.chord, k);
        const double freq = midi_to_freq(static_cast<double>(note));
        const std::int64_t dl = delay_length(sr, freq);
        Signal delay = pluck_excitation(rng, dl, 0.7, 0.2);
        const double rdamp = rng();
        const double damp = 0.4968 + rdamp * 0.003;
        const double ramp = rng();
        const double amp = (0.14 + ramp * 0.05) * std::pow(0.95, static_cast<double>(nt));
        if (n - start_i <= 0) continue;  // its draws are taken
        ring_to_end(s, start_i, delay, damp, amp);
    }
    return s;
}

}  // namespace tovra::poly
