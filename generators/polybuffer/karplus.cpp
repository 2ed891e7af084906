/*
 * Plucked-string synthesis: a short excitation circulates in a delay line that is averaged and
 * damped at every step, so its length sets the pitch.
 */
#include "generators/polybuffer/karplus.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace tovra::poly {

Signal karplus_run(std::span<double> delay, double damp, std::int64_t n_out) {
    if (n_out < 0) throw std::invalid_argument("karplus_run: negative sample count " + std::to_string(n_out));
    Signal out(static_cast<std::size_t>(n_out));
    // Returning here first means an empty delay line is an error only when samples are requested.
    if (n_out == 0) return out;
    const std::size_t dl = delay.size();
    if (dl == 0) throw std::out_of_range("karplus_run: empty delay line");
    std::size_t idx = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t next = idx + 1 == dl ? 0 : idx + 1;
        const double cur = delay[idx];
        const double nxt = delay[next];
        // Twice damp is the gain on the mean of two neighbours. The last cell pairs with cell 0,
        // already updated in this pass.
        delay[idx] = damp * (cur + nxt);
        idx = next;
        out[i] = cur;
    }
    return out;
}

Signal pluck_excitation(DrawSource& rng, std::int64_t dl, double g, double k) {
    if (dl < 0) throw std::invalid_argument("pluck_excitation: negative length " + std::to_string(dl));
    Signal ex(static_cast<std::size_t>(dl));
    const double len = static_cast<double>(dl);
    for (std::size_t i = 0; i < ex.size(); ++i) {
        // Phase stays below 1: a length of 4 gives 0, 0.25, 0.5 and 0.75.
        const double phase = static_cast<double>(i) / len;
        const double tone = std::sin(TAU * phase) * std::sin(std::numbers::pi * phase) * g;
        const double u = rng();
        ex[i] = tone + (u - 0.5) * k;
    }
    return ex;
}

Signal karplus_pluck(DrawSource& rng, std::int64_t n_out, std::span<const double> excitation) {
    // karplus_run overwrites its delay line, so the caller's excitation is copied.
    Signal delay(excitation.begin(), excitation.end());
    const double u = rng();
    const double damp = 0.4965 + u * 0.003;
    return karplus_run(delay, damp, n_out);
}

}  // namespace tovra::poly
