// The global setters: conversions, clamps (upper bound first), NaN and
// infinities, the reverb-decay rule, and the setters forwarded to the voices.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "tests/app/engine/engine_fixtures.hpp"

namespace tovra::testing {
namespace {

// Feeds plain doubles to the engine's setters and reads each result back through a getter, a voice
// or a player. Settings that end as whole numbers (tempo, loop ceiling, pulse division) throw on
// an infinity and keep their old value, while the double settings clamp it to a bound. A NaN has
// three outcomes: the tempo throws, the loop ceiling and pulse division stay as they were, and the
// double settings given one take their upper bound. The fixture builds a new engine for every
// test, so only the order of calls within a test matters. The engine is never started here.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class EngineSetters : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the engine takes its folders from
    // dirs, so dirs must come first and outlive it.
    EngineDirs dirs;
    FakeEngine e{dirs.folders(), quiet_options()};
};

TEST_F(EngineSetters, Tempo) {
    struct Row {
        double in;
        int bpm;
    };
    // The fraction is cut, not rounded (120.9 gives 120), and the result is held to 20..400. 1e12
    // and -1e300 do not fit an int yet still land on a bound, so finite values must be limited
    // before they are narrowed.
    const Row rows[] = {{19, 20}, {1000, 400}, {1e12, 400}, {120.9, 120}, {-0.5, 20}, {140, 140}, {-1e300, 20}};
    for (const Row& r : rows) {
        e->set_bpm(r.in);
        EXPECT_EQ(e->bpm(), r.bpm) << r.in;
        EXPECT_EQ(e->periods(), beat_periods(r.bpm)) << r.in;
    }
    e->set_bpm(19);
    // The periods follow the clamped tempo, not the 19 asked for: 20 beats a minute is 3 s a beat,
    // and 3 * 44100 = 132300 frames.
    EXPECT_EQ(e->periods().quarter, 132300);

    // 90 is neither a bound nor the starting 120, so a failed call that clamped or reset the tempo
    // would show.
    e->set_bpm(90);
    EXPECT_THROW(e->set_bpm(kNaN), std::invalid_argument);
    EXPECT_THROW(e->set_bpm(kInf), std::overflow_error);
    EXPECT_THROW(e->set_bpm(-kInf), std::overflow_error);
    EXPECT_EQ(e->bpm(), 90) << "a failed conversion changes nothing";
    EXPECT_EQ(e->periods(), beat_periods(90));
}

TEST_F(EngineSetters, LoopLengthCeiling) {
    struct Row {
        double in;
        long long out;
    };
    // The range is 2205 to 132300 samples, which is 50 ms to 3 s at 44100 Hz. Fractions are cut
    // here too: 5000.9 gives 5000.
    const Row rows[] = {{100, 2205}, {1e6, 132300}, {88200.5, 88200}, {5000.9, 5000}, {-3, 2205}};
    for (const Row& r : rows) {
        e->set_max_loop_dur(r.in);
        EXPECT_EQ(e->max_loop_dur_smp(), r.out) << r.in;
    }
    e->set_max_loop_dur(5000);
    // Unlike the tempo, a NaN here neither throws nor moves the value, while an infinity still
    // throws.
    e->set_max_loop_dur(kNaN);
    EXPECT_EQ(e->max_loop_dur_smp(), 5000) << "a NaN is ignored";
    EXPECT_THROW(e->set_max_loop_dur(kInf), std::overflow_error);
    EXPECT_EQ(e->max_loop_dur_smp(), 5000);
}

TEST_F(EngineSetters, DoubleSettersClampUpperBoundFirst) {
    struct Setter {
        const char* name;
        std::function<void(double)> set;
        std::function<double()> get;
    };
    // The lambdas reach the fixture's engine by reference, so every row acts on the same engine
    // and overwrites what the row before it set.
    const Setter setters[] = {
        {"speed", [&](double v) { e->set_speed(v); }, [&] { return e->speed(); }},
        {"tape", [&](double v) { e->set_tape_amount(v); }, [&] { return e->tape_amount(); }},
        {"volume", [&](double v) { e->set_master_volume(v); }, [&] { return e->master_volume(); }},
        {"skip amp", [&](double v) { e->set_skip_amp(v); }, [&] { return e->skip_amp(); }},
        {"rvb decay", [&](double v) { e->set_rvb_decay(v); }, [&] { return e->rvb_decay(); }},
    };
    struct Row {
        const char* setter;
        double in, out;
    };
    // A NaN compares false with everything, so the bound it ends on depends on how the clamp is
    // written. These rows fix it to the upper one: speed gives 2.0, not 0.1. Values in range must
    // come back bit for bit, hence the exact comparison below.
    const Row rows[] = {
        {"speed", 0, 0.1},           {"speed", 3, 2.0},           {"speed", 1.25, 1.25},
        {"speed", kNaN, 2.0},        {"speed", kInf, 2.0},        {"speed", -kInf, 0.1},
        {"tape", 0.3, 0.3},          {"tape", kNaN, 1.0},         {"tape", -kInf, 0.0},
        {"volume", 2.6, 2.5},        {"volume", -1, 0.0},         {"volume", kNaN, 2.5},
        {"volume", kInf, 2.5},       {"skip amp", 5, 2.0},        {"skip amp", 0.0005, 0.0005},
        {"skip amp", kNaN, 2.0},     {"skip amp", -kInf, 0.0},    {"rvb decay", -1, 0.0},
        {"rvb decay", 5, 1.0},       {"rvb decay", kNaN, 1.0},    {"rvb decay", 0.25, 0.25},
    };
    for (const Row& r : rows) {
        for (const Setter& s : setters) {
            // Both names are C strings; going through std::string compares their text, not their
            // addresses. A row's name must match a setter's exactly, or the row checks nothing.
            if (std::string(s.name) != r.setter) continue;
            s.set(r.in);
            EXPECT_EQ(s.get(), r.out) << r.setter << "(" << r.in << ")";
        }
    }
}

using Feedbacks = std::array<double, 4>;

void expect_feedbacks(const Player& p, const Feedbacks& want, const std::string& what) {
    const auto got = p.reverb_feedbacks();
    // The table is rounded to four decimals (0.64375 shows as 0.6438).
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 6e-5) << what << ", comb " << i;
}

TEST_F(EngineSetters, ReverbDecaySetsEveryPlayersCombs) {
    const auto file = write_tonal(dirs.out("1a.wav"));
    Rng ui(1);
    for (int i = 0; i < 3; ++i) e->create_player(file, ui);
    struct Row {
        double decay;
        Feedbacks fb;
    };
    // The combs average 0.5 + 0.485 * decay, with fixed offsets of +0.0225, -0.0075, +0.0125 and
    // -0.0275, and none goes above 0.99. At 0.25 the average is 0.62125 and comb 0 gets 0.64375.
    // At 1.0 the average is 0.985, so combs 0 and 2 would reach 1.0075 and 0.9975 and are cut to
    // 0.99. Decays outside 0..1 match the nearer end.
    const Row rows[] = {
        {0.0, {0.5225, 0.4925, 0.5125, 0.4725}},  {0.25, {0.6438, 0.6138, 0.6338, 0.5938}},
        {0.5, {0.765, 0.735, 0.755, 0.715}},      {0.75, {0.8863, 0.8563, 0.8763, 0.8363}},
        {1.0, {0.99, 0.9775, 0.99, 0.9575}},      {-1.0, {0.5225, 0.4925, 0.5125, 0.4725}},
        {5.0, {0.99, 0.9775, 0.99, 0.9575}},      {kNaN, {0.99, 0.9775, 0.99, 0.9575}},
    };
    for (const Row& r : rows) {
        e->set_rvb_decay(r.decay);
        // The players exist before the decay changes, so the setter itself has to reach every one
        // of them.
        for (std::size_t i = 0; i < e->player_count(); ++i) {
            expect_feedbacks(*e->player_at(static_cast<long long>(i)), r.fb, "decay " + std::to_string(r.decay));
        }
    }
    // A decay of about 0.6546 gives back the base feedbacks.
    const auto base = reverb_feedbacks_for_decay((RVB_BASE_AVG - 0.5) / 0.485);
    // The decay comes from solving the average's formula backwards. The cap does not act at this
    // point, so only floating-point error separates the two sides.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(base[i], RVB_BASE_FB[i], 1e-12);
}

TEST_F(EngineSetters, NewPlayersTakeTheCurrentDecay) {
    const auto file = write_tonal(dirs.out("1a.wav"));
    Rng ui(1);
    e->create_player(file, ui);
    expect_feedbacks(*e->player_at(0), {0.765, 0.735, 0.755, 0.715}, "at the start's 0.5");
    e->set_rvb_decay(1.0);
    e->create_player(dirs.out("missing.wav"), ui);  // a failed load still gets its reverb set
    // The player whose load failed still takes index 1, and its combs follow the decay at its
    // creation, not the start's 0.5.
    expect_feedbacks(*e->player_at(1), {0.99, 0.9775, 0.99, 0.9575}, "created at 1.0");
}

TEST_F(EngineSetters, ForwardedToTheVoicesAndProcessors) {
    // These values are read from the processor or voice itself, which shows that the engine passes
    // them on and that the limits hold there.
    e->set_noise_amount(kNaN);
    EXPECT_EQ(e->noise_inject().amount(), 1.0);
    e->set_bit_amount(0.3);
    EXPECT_EQ(e->bitcrusher().amount(), 0.3);
    e->set_skip_prob(-2);
    EXPECT_EQ(e->skip().prob(), 0.0);
    e->set_skip_speed(9);
    EXPECT_EQ(e->skip().speed(), 4.0);
    e->set_pulse_prob(0.4);
    EXPECT_EQ(e->pulse().prob(), 0.4);
    e->set_pulse_amp(2);
    EXPECT_EQ(e->pulse().amp(), 1.0);
    e->set_pulse_change_prob(0.2);
    EXPECT_EQ(e->pulse().change_prob(), 0.2);
    e->set_pulse_change_var(kNaN);
    EXPECT_EQ(e->pulse().change_var(), 1.0);
    e->set_pulse_div_change_prob(0.05);
    EXPECT_EQ(e->pulse().div_change_prob(), 0.05);

    struct Row {
        double in;
        int div;
    };
    // Results are powers of two from 2 to 32. 3, 6, 12 and 24 each lie halfway between two of them
    // and go to the lower: 12 gives 8, not 16.
    const Row divs[] = {{12, 8}, {3, 2}, {24, 16}, {100, 32}, {0, 2}, {-7, 2}, {6, 4}, {16.9, 16}};
    for (const Row& r : divs) {
        e->set_pulse_div(r.in);
        EXPECT_EQ(e->pulse().div(), r.div) << r.in;
    }
    // The 16 expected from here on is what the last row, 16.9, left behind; reordering the rows
    // changes it.
    e->set_pulse_div(kNaN);
    EXPECT_EQ(e->pulse().div(), 16);
    EXPECT_THROW(e->set_pulse_div(kInf), std::overflow_error);
    EXPECT_EQ(e->pulse().div(), 16);
}

TEST_F(EngineSetters, StartValues) {
    EXPECT_EQ(e->bpm(), 120);
    EXPECT_EQ(e->periods(), beat_periods(120));
    EXPECT_EQ(e->speed(), 1.0);
    EXPECT_EQ(e->tape_amount(), 0.0);
    EXPECT_EQ(e->master_volume(), 2.5);
    EXPECT_EQ(e->skip_amp(), 1.0);
    // Two seconds at 44100 Hz, inside the 2205..132300 range that the setter allows.
    EXPECT_EQ(e->max_loop_dur_smp(), 88200);
    EXPECT_EQ(e->rvb_decay(), 0.5);
    EXPECT_FALSE(e->running());
    EXPECT_EQ(e->pulse().div(), 8);
    EXPECT_EQ(e->skip().prob(), 0.9);
    EXPECT_EQ(e->skip().speed(), 1.3);
}

}  // namespace
}  // namespace tovra::testing
