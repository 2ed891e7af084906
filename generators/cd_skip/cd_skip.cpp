/*
 * Synthesizes short bursts of a stuttering disc, one per file, and hands them to the shared bank
 * writer. A burst starts as a few milliseconds of three sines, repeated with occasional gaps, then
 * goes through a saturating comb, an envelope and peak scaling before it is placed in an otherwise
 * silent buffer. All randomness comes from one DrawSource read in sequence, so adding, removing or
 * reordering a draw changes everything drawn after it.
 */
#include "generators/cd_skip/cd_skip.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/numeric.hpp"

namespace tovra::cdskip {
namespace {

using gen::DrawSource;

// A sample count from a positive duration: never below zero.
std::size_t count_of(double x) { return static_cast<std::size_t>(std::max(0LL, truncate_to_integer(x))); }

// The rate divides sample indexes into seconds and scales durations into counts, so zero or less
// is refused before either happens.
void check_rate(int sr) {
    if (sr <= 0) throw std::invalid_argument("cd_skip: the sample rate must be positive");
}

}  // namespace

// Takes exactly n draws and maps each from 0..1 to -1..1: 0.75 becomes 0.5.
std::vector<double> rng_noise(DrawSource& rng, std::size_t n) {
    std::vector<double> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double r = rng();
        out[k] = (r - 0.5) * 2.0;
    }
    return out;
}

// Draws the length first, then the wobble's rate, depth and phase, and last one noise value per
// sample, so a longer segment also uses up more draws. A length draw of 0.5 gives 8 ms, which at
// 44100 Hz is 352.8 and truncates to 352 samples.
std::vector<double> make_freeze_segment(DrawSource& rng, int sr) {
    check_rate(sr);
    const double r_len = rng();
    const double seg_ms = 4.0 + r_len * 8.0;
    const std::size_t seg_n = count_of(seg_ms * sr / 1000);

    const double w1 = TAU * SKIP_F1, w2 = TAU * SKIP_F2, w3 = TAU * SKIP_F3;
    std::vector<double> seg(seg_n);
    for (std::size_t k = 0; k < seg_n; ++k) {
        const double t = static_cast<double>(k) / sr;
        seg[k] = std::sin(w1 * t) * 0.55 + std::sin(w2 * t) * 0.32 + std::sin(w3 * t) * 0.2;
    }

    const double r_f = rng();
    const double am_f = 30.0 + r_f * 170.0;
    const double r_depth = rng();
    const double am_depth = 0.1 + r_depth * 0.55;
    const double r_phase = rng();
    const double phase = r_phase * TAU;
    // The wobble dips below zero for depths above 0.5, turning the segment over: kept.
    const double w_am = TAU * am_f;
    for (std::size_t k = 0; k < seg_n; ++k) {
        const double t = static_cast<double>(k) / sr;
        seg[k] *= (1.0 - am_depth) + am_depth * std::sin(w_am * t + phase);
    }

    const std::vector<double> noise = rng_noise(rng, seg_n);
    for (std::size_t k = 0; k < seg_n; ++k) seg[k] = seg[k] + noise[k] * 0.05;
    return seg;
}

// Returns only the delayed signal, so the output opens with d_samp + 1 zeros; the caller mixes the
// dry sound back in. The tanh holds each stored value within -1..1, which bounds the loop whatever
// the feedback.
std::vector<double> apply_comb_tanh(std::span<const double> chunk, double delay_ms, double feedback, double drive, int sr) {
    check_rate(sr);
    const std::size_t d_samp = static_cast<std::size_t>(std::max(2LL, truncate_to_integer(delay_ms * sr / 1000)));
    const std::size_t ring = d_samp + 8;
    std::vector<double> dly(ring, 0.0);
    std::vector<double> out(chunk.size());
    std::size_t w = 0;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        // Steps back d_samp places, wrapping below zero: with d_samp 220 the ring is 228, and w =
        // 0 reads slot 8.
        const std::size_t r = w >= d_samp ? w - d_samp : w + ring - d_samp;
        const double d = dly[r];
        const double wet = std::tanh((chunk[i] * drive + d * feedback) * 0.8);
        w = (w + 1 == ring) ? 0 : w + 1;  // the write index moves before the write: delay d_samp + 1
        dly[w] = wet;
        out[i] = d;
    }
    return out;
}

// Linear attack from 0 to 1, then an exponential release; whatever lies past the release stays
// zero. A chunk shorter than the attack gets a ramp squeezed to its length and no release.
std::vector<double> apply_envelope_skip(std::span<const double> chunk, double atk_ms, double rel_ms, int sr) {
    check_rate(sr);
    const std::size_t n = chunk.size();
    std::vector<double> out(n, 0.0);
    if (n == 0) return out;
    const std::size_t atk_n = std::max<std::size_t>(1, std::min(count_of(atk_ms * sr / 1000), n));
    const std::size_t rel_n = std::max<std::size_t>(1, count_of(rel_ms * sr / 1000));
    // A one-sample attack is just the ramp's zero start; the general branch would divide by atk_n
    // - 1 = 0.
    if (atk_n == 1) {
        out[0] = chunk[0] * 0.0;
    } else {
        const double step = 1.0 / static_cast<double>(atk_n - 1);
        for (std::size_t k = 0; k + 1 < atk_n; ++k) out[k] = chunk[k] * (static_cast<double>(k) * step);
        out[atk_n - 1] = chunk[atk_n - 1] * 1.0;
    }
    if (atk_n < n) {
        // The decay is fitted to the samples that remain, so a release cut short still falls to
        // about exp(-4.5), or 0.011, instead of stopping at a higher level.
        const std::size_t rel_actual = std::min(rel_n, n - atk_n);
        const double len = static_cast<double>(rel_actual);
        for (std::size_t k = 0; k < rel_actual; ++k) {
            out[atk_n + k] = chunk[atk_n + k] * std::exp(-static_cast<double>(k) * 4.5 / len);
        }
    }
    return out;
}

namespace detail {

void render_skip(DrawSource& rng, std::size_t n, int sr, std::vector<double>& out) {
    check_rate(sr);
    // Clears what the previous file left in a reused buffer, while keeping its storage.
    out.assign(n, 0.0);
    const double r_start = rng();
    const std::size_t event_start = count_of((0.005 + r_start * 0.015) * sr);

    const std::vector<double> seg = make_freeze_segment(rng, sr);
    const double r_loops = rng();
    // Draws below 1 give 1 to 8 loops: 0.5 gives 5.
    const long long n_loops = 1 + truncate_to_integer(r_loops * 8);

    std::vector<double> chunk;
    // Leaves room for the longest gap, 3 ms, after each loop, so the inserts below need not
    // reallocate.
    chunk.reserve(static_cast<std::size_t>(n_loops) * (seg.size() + 3 * static_cast<std::size_t>(sr) / 1000 + 1));
    for (long long k = 0; k < n_loops; ++k) {
        chunk.insert(chunk.end(), seg.begin(), seg.end());
        if (k < n_loops - 1) {
            const double r_gap = rng();
            // The gap's length is drawn only when there is a gap, so the number of draws varies
            // from file to file.
            if (r_gap < 0.3) {
                const double r_gap_len = rng();
                const std::size_t gap_n = count_of((0.001 + r_gap_len * 0.002) * sr);
                chunk.insert(chunk.end(), gap_n, 0.0);
            }
        }
    }

    const double r_total = rng();
    const double total_ms = 30.0 + r_total * 90.0;
    const std::size_t total_n = count_of(total_ms * sr / 1000);
    chunk.resize(total_n, 0.0);  // the target length wins: pad with silence or cut

    const double r_delay = rng();
    const double delay_ms = 3.0 + r_delay * 4.0;
    const double r_fb = rng();
    const double feedback = 0.5 + r_fb * 0.45;
    const double r_drive = rng();
    const double drive = 1.0 + r_drive * 0.5;
    const std::vector<double> combed = apply_comb_tanh(chunk, delay_ms, feedback, drive, sr);

    std::vector<double> mixed(total_n);
    for (std::size_t i = 0; i < total_n; ++i) mixed[i] = chunk[i] * 0.2 + combed[i];

    const double r_atk = rng();
    const double atk_ms = 5.0 + r_atk * 7.0;
    const double r_rel = rng();
    const double rel_ms = 30.0 + r_rel * 60.0;
    std::vector<double> output_sig = apply_envelope_skip(mixed, atk_ms, rel_ms, sr);

    const double r_peak = rng();
    const double target_peak = 0.05 + r_peak * 0.15;
    double peak = 0.0;
    for (const double v : output_sig) peak = std::max(peak, std::fabs(v));
    // A silent signal has no peak to scale by, and dividing would turn it into NaN.
    if (peak > 0.0) {
        for (double& v : output_sig) v = v / peak * target_peak;
    }

    // An event that runs past the end of the file is cut, and one starting beyond it is dropped,
    // leaving silence.
    if (event_start < n) {
        const std::size_t len = std::min(output_sig.size(), n - event_start);
        std::copy_n(output_sig.begin(), len, out.begin() + static_cast<std::ptrdiff_t>(event_start));
    }
}

}  // namespace detail

std::vector<double> gen_skip(DrawSource& rng, std::size_t n, int sr) {
    std::vector<double> out;
    detail::render_skip(rng, n, sr, out);
    return out;
}

// Picks a chord note and an octave, both ends of the range included: a draw of 0.5 over octaves 1
// to 3 truncates 1.5 to 1 and gives octave 2.
double pick_freq(DrawSource& rng, int oct_min, int oct_max) {
    const double r_note = rng();
    const int note = CHORD[index_from_draw(r_note, CHORD.size())];
    const double r_oct = rng();
    const long long octave = truncate_to_integer(r_oct * (oct_max - oct_min + 1)) + oct_min;
    return midi_to_freq(static_cast<double>(ROOT_MIDI + note + octave * 12));
}

gen::BankSummary generate(std::int64_t seed_offset, const std::filesystem::path& output_dir,
                          const gen::BankProgress& progress_cb, long long count, double duration,
                          const gen::BankFileWritten& written) {
    // One file buffer for the whole bank: a file is mostly silence, and a fresh
    // 26460-sample array per file costs more in page faults than the event does.
    std::vector<double> file;
    return gen::generate_bank(BANK, seed_offset, output_dir, progress_cb, count, duration,
                              [&file](DrawSource& rng, std::size_t n, int sr) {
                                  // The returned span views `file`, so it holds only until the
                                  // next render overwrites the buffer.
                                  detail::render_skip(rng, n, sr, file);
                                  return std::span<const double>(file);
                              },
                              written);
}

int run_cli(std::span<const char* const> args, std::ostream& out, std::ostream& err) {
    return gen::run_bank_cli(BANK, args, out, err,
                             [](std::int64_t seed, const std::filesystem::path& dir, long long count, double duration) {
                                 // The empty braces stand for the progress callback, so a command
                                 // line run passes none.
                                 return generate(seed, dir, {}, count, duration);
                             });
}

}  // namespace tovra::cdskip
