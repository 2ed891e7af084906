/*
 * Checks the mapping between fader values from 0 to 1 and the engine's own settings, in both
 * directions. send_global writes a value under a three-letter key and norm_get reads it back. The
 * tests cover the start values, the ends and middle of each scale, keys that need no scaling, and
 * a read followed by a send.
 */
#include "ui/routing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/ui/support/ui_fixture.hpp"

namespace tovra::ui {
namespace {

class Routing : public ::testing::Test, public testing::UiFixture {};

TEST_F(Routing, StartValuesReadBackOnTheWindowScale) {
    struct Case { const char* key; double want; };
    // The fractions are (value - low) / (high - low): speed 1.0 on 0.1 to 2.0 gives 0.9 / 1.9. The
    // unknown key "xyz" reads as 0.5.
    for (const Case c : {Case{"bpm", 0.5}, {"spd", 0.9 / 1.9}, {"skp", 0.9}, {"sks", 0.8 / 1.5}, {"pls", 0.3},
                         {"mch", 0.3}, {"mcv", 0.0}, {"mdv", 0.0}, {"tap", 0.0}, {"bit", 0.0}, {"nse", 0.0},
                         {"vol", 1.0}, {"scv", 0.5}, {"plv", 0.7}, {"lpm", 1.9 / 2.9}, {"rvl", 0.5}, {"xyz", 0.5}})
        EXPECT_DOUBLE_EQ(norm_get(*engine, c.key), c.want) << c.key;
}

// Sending 0, 1 and 0.5 lands on each setting's scale; out-of-range and NaN
// values act as the nearer end (NaN as 1).
TEST_F(Routing, SentValuesReachTheEngineOnItsScale) {
    struct Case { double v; int bpm; double speed, skip_speed, volume, skip_amp; long long loop_ceiling; };
    for (const Case c : {Case{0.0, 60, 0.1, 0.5, 0.0, 0.0, 4410}, Case{1.0, 180, 2.0, 2.0, 2.5, 2.0, 132300},
                         Case{0.5, 120, 1.05, 1.25, 1.25, 1.0, 68355}, Case{-0.3, 60, 0.1, 0.5, 0.0, 0.0, 4410},
                         Case{1.7, 180, 2.0, 2.0, 2.5, 2.0, 132300},
                         Case{std::numeric_limits<double>::quiet_NaN(), 180, 2.0, 2.0, 2.5, 2.0, 132300}}) {
        // All rows share one engine, so every key is sent again for each row. At 0.5 the loop
        // ceiling is 4410 + 0.5 * 127890 = 68355.
        for (const char* key : {"bpm", "spd", "sks", "vol", "scv", "lpm"}) send_global(*engine, key, c.v);
        EXPECT_EQ(engine->bpm(), c.bpm) << c.v;
        EXPECT_DOUBLE_EQ(engine->speed(), c.speed) << c.v;
        EXPECT_DOUBLE_EQ(engine->skip().speed(), c.skip_speed) << c.v;
        EXPECT_DOUBLE_EQ(engine->master_volume(), c.volume) << c.v;
        EXPECT_DOUBLE_EQ(engine->skip_amp(), c.skip_amp) << c.v;
        EXPECT_EQ(engine->max_loop_dur_smp(), c.loop_ceiling) << c.v;
    }
}

TEST_F(Routing, PlainKeysGoStraightThroughAndRoundTrip) {
    for (const char* key : {"skp", "pls", "mch", "mcv", "mdv", "tap", "bit", "nse", "plv", "rvl"}) {
        send_global(*engine, key, 0.37);
        EXPECT_DOUBLE_EQ(norm_get(*engine, key), 0.37) << key;
    }
    // Tempo is a whole number, so it cannot round-trip like the keys above: 60 + 0.999 * 120 =
    // 179.88 is cut to 179, which reads back as 119 / 120.
    send_global(*engine, "bpm", 0.999);
    EXPECT_EQ(engine->bpm(), 179);
    EXPECT_DOUBLE_EQ(norm_get(*engine, "bpm"), 119.0 / 120.0);
}

// What a fresh build reads back and sends again leaves the engine where it
// was: the faders never move a setting by being built.
TEST_F(Routing, ReadBackThenSendKeepsStartSettings) {
    for (const char* key : {"lpm", "spd", "sks"}) send_global(*engine, key, norm_get(*engine, key));
    // Compared exactly, so a conversion that lost even one sample on the way out and back would
    // fail here.
    EXPECT_EQ(engine->max_loop_dur_smp(), 88200);
    EXPECT_DOUBLE_EQ(engine->speed(), 1.0);
    EXPECT_DOUBLE_EQ(engine->skip().speed(), 1.3);
    const int bpm = engine->bpm();
    send_global(*engine, "xyz", 0.0);  // unknown key: nothing changes
    EXPECT_EQ(engine->bpm(), bpm);
}

}  // namespace
}  // namespace tovra::ui
