/*
 * Exercises the seeded generator through its public calls: raw 32-bit draws, integer ranges that
 * leave out the maximum, and float ranges that may reach it. The generators start from fixed seeds
 * or set states, so even the statistical checks give the same result on each run. Several tests
 * run two generators side by side, or replay one from a saved state, and take equal draws as the
 * sign of equal state.
 */
#include "engine/core/random.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <vector>

// A plain `random` would collide with POSIX random() from <stdlib.h>.
using rng = engine::random;

namespace {

// Takes the generator by reference, so a second call carries on where the first stopped.
std::vector<std::uint32_t> draw_u32(rng& r, int n) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(r.next_u32());
    return out;
}

} // namespace

TEST(Random, SameSeedGivesSameSequenceAndOtherSeedsDiffer) {
    for (std::int32_t seed : {0, 1, -1, 12345, std::numeric_limits<std::int32_t>::min()}) {
        rng a(seed);
        // Constructed with 0 and then reseeded, so seed() has to leave the same state as the
        // constructor does.
        rng b(0);
        b.seed(seed);
        EXPECT_EQ(draw_u32(a, 64), draw_u32(b, 64)) << "seed " << seed;
    }
    rng zero(0);
    rng one(1);
    EXPECT_NE(draw_u32(zero, 8), draw_u32(one, 8));
}

// Frozen output: if these move, every seeded level and replay in the game moves with them.
TEST(Random, GoldenSequences) {
    struct golden {
        std::int32_t seed;
        std::array<std::uint32_t, 4> raw;
        std::array<std::int32_t, 4> percent;
        std::array<float, 3> unit;
    };
    const golden cases[] = {
        {0,
         {0xdec9045du, 0x9a089d75u, 0xab77d362u, 0xc3e16405u},
         {87, 60, 66, 76},
         {0.361658633f, 0.378396988f, 0.759190679f}},
        {12345,
         {0x89f4befdu, 0x94e95a78u, 0x7a8293bcu, 0xf0f3ccf8u},
         {53, 58, 47, 94},
         {0.295183361f, 0.117340624f, 0.336049795f}},
    };
    for (const golden& g : cases) {
        rng raw(g.seed);
        for (std::uint32_t expected : g.raw)
            EXPECT_EQ(raw.next_u32(), expected) << "seed " << g.seed;
        rng mixed(g.seed);
        // One generator serves both loops, so the floats continue the stream after the integer
        // draws and the order of the loops matters. The percentages follow the raw values:
        // 0xdec9045d is about 0.870 of 2^32, and range(0, 100) gives 87.
        for (std::int32_t expected : g.percent)
            EXPECT_EQ(mixed.range(0, 100), expected) << "seed " << g.seed;
        for (float expected : g.unit)
            EXPECT_EQ(mixed.value(), expected) << "seed " << g.seed;
    }
}

TEST(Random, IntRangeCoversMinButNeverMax) {
    struct bounds {
        std::int32_t min, max;
    };
    for (bounds b : {bounds{0, 4}, bounds{-3, 2}, bounds{5, 6}, bounds{-7, -5}}) {
        rng r(7);
        std::set<std::int32_t> seen;
        for (int i = 0; i < 2000; ++i) {
            const std::int32_t v = r.range(b.min, b.max);
            ASSERT_GE(v, b.min);
            ASSERT_LT(v, b.max);
            seen.insert(v);
        }
        // Every value must turn up and the maximum must not: for -3..2 the set holds -3, -2, -1, 0
        // and 1, which is 2 - (-3) = 5 entries.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(b.max - b.min)) << b.min << ".." << b.max;
    }
}

TEST(Random, EmptyOrBackwardsIntRangeGivesMin) {
    rng r(3);
    rng untouched(3);
    EXPECT_EQ(r.range(3, 3), 3);
    EXPECT_EQ(r.range(5, 2), 5);
    EXPECT_EQ(r.range(-1, -9), -1);
    EXPECT_EQ(r.next_u32(), untouched.next_u32()); // nothing to choose, so nothing drawn
}

TEST(Random, WideIntRangesStayInBoundsAndSpreadAcrossThem) {
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    struct bounds {
        std::int32_t min, max;
    };
    for (bounds b : {bounds{lo, hi}, bounds{-1000000, 1000000}, bounds{lo, 0}, bounds{-1, hi}}) {
        rng r(11);
        // Widened before subtracting, since the width of lo..hi is 2^32 - 1 and does not fit in 32
        // bits. A quarter of it is 1073741823, and the sums with the bounds below are 64-bit too.
        const std::int64_t quarter = (std::int64_t{b.max} - b.min) / 4;
        bool bottom = false, top = false;
        for (int i = 0; i < 1000; ++i) {
            const std::int32_t v = r.range(b.min, b.max);
            ASSERT_GE(v, b.min);
            ASSERT_LT(v, b.max);
            bottom |= v < b.min + quarter;
            top |= v >= b.max - quarter;
        }
        EXPECT_TRUE(bottom && top) << b.min << ".." << b.max;
    }
}

TEST(Random, IntRangeIsRoughlyUniform) {
    rng r(2024);
    std::array<int, 10> buckets{};
    constexpr int draws = 100000;
    for (int i = 0; i < draws; ++i)
        ++buckets[static_cast<std::size_t>(r.range(0, 10))];
    // Each bucket should hold 100000 / 10 = 10000 draws, give or take 10000 * 3 / 100 = 300.
    for (int count : buckets)
        EXPECT_NEAR(count, draws / 10, draws / 10 * 3 / 100);
}

// A span of 3 * 2^30 is where `next_u32() % span` hurts most: the lowest third would come up half the time.
TEST(Random, IntRangeHasNoModuloBias) {
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t max = 1 << 30;
    constexpr std::int32_t first_third_end = min + (1 << 30);
    rng r(99);
    constexpr int draws = 30000;
    int low = 0;
    for (int i = 0; i < draws; ++i)
        low += r.range(min, max) < first_third_end;
    // A third of 30000 is 10000 and the slack is 600, so a biased count near 15000 falls far
    // outside.
    EXPECT_NEAR(low, draws / 3, draws / 50);
}

TEST(Random, FloatRangeStaysWithinBounds) {
    struct bounds {
        float min, max;
    };
    for (bounds b : {bounds{0.0f, 1.0f}, bounds{-2.5f, 7.0f}, bounds{1e-6f, 2e-6f}, bounds{-FLT_MAX, FLT_MAX},
                     bounds{100.0f, 100.0001f}}) {
        rng r(5);
        float smallest = b.max, largest = b.min;
        for (int i = 0; i < 20000; ++i) {
            const float v = r.range(b.min, b.max);
            ASSERT_GE(v, b.min);
            ASSERT_LE(v, b.max);
            smallest = std::min(smallest, v);
            largest = std::max(largest, v);
        }
        // Spread over the whole range, not bunched at one end.
        const float quarter = b.max / 4 - b.min / 4;
        // The quarter is a difference of two divided bounds because max - min would overflow to
        // infinity for -FLT_MAX..FLT_MAX.
        EXPECT_LT(smallest, b.min + quarter) << b.min << ".." << b.max;
        EXPECT_GT(largest, b.max - quarter) << b.min << ".." << b.max;
    }
}

// One draw in 2^24 lands on an end; these seeds were searched for because their first draw does.
TEST(Random, FloatRangeReachesBothEndsExactly) {
    struct end_seed {
        std::int32_t seed;
        bool at_max;
    };
    for (end_seed e : {end_seed{3054910, false}, end_seed{32768190, false}, end_seed{19333426, true},
                       end_seed{24218498, true}}) {
        rng unit(e.seed);
        EXPECT_EQ(unit.value(), e.at_max ? 1.0f : 0.0f) << "seed " << e.seed;
        // A second generator on the same seed, so that range() also sees that first draw. The ends
        // must map to -2.5 and 7 without rounding error.
        rng wide(e.seed);
        EXPECT_EQ(wide.range(-2.5f, 7.0f), e.at_max ? 7.0f : -2.5f) << "seed " << e.seed;
    }
}

TEST(Random, EmptyOrBackwardsFloatRangeGivesMin) {
    rng r(3);
    EXPECT_EQ(r.range(2.0f, 2.0f), 2.0f);
    EXPECT_EQ(r.range(3.0f, 1.0f), 3.0f);
    // NaN is neither above nor below min, and the expected result is the same as for an empty
    // range.
    EXPECT_EQ(r.range(-1.0f, std::numeric_limits<float>::quiet_NaN()), -1.0f);
}

TEST(Random, StateRestoresTheSequence) {
    rng r(42);
    // Moves off the seed first, so the saved state comes from the middle of the sequence.
    draw_u32(r, 5);
    const rng::state_type saved = r.state();
    const auto first = draw_u32(r, 16);
    r.set_state(saved);
    EXPECT_EQ(draw_u32(r, 16), first);

    rng other(7);
    other.set_state(saved);
    EXPECT_EQ(draw_u32(other, 16), first);
}

TEST(Random, AllZeroStateStillProducesNumbers) {
    rng r;
    r.set_state({{0, 0, 0, 0}});
    const auto drawn = draw_u32(r, 8);
    EXPECT_NE(std::set<std::uint32_t>(drawn.begin(), drawn.end()).size(), 1u);
}
