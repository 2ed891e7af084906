#pragma once
// Last processor of the master bus: an asymmetric waveshaper built from square
// roots of quadratics in the input (the positive half compresses, the negative
// half steepens, very large positive inputs fold back), a first-order RC
// high-pass (RC = 0.1 s), a floor at -1, an output gain and a 5 Hz DC blocker.
// Its settings are fixed at construction; it always acts on the block.

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "audio/audio_config.hpp"

namespace tovra {

// Coefficients fixed at construction (values at the default settings in the
// comments).
struct WarmthCoeffs {
    double ingain;   // linear input gain (1)
    double outgain;  // linear output gain (1)
    double kpa;      // branch for input >= 0: coefficient (6.56776436283)
    double kpb;      //   offset (-2.28388218142)
    double ap;       //   constant term (5.21611781858)
    double srct;     // RC high-pass coefficient (4410/4411)
    double knb;      // branch for input < 0: offset (-21.593067897)
    double kna;      //   linear coefficient (62.0952267031)
    double an;       //   constant term (466.260581205)
    double pwrq;     // output scale of both branches (0.832130858684)
    double dc_R;     // DC blocker pole (0.999287874395)
};

namespace detail {

inline constexpr double WARMTH_EPS = 1e-9;

// Square root of the magnitude, 0 inside the dead zone [-1e-9, 1e-9] and for a NaN.
inline double warmth_D(double x) noexcept {
    if (x > WARMTH_EPS) return std::sqrt(x);
    if (x < -WARMTH_EPS) return std::sqrt(-x);
    return 0.0;
}

// The static curve: input sample (after the input gain) to shaper output `med`.
// A NaN takes the negative branch with both square roots 0.
inline double warmth_shape(double xin, const WarmthCoeffs& c) noexcept {
    if (xin >= 0.0) {
        const double a1 = c.ap + xin * (c.kpa - xin);
        return (warmth_D(a1) + c.kpb) * c.pwrq;
    }
    const double a2 = c.an - xin * (c.kna + xin);
    return -(warmth_D(a2) + c.knb) * c.pwrq;
}

// One block, in place: `buf` holds `frames` interleaved frames of `channels`
// samples; the four state arrays hold one value per channel and are updated.
void warmth_kernel(float* buf, std::size_t frames, std::size_t channels,
                   const WarmthCoeffs& c, double* prevmed, double* prevout, double* dc_x1, double* dc_y1) noexcept;

}  // namespace detail

class TubeWarmth {
public:
    // Built once by the engine on the UI thread. The settings are clamped
    // (ingain_db to -48..48, outgain_db to -24..12, drive to 0.1..10, blend to
    // -10..10, each upper bound first); `channels` must not be negative.
    explicit TubeWarmth(double samplerate = SAMPLE_RATE, double ingain_db = WARMTH_INGAIN_DB,
                        double outgain_db = WARMTH_OUTGAIN_DB, double drive = WARMTH_DRIVE,
                        double blend = WARMTH_BLEND, int channels = CHANNELS);

    // Audio thread: processes `frames` interleaved frames of channels() samples
    // in place. An infinite sample enters as 0; the state never keeps a value
    // that is not finite or out of state_in_bounds (a channel whose state would
    // is set back to rest at the end of the block), so a huge sample of either
    // sign is gone by the next block.
    void process(float* buf, std::size_t frames) noexcept;

    // The static curve of the shaper at these settings (input after the input gain).
    double curve(double xin) const noexcept { return detail::warmth_shape(xin, c_); }

    const WarmthCoeffs& coeffs() const noexcept { return c_; }
    int channels() const noexcept { return channels_; }
    std::span<const double> prevmed() const noexcept { return prevmed_; }
    std::span<const double> prevout() const noexcept { return prevout_; }
    std::span<const double> dc_x1() const noexcept { return dc_x1_; }
    std::span<const double> dc_y1() const noexcept { return dc_y1_; }

private:
    WarmthCoeffs c_{};
    int channels_;
    std::vector<double> prevmed_;
    std::vector<double> prevout_;
    std::vector<double> dc_x1_;
    std::vector<double> dc_y1_;
};

}  // namespace tovra
