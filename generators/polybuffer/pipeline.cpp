/*
 * Splits a number of buffers over weighted archetypes and renders each buffer from its own seed.
 * The deal yields entry indexes, and the renderer takes one entry and runs it through tiling or a
 * whole-length call, an optional window cut, the low-pass and the clip. The stages share one
 * generator within a buffer, so adding, dropping or moving a draw changes what follows it for the
 * same seed.
 */
#include "generators/polybuffer/pipeline.hpp"

#include <algorithm>
#include <stdexcept>

#include "generators/polybuffer/primitives.hpp"

namespace tovra::poly {

void shuffle_from_end(std::span<std::size_t> list, DrawSource& rng) {
    // The test sees i before the decrement, so the body runs from the last index down to 1, and
    // lists of 0 or 1 items take no draw.
    for (std::size_t i = list.size(); i-- > 1;) {
        const double u = rng();  // in [0, 1]
        // j = int(u * (i + 1)). A draw of exactly 1.0 gives i + 1: one past the
        // end at the first step, where it takes the last index instead; at any
        // later step a valid index, already placed, that trades places with i.
        const auto j = std::min(static_cast<std::size_t>(u * static_cast<double>(i + 1)), list.size() - 1);
        std::swap(list[i], list[j]);
    }
}

std::vector<std::size_t> build_assignments(int num_buffers, std::span<const GeneratorEntry> entries,
                                           DrawSource& rng) {
    // Comes before the weight checks, so a request for no buffers neither throws nor draws.
    if (num_buffers <= 0) return {};
    long long total_w = 0;
    for (const GeneratorEntry& e : entries) {
        if (e.w < 0) throw std::invalid_argument("build_assignments: negative weight for " + std::string(e.name));
        total_w += e.w;
    }
    // Also catches an empty entry list, which would otherwise reach the division and the modulo
    // below.
    if (total_w == 0) throw std::invalid_argument("build_assignments: the weights add up to 0");

    std::vector<long long> counts(entries.size());
    long long dealt = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const long long product = static_cast<long long>(num_buffers) * entries[k].w;
        counts[k] = static_cast<long long>(static_cast<double>(product) / static_cast<double>(total_w));
        dealt += counts[k];
    }
    // Leftovers go by position, not by largest fraction: 10 buffers over weights 10, 10, 12 give
    // whole shares 3, 3, 3, and the tenth goes to the first entry although the third lost the
    // most.
    for (long long unit = 0; unit < num_buffers - dealt; ++unit) {
        ++counts[static_cast<std::size_t>(unit) % entries.size()];
    }

    std::vector<std::size_t> result;
    result.reserve(static_cast<std::size_t>(num_buffers));
    for (std::size_t k = 0; k < entries.size(); ++k) result.insert(result.end(), static_cast<std::size_t>(counts[k]), k);
    shuffle_from_end(result, rng);
    return result;
}

void apply_micro_window(std::span<double> samples, int sr, DrawSource& rng) {
    const auto n = static_cast<std::int64_t>(samples.size());
    const double win_dur = 0.03 + rng() * 0.15;
    // Scaling by 1 - win_dur keeps the window's end within the first second. With both draws 0.5
    // at 44100 Hz, the window is 0.105 s long and keeps samples 19734 up to, not including, 24365.
    const double win_start = rng() * (1.0 - win_dur);
    // Both bounds are held to the buffer, so one shorter than the window's start ends up wholly
    // silent.
    const std::int64_t ws = std::min(n, trunc_int(win_start * sr));
    const std::int64_t we = std::max(ws, std::min(n, trunc_int((win_start + win_dur) * sr)));
    std::fill(samples.begin(), samples.begin() + ws, 0.0);
    std::fill(samples.begin() + we, samples.end(), 0.0);
}

Signal soften_final(std::span<const double> samples, int sr) {
    Signal out = apply_lp(samples, 4000.0, sr);
    for (double& v : out) v *= 0.78;
    return out;
}

Signal generate_one(std::uint32_t seed, std::int64_t n, int sr, const GeneratorEntry& entry,
                    const MusicalContext& ctx) {
    const std::size_t length = check_archetype_args(n, sr);
    gen::Lcg rng = gen::make_rng(seed);
    Signal buffer;
    if (entry.continuous) {
        buffer = entry.fn(rng, n, sr, ctx);
        if (buffer.size() != length) throw std::length_error(std::string(entry.name) + " returned a wrong length");
    } else {
        buffer.assign(length, 0.0);
        const std::int64_t tile_n = sr;
        const std::int64_t num_tiles = draw_int(rng, 2, 3);
        for (std::int64_t t = 0; t < num_tiles; ++t) {
            const Signal tile = entry.fn(rng, tile_n, sr, ctx);
            if (static_cast<std::int64_t>(tile.size()) != tile_n) {
                throw std::length_error(std::string(entry.name) + " returned a wrong tile length");
            }
            // A buffer no longer than one tile leaves no room to move: the start stays 0, its draw
            // is skipped, and the tile's tail is cut at n.
            const std::int64_t max_start = std::max<std::int64_t>(0, n - tile_n);
            std::int64_t start_i = 0;
            if (max_start > 0) start_i = trunc_int(rng() * static_cast<double>(max_start));
            const double gain = 0.55 + rng() * 0.4;
            const std::int64_t end = std::min(start_i + tile_n, n);
            for (std::int64_t k = start_i; k < end; ++k) {
                buffer[static_cast<std::size_t>(k)] += tile[static_cast<std::size_t>(k - start_i)] * gain;
            }
        }
    }
    // Cutting before the low-pass lets the filter round off the window's hard edges. The clip
    // comes last because overlapping tiles add up and can pass full scale.
    if (entry.micro) apply_micro_window(buffer, sr, rng);
    Signal out = soften_final(buffer, sr);
    safety_clip(out);
    return out;
}

}  // namespace tovra::poly
