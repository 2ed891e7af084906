/*
 * Pins down the player's effects sample by sample: the filters, bit reduction, delay, granular
 * echo, reverb, the chain that runs them and the taper at block edges. Tests feed an impulse, a
 * step, noise or a sine through a fresh effects object and compare the interleaved stereo result
 * with worked values or with a second object driven differently. The effects change the block in
 * place and keep state between calls, so the number and order of calls matter, and two objects can
 * be compared only if both start fresh. Fixed seeds make the drawn offsets and centres repeatable.
 */
#include "audio/player_effects.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

namespace tovra {
namespace {

constexpr double kPi = std::numbers::pi;

// A bank whose three filters sit at the given centres.
BandpassDesign bank(double f0, double f1, double f2) {
    return {design_bandpass(f0), design_bandpass(f1), design_bandpass(f2)};
}

// Fixed centres keep random draws out of the band-pass results, and a new object means that no
// tail of an earlier signal is heard.
std::unique_ptr<PlayerEffects> fresh_effects() { return std::make_unique<PlayerEffects>(bank(300, 1000, 4000)); }

// One full-scale frame on both channels, then silence. The output is then the effect's impulse
// response: an echo of n frames shows at index 2 * n (left) and 2 * n + 1 (right).
std::vector<float> impulse(std::size_t frames) {
    std::vector<float> v(2 * frames, 0.0f);
    v[0] = v[1] = 1.0f;
    return v;
}

// Runs `fx` over `input` in blocks of `block` frames (the last one shorter).
template <class Fx>
std::vector<float> in_blocks(std::vector<float> input, std::size_t block, Fx fx) {
    // The vector is taken by value and overwritten in place, so the caller's input stays usable
    // for a second run. For example, 60000 frames in blocks of 256 give 234 full calls and a last
    // one of 96 frames.
    const std::size_t frames = input.size() / 2;
    for (std::size_t at = 0; at < frames; at += block) fx(input.data() + 2 * at, std::min(block, frames - at));
    return input;
}

TEST(PlayerEffects, LowpassAndHighpassStepResponses) {
    auto fx = fresh_effects();
    std::vector<float> ones(2 * 4, 1.0f);
    fx->lowpass(ones.data(), 4);
    // A one-pole step response: the state moves 0.165 of the way to the input at each frame, so
    // 0.165 is followed by 0.165 + 0.165 * 0.835 = 0.302775.
    EXPECT_FLOAT_EQ(ones[0], 0.165f);
    EXPECT_FLOAT_EQ(ones[2], 0.302775f);
    EXPECT_EQ(ones[1], ones[0]);
    EXPECT_EQ(fx->lpf_state()[0], ones[6]);  // the state is the last output

    std::vector<float> step(2 * 4, 1.0f);
    fx->highpass(step.data(), 4);
    // With y = 0.97 * (previous y + x - previous x), the jump from 0 to 1 gives 0.97. After that
    // the input no longer changes, so the output only decays by 0.97 a frame.
    EXPECT_FLOAT_EQ(step[0], 0.97f);
    EXPECT_FLOAT_EQ(step[2], 0.9409f);
    EXPECT_FLOAT_EQ(step[6], 0.97f * 0.97f * 0.97f * 0.97f);
    EXPECT_EQ(fx->hpf_prev_x()[1], 1.0f);
    EXPECT_EQ(fx->hpf_prev_y()[1], step[7]);
}

TEST(PlayerEffects, BitReductionRoundsHalfToEvenOnA96StepGrid) {
    struct Case { float in; float out; };
    // Ties show the rounding rule: 1/64 is 1.5 steps of 1/96 and goes up to 2, while 3/64 is 4.5
    // steps and goes down to 4. An ordinary value goes to the nearest step (0.3 is 28.8 steps, so
    // 29), and 1.5 shows that nothing is clipped at full scale.
    const Case cases[] = {
        {0.3f, 29.0f / 96.0f}, {1.5f, 1.5f}, {1.0f / 64.0f, 2.0f / 96.0f},
        {3.0f / 64.0f, 4.0f / 96.0f}, {-1.0f / 64.0f, -2.0f / 96.0f}, {0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        float frame[2] = {c.in, c.in};
        PlayerEffects::bit_reduce(frame, 1);
        EXPECT_EQ(frame[0], c.out) << c.in;
        EXPECT_EQ(frame[1], c.out) << c.in;
    }
}

TEST(PlayerEffects, BandpassDesignHasUnityGainAtItsCentre) {
    for (double f0 : {200.0, 1000.0, 6000.0}) {
        const BiquadCoeffs c = design_bandpass(f0);
        EXPECT_EQ(c.b[1], 0.0);
        EXPECT_EQ(c.b[2], -c.b[0]);
        EXPECT_EQ(c.a[0], 1.0);
        // The transfer function is evaluated on the unit circle at f0, with z1 standing for a
        // delay of one sample. This checks the gain from the coefficients alone, without waiting
        // for a filter to settle.
        const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f0 / 44100.0);
        const auto h = (c.b[0] + c.b[1] * z1 + c.b[2] * z1 * z1) / (1.0 + c.a[1] * z1 + c.a[2] * z1 * z1);
        EXPECT_NEAR(std::abs(h), 1.0, 1e-9) << f0;
        EXPECT_NEAR(bandpass_centre_hz(c), f0, 1e-6 * f0);
    }
    // Drawn banks stay within 200..6000 Hz.
    Rng rng(4);
    double lo = 1e9, hi = 0.0;
    for (int i = 0; i < 2000; ++i) {
        for (const auto& c : draw_bandpass_design(rng)) {
            const double f = bandpass_centre_hz(c);
            lo = std::min(lo, f);
            hi = std::max(hi, f);
        }
    }
    // The margins allow for rounding when a centre is recovered from its coefficients. The two
    // checks that follow guard the other way: 6000 drawn centres must come close to both ends, so
    // a range that had shrunk would fail.
    EXPECT_GE(lo, 200.0 * (1 - 1e-9));
    EXPECT_LE(hi, 6000.0 * (1 + 1e-9));
    EXPECT_LT(lo, 210.0);
    EXPECT_GT(hi, 5700.0);
}

TEST(PlayerEffects, BandpassBankPassesItsCentreAtFiveTimesTheLevel) {
    PlayerEffects fx(bank(200, 1000, 6000));
    const std::size_t frames = 44100;
    std::vector<float> sine(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i);
        sine[2 * i] = sine[2 * i + 1] = static_cast<float>(0.1 * std::sin(2 * kPi * 1000.0 * t / 44100.0));
    }
    const auto out = in_blocks(sine, 256, [&](float* b, std::size_t n) { fx.bandpass(b, n); });
    float peak = 0.0f;
    // Only the second half of the one-second signal is measured, because the filters ring while
    // they settle and that would distort the peak.
    for (std::size_t i = frames / 2; i < frames; ++i) peak = std::max(peak, std::abs(out[2 * i]));
    EXPECT_NEAR(peak, 0.5f, 0.02f);  // about 5 x 0.1 once settled

    // Far from every centre the bank attenuates.
    PlayerEffects fx2(bank(200, 1000, 6000));
    std::vector<float> high(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i);
        high[2 * i] = high[2 * i + 1] = static_cast<float>(0.1 * std::sin(2 * kPi * 15000.0 * t / 44100.0));
    }
    const auto out2 = in_blocks(high, 256, [&](float* b, std::size_t n) { fx2.bandpass(b, n); });
    float peak2 = 0.0f;
    for (std::size_t i = frames / 2; i < frames; ++i) peak2 = std::max(peak2, std::abs(out2[2 * i]));
    EXPECT_LT(peak2, 0.05f);
}

TEST(PlayerEffects, RecursiveStateCarriesAcrossBlocks) {
    std::vector<float> noise(2 * 1024);
    Rng rng(8);
    for (auto& v : noise) v = static_cast<float>(rng.uniform(-1.0, 1.0));
    using Step = void (PlayerEffects::*)(float*, std::size_t);
    // Member pointers let one body test five effects that share a signature. The same noise goes
    // through as one block of 1024 frames and as four of 256, so state that was lost or reset at a
    // block edge would make the outputs differ.
    for (Step step : {&PlayerEffects::lowpass, &PlayerEffects::highpass, &PlayerEffects::bandpass,
                      &PlayerEffects::delay, &PlayerEffects::reverb}) {
        auto whole = fresh_effects();
        auto split = fresh_effects();
        const auto a = in_blocks(noise, 1024, [&](float* block, std::size_t n) { ((*whole).*step)(block, n); });
        const auto b = in_blocks(noise, 256, [&](float* block, std::size_t n) { ((*split).*step)(block, n); });
        if (step == &PlayerEffects::bandpass) {
            // The band-pass state rests in single precision between blocks.
            for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-6) << i;
        } else {
            EXPECT_EQ(a, b);
        }
    }
}

TEST(PlayerEffects, DelayEchoesEvery16537SamplesAtHalfTheLevel) {
    auto fx = fresh_effects();
    const std::size_t frames = 60000;
    const auto out = in_blocks(impulse(frames), 256, [&](float* b, std::size_t n) { fx->delay(b, n); });
    struct Tap { std::size_t at; float v; };
    // The dry signal comes out at 0.55 and the first echo at 0.45. The repeats lie at multiples of
    // 16537 and halve each time: 0.225 at 33074 and 0.1125 at 49611. The next would fall at 66148,
    // past the 60000 frames, hence exactly four nonzero frames.
    const Tap taps[] = {{0, 0.55f}, {16537, 0.45f}, {33074, 0.225f}, {49611, 0.1125f}};
    for (const auto& t : taps) {
        EXPECT_FLOAT_EQ(out[2 * t.at], t.v) << t.at;
        EXPECT_FLOAT_EQ(out[2 * t.at + 1], t.v) << t.at;
    }
    int nonzero = 0;
    for (std::size_t i = 0; i < frames; ++i) nonzero += out[2 * i] != 0.0f;
    EXPECT_EQ(nonzero, 4);
    // The write head wraps at 44100 frames, so after 60000 it stands at 15900. The run therefore
    // covers a wrap of the delay line as well.
    EXPECT_EQ(fx->delay_write_head(), frames % 44100);
}

TEST(PlayerEffects, GranularEchoTapsThenRenewsWithACrossfade) {
    auto fx = fresh_effects();
    Rng rng(5);
    const std::size_t frames = 256 * 75;
    const auto out =
        in_blocks(impulse(frames), 256, [&](float* b, std::size_t n) { fx->granular(b, n, rng); });
    // The first 60 blocks hear only the start taps.
    for (std::size_t i = 0; i < 60 * 256; ++i) {
        // The start tap at 18000 is missing here because 60 blocks end at frame 15360. It is
        // checked below, where the crossfade already lowers it.
        const float want = i == 0 ? 0.5f : (i == 4000 || i == 9000) ? 0.35f : 0.0f;
        ASSERT_FLOAT_EQ(out[2 * i], want) << i;
        ASSERT_EQ(out[2 * i + 1], out[2 * i]) << i;
    }
    // The third tap lands in the 71st block, the 11th of the crossfade (10/30 in).
    const auto b = fx->granular_offsets_b();
    // A newly drawn offset of 18000 would add its own echo to the very frame measured below, so
    // the test first makes sure that the seed drew none.
    ASSERT_EQ(std::count(b.begin(), b.end(), 18000), 0);
    double xf = 0.0;
    // The fade is summed step by step, as the effect does it, to a third after ten steps. The old
    // taps keep the rest of the weight: 0.35 * 2/3 = 0.2333.
    for (int k = 0; k < 10; ++k) xf += 1.0 / 30.0;
    EXPECT_NEAR(out[2 * 18000], 0.35 * (1.0 - xf), 1e-6);
    EXPECT_NEAR(out[2 * 18000], 0.2333333, 1e-6);
    EXPECT_EQ(fx->granular_offsets(), GRN_START_OFFSETS);
}

TEST(PlayerEffects, GranularCrossfadeTakes31BlocksAndRenewalCountsOnlyItsOwnBlocks) {
    auto fx = fresh_effects();
    Rng rng(6);
    std::vector<float> block(2 * 256, 0.0f);
    // One block short of a renewal, so the next granular call is the one that triggers it.
    for (int i = 0; i < 59; ++i) fx->granular(block.data(), 256, rng);
    EXPECT_EQ(fx->granular_xfade(), 1.0);
    // Blocks without the granular kind do not count.
    for (int i = 0; i < 40; ++i) fx->apply(block.data(), 256, fx_bit(FxKind::LPF) | fx_bit(FxKind::REV), rng);
    EXPECT_EQ(fx->granular_block_count(), 59);
    const auto before_b = fx->granular_offsets_b();
    fx->granular(block.data(), 256, rng);
    EXPECT_EQ(fx->granular_block_count(), 0);
    EXPECT_EQ(fx->granular_xfade(), 0.0);
    // At a renewal the current set becomes the outgoing one and a new set is drawn in its place.
    // The fade restarts at 0, so the old taps are still heard in full and the change makes no
    // jump.
    EXPECT_EQ(fx->granular_offsets(), before_b);
    for (long long off : fx->granular_offsets_b()) {
        EXPECT_GE(off, 2000);
        EXPECT_LE(off, 32000);
    }
    for (int i = 0; i < 30; ++i) fx->granular(block.data(), 256, rng);
    // 1/30 has no exact binary form, and thirty additions stay just below 1. The fade therefore
    // needs a 31st block, which must land on exactly 1.
    EXPECT_LT(fx->granular_xfade(), 1.0);  // thirty steps of 1/30 fall just short
    fx->granular(block.data(), 256, rng);
    EXPECT_EQ(fx->granular_xfade(), 1.0);
}

TEST(PlayerEffects, GranularOffsetsCoverBothEndsOfTheirRange) {
    auto fx = fresh_effects();
    Rng rng(7);
    long long lo = 1 << 30, hi = 0;
    for (int renewal = 0; renewal < 40000; ++renewal) {
        // A block of zero frames still counts towards the renewal and touches no samples, so a
        // null buffer will do and 40000 renewals stay cheap. That many are needed to hit both ends
        // among 30001 possible offsets.
        for (int i = 0; i < GRN_RENEW_BLOCKS; ++i) fx->granular(nullptr, 0, rng);
        for (long long off : fx->granular_offsets_b()) {
            lo = std::min(lo, off);
            hi = std::max(hi, off);
        }
    }
    EXPECT_EQ(lo, 2000);
    EXPECT_EQ(hi, 32000);
}

TEST(PlayerEffects, ReverbImpulseResponse) {
    // Two very different feedbacks must give the same early response: a comb's feedback is first
    // heard on its second pass, at 2 * 1422 = 2844 at the earliest, beyond the 2000 frames
    // rendered.
    for (double fb : {0.84, 0.2}) {
        auto fx = fresh_effects();
        for (std::size_t k = 0; k < RVB_COMB_COUNT; ++k) fx->set_reverb_feedback(k, fb);
        const std::size_t frames = 2000;
        const auto out = in_blocks(impulse(frames), 256, [&](float* b, std::size_t n) { fx->reverb(b, n); });
        EXPECT_FLOAT_EQ(out[0], 0.4f);
        for (std::size_t i = 1; i < 1422; ++i) ASSERT_EQ(out[2 * i], 0.0f) << i;
        for (std::size_t at : {1422u, 1491u, 1557u, 1617u}) EXPECT_NEAR(out[2 * at], 0.0735, 1e-6) << at;
        // These two frames follow the first comb echo by 441 and 556 frames: 1422 + 441 = 1863 and
        // 1422 + 556 = 1978.
        EXPECT_NEAR(out[2 * 1863], -0.105, 1e-6);
        EXPECT_NEAR(out[2 * 1978], -0.105, 1e-6);
        EXPECT_EQ(out[2 * 1863 + 1], out[2 * 1863]);
    }
}

TEST(PlayerEffects, EchoEffectsGiveTheSameSamplesForAnyBlockUpTo441) {
    // 20000 frames reach past the first delay echo at 16537, so the reverb is also fed with echoed
    // sound. The high feedback of 0.97 keeps the tails long, and an error at a block edge would
    // not fade away unnoticed.
    std::vector<float> noise(2 * 20000);
    Rng rng(12);
    for (auto& v : noise) v = static_cast<float>(rng.uniform(-1.0, 1.0));
    for (std::size_t block : {1u, 128u, 441u}) {
        auto a = fresh_effects();
        auto b = fresh_effects();
        for (std::size_t k = 0; k < RVB_COMB_COUNT; ++k) {
            a->set_reverb_feedback(k, 0.97);
            b->set_reverb_feedback(k, 0.97);
        }
        const auto ref = in_blocks(noise, 256, [&](float* x, std::size_t n) {
            a->delay(x, n);
            a->reverb(x, n);
        });
        const auto got = in_blocks(noise, block, [&](float* x, std::size_t n) {
            b->delay(x, n);
            b->reverb(x, n);
        });
        EXPECT_EQ(ref, got) << block;
    }
}

TEST(PlayerEffects, ChainRunsEachKindOnceInItsFixedOrder) {
    std::vector<float> noise(2 * 512);
    Rng rng(13);
    for (auto& v : noise) v = static_cast<float>(rng.uniform(-1.0, 1.0));

    // Reverb and low-pass: the low-pass first, whatever the list's order.
    auto chain = fresh_effects();
    auto manual = fresh_effects();
    auto a = noise;
    auto b = noise;
    // Reverb is listed twice and ahead of the low-pass. The mask keeps neither order nor repeats,
    // so each of the two must run once, in the chain's own order.
    const FxKind kinds[] = {FxKind::RVB, FxKind::LPF, FxKind::RVB};
    unsigned mask = 0;
    for (FxKind k : kinds) mask |= fx_bit(k);
    chain->apply(a.data(), 512, mask, rng);
    manual->lowpass(b.data(), 512);
    manual->reverb(b.data(), 512);
    EXPECT_EQ(a, b);

    // Reverse alone, no kinds, or bits of no kind leave the block as it is.
    for (unsigned m : {fx_bit(FxKind::REV), 0u, 1u << 20}) {
        auto c = noise;
        chain->apply(c.data(), 512, m, rng);
        EXPECT_EQ(c, noise) << m;
    }

    // All seven in order.
    auto all = fresh_effects();
    auto seq = fresh_effects();
    // Equal seeds give both objects the same draws, should the granular echo ask for any.
    Rng r1(1), r2(1);
    auto x = noise;
    auto y = noise;
    all->apply(x.data(), 512, 0xFFu, r1);
    seq->lowpass(y.data(), 512);
    seq->highpass(y.data(), 512);
    seq->bandpass(y.data(), 512);
    PlayerEffects::bit_reduce(y.data(), 512);
    seq->delay(y.data(), 512);
    seq->granular(y.data(), 512, r2);
    seq->reverb(y.data(), 512);
    EXPECT_EQ(x, y);
}

TEST(PlayerEffects, TaperEdgesRampsLongBlocksOnly) {
    std::vector<float> v(2 * 100, 1.0f);
    PlayerEffects::taper_edges(v.data(), 100);
    EXPECT_EQ(v[0], 0.0f);
    // The ramp has 24 points, i / 23 for i from 0 to 23, and is mirrored at the end: frame 88 is
    // 11 from the last one, so it gets 11/23. Frames 23 to 76 keep their level.
    EXPECT_FLOAT_EQ(v[2 * 12], 12.0f / 23.0f);
    EXPECT_EQ(v[2 * 23], 1.0f);
    EXPECT_EQ(v[2 * 50], 1.0f);
    EXPECT_EQ(v[2 * 76], 1.0f);
    EXPECT_FLOAT_EQ(v[2 * 88 + 1], 11.0f / 23.0f);
    EXPECT_EQ(v[2 * 99 + 1], 0.0f);

    // 48 frames is just twice the ramp's length, and a block of that size is still left untouched.
    std::vector<float> short_block(2 * 48, 1.0f);
    PlayerEffects::taper_edges(short_block.data(), 48);
    EXPECT_EQ(short_block, std::vector<float>(2 * 48, 1.0f));
}

TEST(PlayerEffects, CombFeedbacksStartAtTheirBaseValues) {
    auto fx = fresh_effects();
    for (std::size_t k = 0; k < RVB_COMB_COUNT; ++k) EXPECT_EQ(fx->reverb_feedback(k), RVB_BASE_FB[k]);
    fx->set_reverb_feedback(2, 0.5);
    // An index past the last comb must change nothing, so the value set for comb 2 and the base
    // value of comb 1 are both read back.
    fx->set_reverb_feedback(9, 0.5);  // no such comb: ignored
    EXPECT_EQ(fx->reverb_feedback(2), 0.5);
    EXPECT_EQ(fx->reverb_feedback(1), 0.81);
}

}  // namespace
}  // namespace tovra
