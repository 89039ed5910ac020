/*
 * Exercises a keyed curve whose keys hold time, value, in tangent and out tangent, in that order.
 * Most tests build a curve and sample it at times where the cubic Hermite result can be worked out
 * by hand, either through a shared tolerance helper or with exact comparison where no blending
 * should occur. The cases also pin the key order that evaluation relies on, the held values
 * outside the keys, and the stepped segments made by infinite tangents.
 */
#include "engine/core/curve.h"

#include <gtest/gtest.h>
#include <limits>

using engine::curve;
using engine::curve_key;

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

struct sample {
    float time;
    float expected;
};

void expect_samples(const curve& c, std::initializer_list<sample> samples, float tolerance = 1e-5f) {
    for (const sample& s : samples)
        EXPECT_NEAR(c.evaluate(s.time), s.expected, tolerance) << "t = " << s.time;
}

} // namespace

TEST(Curve, EmptyIsZeroAndSingleKeyIsItsValueEverywhere) {
    const curve empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.evaluate(0.0f), 0.0f);
    EXPECT_EQ(empty.evaluate(3.0f), 0.0f);

    // The steep tangents of 10 and -10 must have no effect: with one key there is no segment to
    // shape, so following them outwards would miss 4.5 at once.
    const curve single{{2.0f, 4.5f, 10.0f, -10.0f}};
    for (float t : {-100.0f, 1.9f, 2.0f, 2.1f, 100.0f})
        EXPECT_EQ(single.evaluate(t), 4.5f) << "t = " << t;
    for (float t : {-1.0f, 0.0f, 7.0f})
        EXPECT_EQ(curve::constant(-3.0f).evaluate(t), -3.0f);
}

TEST(Curve, ExactlyAtAKeyGivesThatKeysValue) {
    // Steep, uneven tangents so any leak of the neighbours into a key's own value shows.
    const curve c{{0.0f, 1.0f, 0.0f, 8.0f}, {0.5f, -2.0f, -6.0f, 3.0f}, {3.0f, 7.25f, 1.0f, 0.0f}};
    // Compared with EXPECT_EQ, not a tolerance, so evaluating at a key may not add even a rounding
    // error to the stored value.
    for (const curve_key& k : c.keys())
        EXPECT_EQ(c.evaluate(k.time), k.value) << "t = " << k.time;
}

TEST(Curve, LinearTangentsGiveAStraightLine) {
    expect_samples(curve::linear(0.0f, 0.0f, 2.0f, 10.0f),
                   {{0.25f, 1.25f}, {0.5f, 2.5f}, {1.0f, 5.0f}, {1.5f, 7.5f}, {1.9f, 9.5f}});
    // A negative start time and a falling slope: -8 over 4 s is -2 per second, so t = 2.5 gives 4
    // - 2 * 3.5 = -3.
    expect_samples(curve::linear(-1.0f, 4.0f, 3.0f, -4.0f), {{0.0f, 2.0f}, {1.0f, 0.0f}, {2.5f, -3.0f}});
}

TEST(Curve, FlatTangentsEaseLikeSmoothstep) {
    // Smoothstep 3s^2 - 2s^3: half way at the middle, slow at both ends.
    expect_samples(curve::ease_in_out(0.0f, 0.0f, 1.0f, 1.0f),
                   {{0.5f, 0.5f}, {0.25f, 0.15625f}, {0.75f, 0.84375f}, {0.1f, 0.028f}});
    // The same shape moved and stretched: t = 3 is s = 0.25 of the 4 s span, where smoothstep is
    // 0.15625, giving 10 + 10 * 0.15625 = 11.5625.
    expect_samples(curve::ease_in_out(2.0f, 10.0f, 6.0f, 20.0f), {{4.0f, 15.0f}, {3.0f, 11.5625f}});
}

TEST(Curve, TangentsAreScaledByTheSegmentLength) {
    // out = 1 over a 4 s segment from 0 to 0: h10 * dt * out at s = 0.5 is 0.125 * 4.
    const curve c{{0.0f, 0.0f, 0.0f, 1.0f}, {4.0f, 0.0f, 0.0f, 0.0f}};
    expect_samples(c, {{2.0f, 0.5f}});
    // The mirrored case for the in tangent, whose basis h11 is negative inside the segment: -0.125
    // * 4 * 1 = -0.5 at the middle.
    const curve in{{0.0f, 0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 1.0f, 0.0f}};
    expect_samples(in, {{2.0f, -0.5f}});
}

TEST(Curve, HoldsTheEndValuesBeyondTheKeys) {
    // Both keys have slope 5, so extending the line instead of holding would give -2 at t = 0 and
    // 48 at t = 10.
    const curve c{{1.0f, 3.0f, 5.0f, 5.0f}, {2.0f, 8.0f, 5.0f, 5.0f}};
    for (float t : {-1e6f, 0.0f, 0.999f})
        EXPECT_EQ(c.evaluate(t), 3.0f) << "t = " << t;
    for (float t : {2.001f, 10.0f, 1e6f})
        EXPECT_EQ(c.evaluate(t), 8.0f) << "t = " << t;
}

TEST(Curve, KeysAddedOutOfOrderAreSorted) {
    curve c;
    c.add_key({2.0f, 20.0f, 10.0f, 10.0f});
    c.add_key({0.0f, 0.0f, 10.0f, 10.0f});
    c.add_key({3.0f, 30.0f, 10.0f, 10.0f});
    c.add_key({1.0f, 10.0f, 10.0f, 10.0f});
    ASSERT_EQ(c.keys().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(c.keys()[i].time, static_cast<float>(i));
    expect_samples(c, {{0.5f, 5.0f}, {1.5f, 15.0f}, {2.75f, 27.5f}});

    // The initializer list must sort as well, not just add_key.
    const curve listed{{3.0f, 30.0f, 10.0f, 10.0f}, {0.0f, 0.0f, 10.0f, 10.0f}};
    expect_samples(listed, {{1.5f, 15.0f}});
}

TEST(Curve, KeysSharingATimeJumpToTheLaterOne) {
    curve c{{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 5.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f, 0.0f}};
    c.add_key({1.0f, -5.0f, 0.0f, 0.0f}); // added second, so it comes after the first key at t = 1
    ASSERT_EQ(c.keys()[1].value, 5.0f);
    ASSERT_EQ(c.keys()[2].value, -5.0f);
    expect_samples(c, {{0.5f, 2.5f}, {1.0f, -5.0f}, {1.5f, -2.5f}});

    // With both keys at t = 1 the only segment has zero length, so there is no position inside it
    // to compute: earlier times hold 2, and t = 1 onwards holds 9.
    const curve jump{{1.0f, 2.0f, 0.0f, 0.0f}, {1.0f, 9.0f, 0.0f, 0.0f}};
    EXPECT_EQ(jump.evaluate(0.5f), 2.0f);
    EXPECT_EQ(jump.evaluate(1.0f), 9.0f);
    EXPECT_EQ(jump.evaluate(1.5f), 9.0f);
}

TEST(Curve, InfiniteTangentHoldsUntilTheNextKey) {
    // One infinite tangent on either side of a segment, of either sign, makes it a step. It has to
    // be handled before the Hermite sum, where zero times infinity at s = 0 would give NaN.
    const curve by_out{{0.0f, 1.0f, 0.0f, inf}, {1.0f, 4.0f, 0.0f, 0.0f}, {2.0f, 6.0f, 0.0f, 0.0f}};
    const curve by_in{{0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 4.0f, -inf, 0.0f}, {2.0f, 6.0f, 0.0f, 0.0f}};
    for (const curve* c : {&by_out, &by_in}) {
        for (float t : {0.0f, 0.01f, 0.5f, 0.999f})
            EXPECT_EQ(c->evaluate(t), 1.0f) << "t = " << t;
        EXPECT_EQ(c->evaluate(1.0f), 4.0f);
        EXPECT_NEAR(c->evaluate(1.5f), 5.0f, 1e-5f); // the next segment eases as usual
    }
}

TEST(Curve, ManyKeysFindTheRightSegment) {
    curve c;
    // Added from last to first, so each new key has to go in front of all those already there.
    for (int i = 999; i >= 0; --i) {
        const float t = static_cast<float>(i);
        c.add_key({t, t * 2.0f, 2.0f, 2.0f});
    }
    // The wider tolerance suits the size of the values: near 1997 adjacent floats are about
    // 0.00012 apart, so the default 1e-5 would leave no room for rounding.
    expect_samples(c, {{0.5f, 1.0f}, {123.25f, 246.5f}, {998.5f, 1997.0f}, {500.0f, 1000.0f}}, 1e-3f);
}
