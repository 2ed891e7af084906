// The archetype contract, checked over every archetype of the fragment family:
// length, finite samples within their bound, one seed one result (samples and
// draws), seeds that differ give results that differ, fades timed on D, and
// argument errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "generators/common/lcg.hpp"
#include "generators/polybuffer/archetypes_fragment.hpp"
#include "tests/generators/fragments/fragment_table.hpp"

namespace tovra::poly::fragment_test {
namespace {

// The sample rate for the renders whose output is checked. Onsets given in seconds turn into
// sample indices through it: 0.15 s is sample 6615.
constexpr int kSr = 44100;

// Samples alone would not show a draw that is taken and never used, so the generator's state is
// kept beside them for comparison.
struct Rendered {
    Signal out;
    std::uint32_t state_after = 0;  // where the generator stands: equal states, equal draws
};

// Each call seeds a fresh generator, so two runs share nothing but their arguments. The state is
// read once the archetype has returned.
Rendered run(const Row& row, std::uint32_t seed, std::int64_t n, const MusicalContext& ctx) {
    gen::Lcg rng = gen::make_rng(seed);
    Rendered r;
    r.out = row.fn(rng, n, kSr, ctx);
    r.state_after = rng.state();
    return r;
}

// An empty signal counts as zero, and so does -0.0; a NaN sample does not.
bool all_zero(const Signal& s) {
    return std::all_of(s.begin(), s.end(), [](double v) { return v == 0.0; });
}

std::vector<Row> all_rows() {
    std::vector<Row> rows(REGISTERED.begin(), REGISTERED.end());
    rows.insert(rows.end(), EXTRA.begin(), EXTRA.end());
    return rows;
}

// Rows without the flag are dropped because FragmentLength compares a short render with the head
// of a long one, which is promised for flagged rows only.
std::vector<Row> prefix_stable_rows() {
    std::vector<Row> rows = all_rows();
    std::erase_if(rows, [](const Row& r) { return !r.prefix_stable; });
    return rows;
}

// GoogleTest builds test names from this, so row names must be unique within a suite and hold only
// letters, digits and underscores.
std::string row_name(const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); }

// Two fixtures, because each suite is instantiated over its own set of rows.
class FragmentContract : public ::testing::TestWithParam<Row> {};
class FragmentLength : public ::testing::TestWithParam<Row> {};

TEST_P(FragmentContract, LengthBoundsAndDeterminism) {
    const Row& row = GetParam();
    for (const int root : {DEFAULT_ROOT, DEFAULT_ROOT - 24}) {
        const MusicalContext ctx = pick_mode(USER_MODE_INDEX, root);
        for (const std::uint32_t seed : {11u, 12u, 13u}) {
            SCOPED_TRACE("root " + std::to_string(root) + " seed " + std::to_string(seed));
            const Rendered a = run(row, seed, row.n, ctx);
            ASSERT_EQ(a.out.size(), static_cast<std::size_t>(row.n));
            double peak = 0.0;
            for (const double v : a.out) {
                // This must come before the peak: std::max(peak, NaN) keeps the old peak, so a NaN
                // would slip through the bound below.
                ASSERT_TRUE(std::isfinite(v));
                peak = std::max(peak, std::abs(v));
            }
            EXPECT_LE(peak, row.peak);
            if (row.starts_silent) {
                EXPECT_EQ(a.out[0], 0.0);
            }

            const Rendered again = run(row, seed, row.n, ctx);
            EXPECT_TRUE(again.out == a.out) << "same seed, other samples";
            EXPECT_EQ(again.state_after, a.state_after) << "same seed, other draws";

            // Seeds 111 to 113 never meet 11 to 13. Two silent tiles are equal by nature, so an
            // often_silent row is excused only when both are silent; silence against sound is
            // still compared.
            const Rendered other = run(row, seed + 100, row.n, ctx);
            if (!(row.often_silent && all_zero(a.out) && all_zero(other.out))) {
                EXPECT_FALSE(other.out == a.out) << "another seed, same samples";
            }
        }
    }
}

TEST_P(FragmentContract, ShortSignalsKeepTheirLength) {
    const Row& row = GetParam();
    const MusicalContext ctx = pick_mode();
    for (const std::int64_t n : {0, 1, 100}) {
        gen::Lcg rng = gen::make_rng(7);
        if (row.fn == &gen_frag_filter_ping) {
            // Its click needs the onset's sample: an onset at or past n is an error.
            gen::Lcg peek = gen::make_rng(7);
            // A second generator with the same seed shows the first draw while rng stays untouched
            // for the real call.
            const double u = peek();
            // This repeats the archetype's own onset formula, so the two must change together. A
            // draw of 0.5 gives 6615; at n = 100 only draws below about 0.0076 leave room for the
            // click.
            const auto start_i = static_cast<std::int64_t>(u * 0.3 * kSr);
            if (start_i >= n) {
                EXPECT_THROW(row.fn(rng, n, kSr, ctx), std::out_of_range) << n;
                continue;
            }
        }
        const Signal s = row.fn(rng, n, kSr, ctx);
        ASSERT_EQ(s.size(), static_cast<std::size_t>(n)) << n;
        for (const double v : s) EXPECT_TRUE(std::isfinite(v));
    }
}

TEST_P(FragmentContract, BadArgumentsAreErrors) {
    const Row& row = GetParam();
    const MusicalContext ctx = pick_mode();
    gen::Lcg rng = gen::make_rng(3);
    EXPECT_THROW(row.fn(rng, -1, kSr, ctx), std::invalid_argument);
    EXPECT_THROW(row.fn(rng, kTile, 0, ctx), std::invalid_argument);
    EXPECT_THROW(row.fn(rng, kTile, -44100, ctx), std::invalid_argument);
    // The three refused calls share one generator, so this single comparison covers them all:
    // arguments have to be checked before the first draw.
    EXPECT_EQ(rng.state(), gen::make_rng(3).state()) << "a refused call takes no draws";
}

// Onsets counted in seconds of sr and fades timed on D do not move with n: the
// shorter signal is the head of the longer one. Past D, silence.
TEST_P(FragmentLength, OnlyCutsTheSignal) {
    const Row& row = GetParam();
    const MusicalContext ctx = pick_mode();
    const bool tile = row.n == kTile;
    const std::int64_t n_short = tile ? kTile / 2 : kBuffer;
    // Four seconds reach past D, which leaves samples for the silence check below.
    const std::int64_t n_long = tile ? kTile : 4 * static_cast<std::int64_t>(kSr);
    for (const std::uint32_t seed : {21u, 22u}) {
        const Rendered shorter = run(row, seed, n_short, ctx);
        const Rendered longer = run(row, seed, n_long, ctx);
        ASSERT_EQ(longer.out.size(), static_cast<std::size_t>(n_long));
        const Signal head(longer.out.begin(), longer.out.begin() + n_short);
        EXPECT_TRUE(head == shorter.out) << "seed " << seed;
        if (row.fades_on_d) {
            const auto from_d = static_cast<std::ptrdiff_t>(D) * kSr;
            EXPECT_TRUE(std::all_of(longer.out.begin() + from_d, longer.out.end(), [](double v) { return v == 0.0; }))
                << "sound after D, seed " << seed;
            // A fade timed on the signal's own length would put a zero here, so a nonzero last
            // sample shows that it is timed on D.
            EXPECT_NE(shorter.out.back(), 0.0) << "the fade-out ends one sample past a 3 s signal";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fragments, FragmentContract, ::testing::ValuesIn(all_rows()), row_name);
INSTANTIATE_TEST_SUITE_P(Fragments, FragmentLength, ::testing::ValuesIn(prefix_stable_rows()), row_name);

TEST(FragmentTable, ExtrasAreNamedAsTheyAreListed) {
    // The size is asserted first because the loop indexes both tables with one counter.
    ASSERT_EQ(EXTRA_ARCHETYPES.size(), EXTRA.size());
    for (std::size_t i = 0; i < EXTRA.size(); ++i) {
        EXPECT_EQ(EXTRA_ARCHETYPES[i].name, EXTRA[i].name);
        EXPECT_EQ(EXTRA_ARCHETYPES[i].fn, EXTRA[i].fn) << EXTRA[i].name;
    }
}

// The three glitches that place their event over D leave most tiles silent
// (kept so), yet sound on some.
TEST(FragmentContractGlitch, SilentOftenButNotAlways) {
    const MusicalContext ctx = pick_mode();
    for (const Row& row : REGISTERED) {
        if (!row.often_silent) continue;
        int silent = 0;
        constexpr int kSeeds = 40;
        for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
            if (all_zero(run(row, seed, kTile, ctx).out)) ++silent;
        }
        // At least 11 of the 40 seeds must be silent, which justifies the often_silent excuse, and
        // at least one must sound.
        EXPECT_GT(silent, kSeeds / 4) << row.name;
        EXPECT_LT(silent, kSeeds) << row.name;
    }
}

}  // namespace
}  // namespace tovra::poly::fragment_test
