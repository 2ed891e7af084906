#include "audio/player.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <numbers>

#include "audio/sound_file.hpp"
#include "common/console_text.hpp"
#include "common/numeric.hpp"

namespace tovra {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// Every new player holds the same immutable block of silence until its first
// load; it is made once, by the first player.
SamplePtr initial_silence() {
    static const SamplePtr silence = std::make_shared<const Sample>(static_cast<std::size_t>(SAMPLE_DUR_SMP));
    return silence;
}

constexpr unsigned chain_mask() {
    unsigned m = 0;
    for (FxKind k : FX_APPLY_ORDER) m |= fx_bit(k);
    return m;
}

// Floored modulo of a read offset into a region of `len` frames; an offset
// that overflowed to infinity folds to the region's start. Within a loop
// length of the region (every frame of a block at ordinary speeds) the fold is
// one comparison and at most one addition, with floor_mod's exact result.
inline double fold_far(double offset, double len) noexcept {
    const double r = floor_mod(offset, len);
    return std::isfinite(r) ? r : 0.0;
}
inline double fold(double offset, double len) noexcept { return floor_mod_near(offset, len, fold_far); }

// floor(p) as an integer. Read positions are finite and lie in the loop, so
// within a few FRAME_LIMITs of 0, far inside the range of long long.
inline long long floor_frame(double p) noexcept {
    const auto t = static_cast<long long>(p);  // toward zero
    return static_cast<double>(t) > p ? t - 1 : t;
}

// A frame index clamped to the Sample's frames 0..last.
inline std::size_t frame_index(long long f, long long last) noexcept {
    return static_cast<std::size_t>(f <= 0 ? 0 : (f < last ? f : last));
}

inline long long clamp_frames(long long v) noexcept {
    return std::max(-Player::FRAME_LIMIT, std::min(Player::FRAME_LIMIT, v));
}

}  // namespace

Player::PanGains Player::pan_law(double p) noexcept {
    const double v = clamp_hi_first(p, -1.0, 1.0);
    const double angle = (v + 1.0) * (std::numbers::pi / 4.0);
    return {v, std::cos(angle), std::sin(angle)};
}

long long Player::crossfade_width(long long loop_len) noexcept {
    if (loop_len > 4 * LOOP_XF_SMP) return LOOP_XF_SMP;
    return std::max(8LL, floor_div(loop_len, 4));
}

int Player::snap_clock_div(long long d) noexcept { return nearest_of(d, CLOCK_DIVS); }

Player::Player(Rng& rng, SoundBudget& budget)
    : budget_(&budget),
      sample_(initial_silence()),
      sample_len_(SAMPLE_DUR_SMP),
      pan_l_(std::cos(std::numbers::pi / 4.0)),
      pan_r_(std::sin(std::numbers::pi / 4.0)),
      tape_mod_(SAMPLE_RATE, rng),
      effects_(draw_bandpass_design(rng)) {}

// ---------------------------------------------------------------- files

const std::filesystem::path* Player::urn_pick(std::span<const std::filesystem::path> files, Rng& rng) {
    const auto idx = urn_.pick(files.size(), rng);
    return idx ? &files[*idx] : nullptr;
}

bool Player::load_random(std::span<const std::filesystem::path> files, Rng& rng) {
    if (files.empty()) return false;
    const std::filesystem::path* path = urn_pick(files, rng);
    return path != nullptr && load_path(*path, true, rng);
}

bool Player::load_file(const std::optional<std::filesystem::path>& path, Rng& rng) {
    return path.has_value() && load_path(*path, false, rng);
}

bool Player::load_path(const std::filesystem::path& path, bool randomize_pan, Rng& rng) noexcept {
    try {
        // The slow part, without the lock: read, convert, resample, and draw the
        // new pan and band-pass bank.
        // Counted against the budget before its memory is taken; a file that
        // does not fit is refused like an unreadable one.
        SamplePtr fresh = std::make_shared<const Sample>(load_sample_resampled(path, SAMPLE_RATE, budget_));
        std::optional<PanGains> pan;
        if (randomize_pan) pan = pan_law(rng.normal(0.0, PAN_STD));
        const BandpassDesign bandpass = draw_bandpass_design(rng);

        {
            std::lock_guard lock(lock_);
            sample_.swap(fresh);
            const auto len = static_cast<long long>(sample_->frames());
            sample_len_.store(len, kRelaxed);
            has_sample_.store(true, kRelaxed);

            // The loop window belongs to the voice: keep it where it still fits.
            long long li = loop_in_.load(kRelaxed);
            if (li >= len) li = std::max(0LL, len - MIN_LOOP_DUR_SMP);
            const long long max_dur_here = std::max(MIN_LOOP_DUR_SMP, std::min(MAX_LOOP_DUR_SMP, len - li));
            long long dur = loop_dur_.load(kRelaxed);
            if (dur > max_dur_here) dur = max_dur_here;
            const long long lo = li + dur;
            loop_in_.store(li, kRelaxed);
            loop_dur_.store(dur, kRelaxed);
            loop_out_.store(lo, kRelaxed);

            const long long loop_len = lo - li;
            double pos = position_.load(kRelaxed);
            if (loop_len <= 0 || !std::isfinite(pos)) {
                pos = static_cast<double>(li);
            } else if (pos < static_cast<double>(li) || pos >= static_cast<double>(lo)) {
                pos = static_cast<double>(li) +
                      floor_mod(pos - static_cast<double>(li), static_cast<double>(loop_len));
            }
            position_.store(pos, kRelaxed);

            if (pan) store_pan(*pan);
            load_count_.fetch_add(1, kRelaxed);
            bpf_next_ = bandpass;
            bpf_pending_ = true;
        }
        // `fresh` now holds the previous Sample; it is released here, on the
        // loading thread, after the lock.
        return true;
    } catch (const std::exception& e) {
        std::cout << "[loader] errore: " << console_safe(e.what()) << std::endl;
    } catch (...) {
        std::cout << "[loader] errore: unknown error" << std::endl;
    }
    return false;
}

// ---------------------------------------------------------------- setters

void Player::set_gain(double g) noexcept { gain_.store(clamp_hi_first(g, 0.0, 2.0), kRelaxed); }

void Player::set_clock_div(double d) {
    const auto v = to_integer(d);  // throws on an infinity
    if (!v) return;
    clock_div_.store(snap_clock_div(*v), kRelaxed);
}

void Player::set_pan(double p) {
    const PanGains g = pan_law(p);
    std::lock_guard lock(lock_);
    store_pan(g);
}

void Player::store_pan(const PanGains& g) noexcept {
    pan_.store(g.pan, kRelaxed);
    pan_l_.store(g.left, kRelaxed);
    pan_r_.store(g.right, kRelaxed);
}

void Player::set_fx_kinds(std::span<const FxKind> kinds) noexcept {
    unsigned mask = 0;
    for (FxKind k : kinds) mask |= fx_bit(k);
    fx_mask_.store(mask, kRelaxed);
}

void Player::set_loop_in(long long v) noexcept { loop_in_.store(clamp_frames(v), kRelaxed); }
void Player::set_loop_dur(long long v) noexcept { loop_dur_.store(clamp_frames(v), kRelaxed); }

void Player::set_reverb_feedbacks(const std::array<double, RVB_COMB_COUNT>& fb) noexcept {
    for (std::size_t k = 0; k < RVB_COMB_COUNT; ++k) effects_.set_reverb_feedback(k, fb[k]);
}

std::array<double, RVB_COMB_COUNT> Player::reverb_feedbacks() const noexcept {
    std::array<double, RVB_COMB_COUNT> fb{};
    for (std::size_t k = 0; k < RVB_COMB_COUNT; ++k) fb[k] = effects_.reverb_feedback(k);
    return fb;
}

SamplePtr Player::sample() const {
    std::lock_guard lock(lock_);
    return sample_;
}

BandpassDesign Player::bandpass_design() const {
    std::lock_guard lock(lock_);
    return bpf_pending_ ? bpf_next_ : effects_.bandpass_design();
}

// ---------------------------------------------------------------- audio thread

void Player::on_sixteenth(long long max_loop_dur_smp, Rng& rng) noexcept {
    std::lock_guard lock(lock_);
    const long long len = sample_len_.load(kRelaxed);
    const long long d_in = rng.integers(-DRUNK_STEP_SMP, DRUNK_STEP_SMP + 1);
    const long long max_in = std::max(0LL, len - MIN_LOOP_DUR_SMP);
    const long long new_in = std::max(0LL, std::min(max_in, loop_in_.load(kRelaxed) + d_in));
    const long long d_dur = rng.integers(-DRUNK_STEP_SMP, DRUNK_STEP_SMP + 1);
    const long long max_dur_here = std::max(MIN_LOOP_DUR_SMP, std::min(max_loop_dur_smp, len - new_in));
    const long long new_dur = std::max(MIN_LOOP_DUR_SMP, std::min(max_dur_here, loop_dur_.load(kRelaxed) + d_dur));
    const long long new_out = new_in + new_dur;
    loop_in_.store(new_in, kRelaxed);
    loop_dur_.store(new_dur, kRelaxed);
    loop_out_.store(new_out, kRelaxed);
    const double pos = position_.load(kRelaxed);
    if (!(pos >= static_cast<double>(new_in) && pos < static_cast<double>(new_out))) {
        position_.store(static_cast<double>(new_in), kRelaxed);
    }
}

void Player::render(float* buf, std::size_t frames, double speed, double tape_amount, Rng& rng) noexcept {
    const auto silence = [&] { std::fill(buf, buf + 2 * frames, 0.0f); };
    if (!has_sample_.load(kRelaxed) || clock_div_.load(kRelaxed) == 0) {
        silence();
        return;
    }

    const TapeMod::Factors tape = tape_mod_.step(frames, tape_amount);
    double eff_speed = speed * tape.speed_factor * speed_mult_.load(kRelaxed);
    if ((fx_mask_.load(kRelaxed) & fx_bit(FxKind::REV)) != 0) eff_speed = -eff_speed;
    if (!std::isfinite(eff_speed)) eff_speed = 0.0;

    {
        std::lock_guard lock(lock_);
        if (bpf_pending_) {
            effects_.install_bandpass(bpf_next_);
            bpf_pending_ = false;
        }
        const Sample& sample = *sample_;
        const auto len = static_cast<long long>(sample.frames());
        double pos = position_.load(kRelaxed);
        const long long li = loop_in_.load(kRelaxed);
        const long long lo = loop_out_.load(kRelaxed);
        const long long loop_len = lo - li;
        if (loop_len <= 1 || len == 0) {
            silence();
            return;
        }
        const long long xf = crossfade_width(loop_len);
        const long long eff_len = loop_len - xf;
        if (eff_len <= 0) {  // a loop of 8 frames or less has no read region left
            silence();
            return;
        }

        // The read region is [li + xf, lo); the loop's first xf frames are heard
        // only through the seam crossfade over its last xf frames.
        const long long head = li + xf;
        const double base = static_cast<double>(head);
        const double region = static_cast<double>(eff_len);
        const double seam = static_cast<double>(lo - xf);
        const double xf_d = static_cast<double>(xf);
        const double li_d = static_cast<double>(li);
        const long long last = len - 1;
        if (!std::isfinite(pos)) pos = base;
        const double start = pos - base;

        const float* s = sample.data();
        constexpr float half_pi = static_cast<float>(std::numbers::pi / 2.0);

        for (std::size_t i = 0; i < frames; ++i) {
            const double p = base + fold(start + static_cast<double>(i) * eff_speed, region);
            const long long fi = floor_frame(p);
            const long long ni = fi + 1 >= lo ? head : fi + 1;  // the neighbour wraps to the region
            const float frac = static_cast<float>(p - static_cast<double>(fi));
            const std::size_t f = frame_index(fi, last);
            const std::size_t n = frame_index(ni, last);
            float l = s[2 * f] * (1.0f - frac) + s[2 * n] * frac;
            float r = s[2 * f + 1] * (1.0f - frac) + s[2 * n + 1] * frac;

            if (p >= seam) {
                // Equal-power crossfade of the loop's tail into its head.
                const double k = p - seam;
                const double sp = li_d + k;
                const long long fs = floor_frame(sp);
                const float frac2 = static_cast<float>(sp - static_cast<double>(fs));
                const std::size_t f2 = frame_index(fs, last);
                const std::size_t n2 = frame_index(fs + 1, last);
                const float l2 = s[2 * f2] * (1.0f - frac2) + s[2 * n2] * frac2;
                const float r2 = s[2 * f2 + 1] * (1.0f - frac2) + s[2 * n2 + 1] * frac2;
                const float ramp = static_cast<float>(k / xf_d);
                const float wo = std::cos(ramp * half_pi);
                const float wn = std::sin(ramp * half_pi);
                l = l * wo + l2 * wn;
                r = r * wo + r2 * wn;
            }
            buf[2 * i] = l;
            buf[2 * i + 1] = r;
        }

        // Tape amplitude, gain and pan, multiplied into each sample in that
        // order, over the whole block at once. A factor that is not applied is
        // 1.0f, and x * 1.0f is x itself for every value a block can hold.
        const double gain = gain_.load(kRelaxed);
        const float amp = tape.amp_factor != 1.0 ? static_cast<float>(tape.amp_factor) : 1.0f;
        const float g = gain != 1.0 ? static_cast<float>(gain) : 1.0f;
        const auto pl = static_cast<float>(pan_l_.load(kRelaxed));
        const auto pr = static_cast<float>(pan_r_.load(kRelaxed));
        for (std::size_t i = 0; i < frames; ++i) {
            buf[2 * i] = buf[2 * i] * amp * g * pl;
            buf[2 * i + 1] = buf[2 * i + 1] * amp * g * pr;
        }
        position_.store(base + fold(start + static_cast<double>(frames) * eff_speed, region), kRelaxed);
    }

    const unsigned mask = fx_mask_.load(kRelaxed);
    if ((mask & chain_mask()) != 0) effects_.apply(buf, frames, mask, rng);
}

}  // namespace tovra
