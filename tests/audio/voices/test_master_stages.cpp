// What the bit crusher and the noise injector share, checked on both: the
// amount setter, the bypass at amount 0, a pause that resumes where it
// stopped, and non-finite input that enters as silence.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "audio/bit_crusher.hpp"
#include "audio/noise_inject.hpp"
#include "tests/audio/voices/voice_fixtures.hpp"

namespace tovra::testing {
namespace {

// One stage and the generator it draws from (the noise injector draws nothing).
template <class Stage>
struct Driven {
    Stage stage;
    Rng rng{9};
    void process(std::vector<float>& block) {
        if constexpr (std::is_same_v<Stage, BitCrusher>) {
            stage.process(block.data(), block.size() / 2, rng);
        } else {
            stage.process(block.data(), block.size() / 2);
        }
    }
    std::vector<double> x1() const { return {stage.hp_x1().begin(), stage.hp_x1().end()}; }
    std::vector<double> y1() const { return {stage.hp_y1().begin(), stage.hp_y1().end()}; }
};

// Runs `check(std::type_identity<Stage>{})` for each stage, naming the stage
// in its failures.
template <class Check>
void for_each_stage(Check&& check) {
    {
        SCOPED_TRACE("BitCrusher");
        check(std::type_identity<BitCrusher>{});
    }
    {
        SCOPED_TRACE("NoiseInject");
        check(std::type_identity<NoiseInject>{});
    }
}

TEST(MasterStages, AmountIsClampedUpperBoundFirst) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for_each_stage([&](auto type) {
        using Stage = typename decltype(type)::type;
        Stage stage;
        const struct {
            double in, stored;
        } table[] = {{0.3, 0.3}, {2.0, 1.0}, {-1.0, 0.0}, {kNaN, 1.0}, {kInf, 1.0}, {-kInf, 0.0}, {1.0, 1.0}, {0.0, 0.0}};
        for (const auto& t : table) {
            stage.set_amount(t.in);
            EXPECT_EQ(stage.amount(), t.stored) << t.in;
        }
        EXPECT_THROW(Stage(44100.0, -1), std::invalid_argument);
    });
}

TEST(MasterStages, AmountZeroLeavesBlockStateAndGeneratorUntouched) {
    for_each_stage([](auto type) {
        Driven<typename decltype(type)::type> d;
        std::vector<float> warm = noise_block(64, 2);
        d.stage.set_amount(0.5);
        d.process(warm);  // leaves a nonzero filter state behind
        const std::vector<double> x1 = d.x1();
        const std::vector<double> y1 = d.y1();
        ASSERT_NE(y1[0], 0.0);

        for (const double off : {0.0, -3.0}) {
            d.stage.set_amount(off);
            const std::vector<float> in = noise_block(256, 3);
            std::vector<float> buf = in;
            const Rng before = d.rng;
            d.process(buf);
            EXPECT_EQ(std::memcmp(buf.data(), in.data(), in.size() * sizeof(float)), 0);
            EXPECT_EQ(draws_between(before, d.rng), 0);
            EXPECT_EQ(d.x1(), x1);
            EXPECT_EQ(d.y1(), y1);
        }
    });
}

TEST(MasterStages, TheFilterResumesWhereItStoppedAfterAPauseAtZero) {
    const std::vector<float> a = noise_block(256, 7), b = noise_block(256, 8);
    for_each_stage([&](auto type) {
        Driven<typename decltype(type)::type> paused, straight;
        paused.stage.set_amount(0.5);
        straight.stage.set_amount(0.5);
        std::vector<float> pa = a, sa = a;
        paused.process(pa);
        straight.process(sa);

        paused.stage.set_amount(0.0);
        for (std::uint64_t i = 0; i < 3; ++i) {
            std::vector<float> quiet = noise_block(256, 10 + i);
            paused.process(quiet);
        }
        paused.stage.set_amount(0.5);
        std::vector<float> pb = b, sb = b;
        paused.process(pb);
        straight.process(sb);
        EXPECT_EQ(pb, sb);
    });
}

TEST(MasterStages, NonFiniteSamplesEnterAsSilence) {
    for_each_stage([](auto type) {
        std::vector<float> bad = noise_block(256, 11), clean = bad;
        const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity()};
        for (std::size_t i = 0; i < 3; ++i) {
            bad[10 + 7 * i] = specials[i];  // both channels get one
            clean[10 + 7 * i] = 0.0f;
        }
        Driven<typename decltype(type)::type> with_bad, with_clean;
        with_bad.stage.set_amount(0.3);
        with_clean.stage.set_amount(0.3);
        with_bad.process(bad);
        with_clean.process(clean);
        EXPECT_EQ(bad, clean);
        for (double s : with_bad.y1()) EXPECT_TRUE(std::isfinite(s));
    });
}

TEST(MasterStages, AHugeSampleLeavesTheFilterAtRest) {
    // A finite sample near the float limit would keep the high-pass above full
    // scale for seconds; after its block the filter is back at rest, and the
    // next block is ordinary sound.
    for_each_stage([](auto type) {
        for (const float big : {3.0e38f, -3.0e38f}) {
            SCOPED_TRACE(big);
            Driven<typename decltype(type)::type> d;
            d.stage.set_amount(0.3);
            std::vector<float> block = noise_block(256, 12);
            block[40] = block[41] = big;
            d.process(block);
            std::vector<float> next = noise_block(256, 13);
            d.process(next);
            for (float v : next) ASSERT_LE(std::fabs(v), 2.0f);
        }
    });
}

}  // namespace
}  // namespace tovra::testing
