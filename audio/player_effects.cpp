/*
 * Stereo effects that work in place on interleaved float blocks: filters, bit reduction, a
 * feedback delay, a three-tap granular echo and a reverb. apply() runs the stages its mask
 * selects, each taking what the one before left in the buffer. Stages with memory carry it from
 * block to block in members, then check it against the state bounds and go back to rest when it
 * has left them, so one extreme sample cannot keep circulating. Band-pass banks are designed by
 * the free functions and put in with install_bandpass(). Only the comb feedbacks are atomic; the
 * other state must be used by one thread at a time.
 */
#include "audio/player_effects.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

#include "audio/one_pole.hpp"
#include "common/numeric.hpp"

namespace tovra {

namespace {

// Row index `head - distance` on a ring of `len` rows.
std::size_t ring_back(std::size_t head, long long distance, std::size_t len) noexcept {
    // The subtraction is signed because it can fall below zero, which floor_mod brings back onto
    // the ring: head 5, distance 8 and len 100 give -3, so row 97.
    return static_cast<std::size_t>(
        floor_mod(static_cast<long long>(head) - distance, static_cast<long long>(len)));
}

// Needs i < len on entry; a compare does the wrap without a division for each frame.
inline void advance(std::size_t& i, std::size_t len) noexcept {
    if (++i == len) i = 0;
}

// True when every one of the `n` values is within the state bounds (a NaN is
// not). |v| <= limit is tested on the bit patterns: with the sign bit cleared
// they order as the magnitudes do, and every NaN lies above infinity; the
// limit less a larger pattern wraps round and sets the top bit. Written without
// an early exit, as integer steps, so that it compiles to a short vector loop.
bool span_in_bounds(const float* v, std::size_t n) noexcept {
    constexpr auto limit = std::bit_cast<std::uint32_t>(static_cast<float>(FX_STATE_LIMIT));
    // Collects the top bits of all the differences. If the limit were 1.0 (0x3f800000), a value of
    // 2.0 (0x40000000) would give 0xff800000, top bit set, while -1.0 would give 0.
    std::uint32_t over = 0;
#pragma GCC unroll 4
    for (std::size_t i = 0; i < n; ++i) over |= limit - (std::bit_cast<std::uint32_t>(v[i]) & 0x7fffffffu);
    return (over >> 31) == 0;
}

// True when the `count` rows of a stereo ring of `len` rows from row `from`,
// wrapping, are all within the state bounds: after a block, the rows it wrote
// are the only ones that can have left them.
bool rows_in_bounds(const std::vector<float>& ring, std::size_t len, std::size_t from, std::size_t count) noexcept {
    // A block longer than the ring has written every row, some more than once, so the whole ring
    // is checked once.
    count = std::min(count, len);
    // Rows before the wrap; the others start at row 0. With len 10, from 8 and count 5, that is
    // rows 8 and 9, then 0 to 2. Each row holds two floats, hence the factors of 2 below.
    const std::size_t first = std::min(count, len - from);
    return span_in_bounds(ring.data() + 2 * from, 2 * first) && span_in_bounds(ring.data(), 2 * (count - first));
}

void clear(std::vector<float>& v) noexcept { std::fill(v.begin(), v.end(), 0.0f); }

}  // namespace

// Second-order band-pass with unit gain at f0, every coefficient divided by a0 so that a[0] is 1
// and the filter loop can leave it out.
BiquadCoeffs design_bandpass(double f0) noexcept {
    const double w0 = TAU * f0 / SAMPLE_RATE;
    const double alpha = std::sin(w0) / (2.0 * BPF_Q);
    const double cos_w0 = std::cos(w0);
    const double b0 = alpha;
    const double b1 = 0.0;
    const double b2 = -alpha;
    const double a0 = 1.0 + alpha;
    const double a1 = -2.0 * cos_w0;
    const double a2 = 1.0 - alpha;
    BiquadCoeffs c;
    c.b = {b0 / a0, b1 / a0, b2 / a0};
    c.a = {1.0, a1 / a0, a2 / a0};
    return c;
}

// Draws frequencies evenly on a logarithmic scale, so each octave is equally likely: r = 0.5 gives
// the geometric mean of the two limits, not their midpoint. One draw is used per filter, in bank
// order.
BandpassDesign draw_bandpass_design(Rng& rng) {
    const double log_min = std::log(BPF_FREQ_MIN_HZ);
    const double log_max = std::log(BPF_FREQ_MAX_HZ);
    BandpassDesign design;
    for (auto& filter : design) {
        const double r = rng.uniform();
        filter = design_bandpass(std::exp(log_min + r * (log_max - log_min)));
    }
    return design;
}

double bandpass_centre_hz(const BiquadCoeffs& c) noexcept {
    const double alpha = c.b[0] / (1.0 - c.b[0]);
    const double cos_w0 = -c.a[1] * (1.0 + alpha) / 2.0;
    return std::acos(cos_w0) * SAMPLE_RATE / TAU;
}

// All rings get their full size here; the processing methods only overwrite or zero them, so they
// never allocate.
PlayerEffects::PlayerEffects(const BandpassDesign& bandpass)
    : ring_(GRN_RING_FRAMES * 2, 0.0f), dly_ring_(DLY_RING_FRAMES * 2, 0.0f) {
    for (std::size_t k = 0; k < RVB_COMB_COUNT; ++k) {
        rvb_combs_[k].len = RVB_COMB_LENGTHS[k];
        rvb_combs_[k].buf.assign(RVB_COMB_LENGTHS[k] * 2, 0.0f);
        rvb_combs_[k].fb.store(RVB_BASE_FB[k], std::memory_order_relaxed);
    }
    for (std::size_t k = 0; k < rvb_aps_.size(); ++k) {
        rvb_aps_[k].len = RVB_ALLPASS_LENGTHS[k];
        rvb_aps_[k].buf.assign(RVB_ALLPASS_LENGTHS[k] * 2, 0.0f);
    }
    install_bandpass(bandpass);
}

// The order comes from FX_APPLY_ORDER, not from the mask bits. A stage that is off is not run at
// all, so its state stands still, and an echo or reverb switched on again goes on from the old
// contents of its rings. Random draws happen only while GRN is on.
void PlayerEffects::apply(float* buf, std::size_t frames, unsigned mask, Rng& rng) noexcept {
    for (FxKind kind : FX_APPLY_ORDER) {
        if ((mask & fx_bit(kind)) == 0) continue;
        switch (kind) {
            case FxKind::LPF: lowpass(buf, frames); break;
            case FxKind::HPF: highpass(buf, frames); break;
            case FxKind::BPF: bandpass(buf, frames); break;
            case FxKind::BIT: bit_reduce(buf, frames); break;
            case FxKind::DLY: delay(buf, frames); break;
            case FxKind::GRN: granular(buf, frames, rng); break;
            case FxKind::RVB: reverb(buf, frames); break;
            case FxKind::REV: break;  // not a stage: the renderer plays backwards for it
        }
    }
}

// One-pole smoothing: each output moves 0.165 of the way to the input, so a step from 0 to 1 gives
// 0.165, then about 0.303.
void PlayerEffects::lowpass(float* buf, std::size_t frames) noexcept {
    constexpr float k = 0.165f;
    float y0 = lpf_state_[0];
    float y1 = lpf_state_[1];
    for (std::size_t n = 0; n < frames; ++n) {
        y0 = y0 + k * (buf[2 * n] - y0);
        y1 = y1 + k * (buf[2 * n + 1] - y1);
        buf[2 * n] = y0;
        buf[2 * n + 1] = y1;
    }
    // A state out of bounds (only a sample near the float limit puts it
    // there) is put back at rest; so are all the states below.
    lpf_state_ = state_in_bounds(y0) && state_in_bounds(y1) ? std::array<float, 2>{y0, y1} : std::array<float, 2>{};
}

void PlayerEffects::highpass(float* buf, std::size_t frames) noexcept {
    constexpr float k = 0.97f;
    std::array<float, 2> x1 = hpf_prev_x_;
    std::array<float, 2> y1 = hpf_prev_y_;
    for (std::size_t n = 0; n < frames; ++n) {
        for (std::size_t c = 0; c < 2; ++c) buf[2 * n + c] = one_pole_highpass(buf[2 * n + c], k, x1[c], y1[c]);
    }
    // Past inputs and outputs of both channels are reset together, so the recursion does not start
    // again from a mismatched pair.
    if (!(state_in_bounds(x1[0]) && state_in_bounds(x1[1]) && state_in_bounds(y1[0]) && state_in_bounds(y1[1]))) {
        x1 = {};
        y1 = {};
    }
    hpf_prev_x_ = x1;
    hpf_prev_y_ = y1;
}

void PlayerEffects::bandpass(float* buf, std::size_t frames) noexcept {
    // Transposed direct form II per filter and channel, in double precision;
    // the state is carried between blocks as 32-bit floats.
    double z[BPF_COUNT][2][2];
    for (std::size_t f = 0; f < BPF_COUNT; ++f)
        for (std::size_t s = 0; s < 2; ++s)
            for (std::size_t c = 0; c < 2; ++c) z[f][s][c] = bpf_zi_[f][s][c];

    const float gain = static_cast<float>(BPF_GAIN);
    const float dry = static_cast<float>(1.0 - BPF_WET);
    const float wet_share = static_cast<float>(BPF_WET);
    for (std::size_t n = 0; n < frames; ++n) {
        for (std::size_t c = 0; c < 2; ++c) {
            const float in = buf[2 * n + c];
            const double x = in;
            float wet = 0.0f;
            // The filters run in parallel: each takes the same x and their outputs are summed.
            for (std::size_t f = 0; f < BPF_COUNT; ++f) {
                const auto& b = bpf_[f].b;
                const auto& a = bpf_[f].a;
                const double y = b[0] * x + z[f][0][c];
                // The first state must be updated before the second, because it needs the second's
                // value from the previous frame.
                z[f][0][c] = b[1] * x - a[1] * y + z[f][1][c];
                z[f][1][c] = b[2] * x - a[2] * y;
                wet += static_cast<float>(y);
            }
            wet = wet * gain;
            buf[2 * n + c] = in * dry + wet * wet_share;
        }
    }

    // Tested in double before anything is narrowed to float. One bad value clears the whole bank,
    // both channels included.
    bool in_bounds = true;
    for (std::size_t f = 0; f < BPF_COUNT; ++f)
        for (std::size_t s = 0; s < 2; ++s)
            for (std::size_t c = 0; c < 2; ++c) in_bounds = in_bounds && state_in_bounds(z[f][s][c]);
    for (std::size_t f = 0; f < BPF_COUNT; ++f)
        for (std::size_t s = 0; s < 2; ++s)
            for (std::size_t c = 0; c < 2; ++c) bpf_zi_[f][s][c] = in_bounds ? static_cast<float>(z[f][s][c]) : 0.0f;
}

// Rounds to steps of 1/96: 0.3 becomes 28.8, then 29, then about 0.302. Nothing is clipped, so
// values beyond 1 stay beyond 1.
void PlayerEffects::bit_reduce(float* buf, std::size_t frames) noexcept {
    constexpr float levels = 96.0f;
    // nearbyint in the default rounding mode: halfway goes to the even integer.
    for (std::size_t i = 0; i < 2 * frames; ++i) buf[i] = std::nearbyint(buf[i] * levels) / levels;
}

void PlayerEffects::delay(float* buf, std::size_t frames) noexcept {
    float* ring = dly_ring_.data();
    const std::size_t w0 = dly_w_;
    std::size_t w = w0;
    std::size_t r = ring_back(w, dly_time_, DLY_RING_FRAMES);
    for (std::size_t n = 0; n < frames; ++n) {
        for (std::size_t c = 0; c < 2; ++c) {
            const float x = buf[2 * n + c];
            // Read before the write below, since the ring is also the feedback path. A single 1
            // comes out as 0.55 at once, then as 0.45, 0.225 and 0.1125 at one, two and three
            // delay times.
            const float delayed = ring[2 * r + c];
            ring[2 * w + c] = x + 0.5f * delayed;
            buf[2 * n + c] = 0.55f * x + 0.45f * delayed;
        }
        advance(w, DLY_RING_FRAMES);
        advance(r, DLY_RING_FRAMES);
    }
    dly_w_ = w;
    // The whole ring is cleared, not just the bad rows, so the echoes fall silent together.
    if (!rows_in_bounds(dly_ring_, DLY_RING_FRAMES, w0, frames)) clear(dly_ring_);
}

void PlayerEffects::granular(float* buf, std::size_t frames, Rng& rng) noexcept {
    constexpr std::size_t R = GRN_RING_FRAMES;
    float* ring = ring_.data();
    const std::size_t w0 = ring_w_;
    std::size_t w = w0;
    // The fade position is fixed for the whole block, and the crossfade moves in steps from one
    // block to the next.
    const double xf = grn_xfade_;
    const bool crossfading = xf < 1.0;
    const float w_out = static_cast<float>(1.0 - xf);
    const float w_in = static_cast<float>(xf);
    // Read heads of both tap sets: each tap reads the input `offset` frames back.
    std::array<std::size_t, 3> ra{};
    std::array<std::size_t, 3> rb{};
    for (std::size_t k = 0; k < 3; ++k) {
        ra[k] = ring_back(w, grn_offsets_[k], R);
        rb[k] = ring_back(w, grn_offs_b_[k], R);
    }
    for (std::size_t n = 0; n < frames; ++n) {
        // The ring records the stage's input before the buffer is overwritten, so the echoes do
        // not feed back into themselves.
        ring[2 * w] = buf[2 * n];
        ring[2 * w + 1] = buf[2 * n + 1];
        for (std::size_t c = 0; c < 2; ++c) {
            float wet = 0.0f;
            for (std::size_t k = 0; k < 3; ++k) {
                const float tap = crossfading ? ring[2 * ra[k] + c] * w_out + ring[2 * rb[k] + c] * w_in
                                              : ring[2 * rb[k] + c];
                // Three taps at 0.35 plus half the dry signal can add up to 1.55 times a
                // full-scale input.
                wet += tap * 0.35f;
            }
            buf[2 * n + c] = 0.5f * buf[2 * n + c] + wet;
        }
        advance(w, R);
        for (std::size_t k = 0; k < 3; ++k) {
            advance(ra[k], R);
            advance(rb[k], R);
        }
    }
    ring_w_ = w;
    if (!rows_in_bounds(ring_, R, w0, frames)) clear(ring_);

    // Moves by a thirtieth per block, so a fade takes about 30 blocks whatever their length; min()
    // keeps rounding from passing 1.
    if (crossfading) grn_xfade_ = std::min(1.0, xf + 1.0 / 30.0);
    if (++grn_block_count_ >= GRN_RENEW_BLOCKS) {
        grn_block_count_ = 0;
        // The set now sounding becomes the outgoing one and new offsets are drawn for the incoming
        // one. With the fade at 0, the next block still plays only the old set, so there is no
        // jump. This relies on the previous fade having finished: a renewal during it would cut
        // from the blend straight to one set.
        grn_offsets_ = grn_offs_b_;
        for (auto& off : grn_offs_b_) off = rng.integers(GRN_OFFSET_MIN, GRN_OFFSET_MAX + 1);
        grn_xfade_ = 0.0;
    }
}

// Parallel combs, scaled by a quarter, followed by the all-pass sections in series. Feedbacks are
// read once per block, so a change made during a block is heard from the next one.
void PlayerEffects::reverb(float* buf, std::size_t frames) noexcept {
    std::array<float, RVB_COMB_COUNT> fb{};
    for (std::size_t k = 0; k < RVB_COMB_COUNT; ++k)
        fb[k] = static_cast<float>(rvb_combs_[k].fb.load(std::memory_order_relaxed));
    constexpr float ap_fb = static_cast<float>(RVB_ALLPASS_FB);
    // Start rows are kept because the positions move during the block, and the check at the end
    // must begin at the first row written.
    std::array<std::size_t, RVB_COMB_COUNT> comb_from{};
    for (std::size_t k = 0; k < RVB_COMB_COUNT; ++k) comb_from[k] = rvb_combs_[k].pos;
    std::array<std::size_t, 2> ap_from{};
    for (std::size_t k = 0; k < rvb_aps_.size(); ++k) ap_from[k] = rvb_aps_[k].pos;

    for (std::size_t n = 0; n < frames; ++n) {
        for (std::size_t c = 0; c < 2; ++c) {
            const float x = buf[2 * n + c];
            float wet = 0.0f;
            for (std::size_t k = 0; k < RVB_COMB_COUNT; ++k) {
                float& cell = rvb_combs_[k].buf[2 * rvb_combs_[k].pos + c];
                const float delayed = cell;
                wet += delayed;
                cell = x + fb[k] * delayed;
            }
            wet = wet * 0.25f;
            for (auto& ap : rvb_aps_) {
                float& cell = ap.buf[2 * ap.pos + c];
                const float delayed = cell;
                const float out = delayed - ap_fb * wet;
                // Stores the section's input, so wet may take the section's output only after this
                // line.
                cell = wet + ap_fb * delayed;
                wet = out;
            }
            buf[2 * n + c] = 0.4f * x + 0.6f * wet;
        }
        // Positions move only once both channels of the frame are done, as left and right share a
        // row.
        for (auto& comb : rvb_combs_) advance(comb.pos, comb.len);
        for (auto& ap : rvb_aps_) advance(ap.pos, ap.len);
    }

    bool in_bounds = true;
    for (std::size_t k = 0; k < RVB_COMB_COUNT; ++k) {
        in_bounds = in_bounds && rows_in_bounds(rvb_combs_[k].buf, rvb_combs_[k].len, comb_from[k], frames);
    }
    for (std::size_t k = 0; k < rvb_aps_.size(); ++k) {
        in_bounds = in_bounds && rows_in_bounds(rvb_aps_[k].buf, rvb_aps_[k].len, ap_from[k], frames);
    }
    // Every line is cleared even if just one is out of bounds, because the combs feed the all-pass
    // sections.
    if (!in_bounds) {
        for (auto& comb : rvb_combs_) clear(comb.buf);
        for (auto& ap : rvb_aps_) clear(ap.buf);
    }
}

void PlayerEffects::taper_edges(float* buf, std::size_t frames, std::size_t fade) noexcept {
    // Guarantees that the two ramps never overlap; shorter blocks are left untouched.
    if (frames <= 2 * fade) return;
    // Ramps of `fade` points from 0 to 1 and from 1 to 0, both ends included.
    const double step = fade > 1 ? 1.0 / static_cast<double>(fade - 1) : 0.0;
    // With a fade of 5 the gains are 0, 0.25, 0.5, 0.75 and 1 at the start, and the reverse at the
    // end. The last point is set outright so that rounding cannot miss 1 or 0. A fade of 1
    // silences the first frame and leaves the last as it is.
    for (std::size_t i = 0; i < fade; ++i) {
        const double up = i + 1 == fade && fade > 1 ? 1.0 : static_cast<double>(i) * step;
        const double down = i + 1 == fade && fade > 1 ? 0.0 : 1.0 - static_cast<double>(i) * step;
        const std::size_t tail = frames - fade + i;
        for (std::size_t c = 0; c < 2; ++c) {
            buf[2 * i + c] = static_cast<float>(buf[2 * i + c] * up);
            buf[2 * tail + c] = static_cast<float>(buf[2 * tail + c] * down);
        }
    }
}

// The state is zeroed because it was built up with the old coefficients and does not fit the new
// ones.
void PlayerEffects::install_bandpass(const BandpassDesign& design) noexcept {
    bpf_ = design;
    for (auto& zi : bpf_zi_) zi = {};
}

// An index out of range is ignored. Each feedback is stored on its own, so a block that starts
// during a series of calls may mix old and new values across the combs.
void PlayerEffects::set_reverb_feedback(std::size_t comb, double fb) noexcept {
    if (comb < RVB_COMB_COUNT) rvb_combs_[comb].fb.store(fb, std::memory_order_relaxed);
}

double PlayerEffects::reverb_feedback(std::size_t comb) const noexcept {
    return comb < RVB_COMB_COUNT ? rvb_combs_[comb].fb.load(std::memory_order_relaxed) : 0.0;
}

}  // namespace tovra
