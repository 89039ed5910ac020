/*
 * Checks a gradient that keeps colour keys and alpha keys as two separate tracks and joins them
 * into one four-channel colour on evaluation. Within a track, neighbouring keys blend linearly,
 * the end keys hold outside the range, and a track without keys falls back to white or to full
 * opacity. Keys list their colour or alpha first and their time second. Blended results go through
 * a per-channel tolerance helper, while values at a key are compared exactly.
 */
#include "engine/core/gradient.h"

#include <gtest/gtest.h>

using engine::alpha_key;
using engine::color;
using engine::color_key;
using engine::gradient;

namespace {

void expect_color(const gradient& g, float time, color expected) {
    const color c = g.evaluate(time);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(c[i], expected[i], 1e-6f) << "t = " << time << ", channel " << i;
}

} // namespace

TEST(Gradient, EmptyIsOpaqueWhite) {
    const gradient empty;
    for (float t : {-1.0f, 0.0f, 0.5f, 2.0f})
        expect_color(empty, t, {1, 1, 1, 1});

    // With one track filled, the other still uses its own fallback: alpha 1 here, and white for
    // the gradient below that has only alpha.
    gradient colour_only;
    colour_only.add_color_key({{0.2f, 0.4f, 0.6f}, 0.0f});
    expect_color(colour_only, 0.5f, {0.2f, 0.4f, 0.6f, 1.0f});

    gradient alpha_only;
    alpha_only.add_alpha_key({0.25f, 0.0f});
    expect_color(alpha_only, 0.5f, {1, 1, 1, 0.25f});
}

TEST(Gradient, BetweenBlendsLinearlyFromZeroToOne) {
    const gradient g = gradient::between({1, 0, 0, 0}, {0, 0.5f, 1, 1});
    ASSERT_EQ(g.color_keys().size(), 2u);
    ASSERT_EQ(g.alpha_keys().size(), 2u);
    expect_color(g, 0.0f, {1, 0, 0, 0});
    // A quarter of the way: red 1 - 0.25 = 0.75, green 0.25 * 0.5 = 0.125, blue and alpha 0.25.
    expect_color(g, 0.25f, {0.75f, 0.125f, 0.25f, 0.25f});
    expect_color(g, 0.5f, {0.5f, 0.25f, 0.5f, 0.5f});
    expect_color(g, 1.0f, {0, 0.5f, 1, 1});
}

TEST(Gradient, ExactlyAtAKeyGivesThatKey) {
    const gradient g{{{{0.1f, 0.2f, 0.3f}, 0.0f}, {{0.9f, 0.7f, 0.13f}, 0.3f}, {{0.5f, 0.5f, 0.5f}, 1.0f}},
                     {{0.7f, 0.0f}, {0.11f, 0.6f}}};
    // Only rgb is compared here and only alpha in the loop below, because a key of one track can
    // fall between keys of the other: the colour key at 0.3 lies midway between the alpha keys at
    // 0 and 0.6.
    for (const color_key& k : g.color_keys()) {
        const color c = g.evaluate(k.time);
        EXPECT_EQ(glm::vec3(c), k.rgb) << "t = " << k.time;
    }
    for (const alpha_key& k : g.alpha_keys())
        EXPECT_EQ(g.evaluate(k.time).w, k.alpha) << "t = " << k.time;
}

TEST(Gradient, HoldsTheEndKeysBeyondTheRange) {
    const gradient g{{{{0.2f, 0.3f, 0.4f}, 0.25f}, {{0.8f, 0.6f, 0.1f}, 0.75f}},
                     {{0.5f, 0.25f}, {0.9f, 0.75f}}};
    for (float t : {-10.0f, 0.0f, 0.25f})
        expect_color(g, t, {0.2f, 0.3f, 0.4f, 0.5f});
    for (float t : {0.75f, 1.0f, 10.0f})
        expect_color(g, t, {0.8f, 0.6f, 0.1f, 0.9f});
}

TEST(Gradient, ColourAndAlphaKeysAreIndependent) {
    // Colour changes over the first half, alpha over the last quarter, with three colour keys.
    const gradient g{{{{0, 0, 0}, 0.0f}, {{1, 0.5f, 0}, 0.25f}, {{1, 1, 1}, 0.5f}},
                     {{1.0f, 0.75f}, {0.0f, 1.0f}}};
    struct row {
        float time;
        color expected;
    };
    // At 0.6 the colour track is past its last key and the alpha track before its first, so both
    // hold. At 0.95 alpha has covered 0.2 of its 0.25 span, leaving 1 - 0.8 = 0.2.
    for (const row& r : {row{0.125f, {0.5f, 0.25f, 0, 1}}, row{0.375f, {1, 0.75f, 0.5f, 1}},
                         row{0.6f, {1, 1, 1, 1}}, row{0.875f, {1, 1, 1, 0.5f}}, row{0.95f, {1, 1, 1, 0.2f}}})
        expect_color(g, r.time, r.expected);
}

TEST(Gradient, KeysAddedOutOfOrderAreSorted) {
    gradient g;
    g.add_color_key({{1, 1, 1}, 1.0f});
    g.add_color_key({{0, 0, 0}, 0.0f});
    g.add_color_key({{0.5f, 0, 1}, 0.5f});
    g.add_alpha_key({0.0f, 1.0f});
    g.add_alpha_key({1.0f, 0.0f});
    ASSERT_EQ(g.color_keys().size(), 3u);
    EXPECT_EQ(g.color_keys()[0].time, 0.0f);
    EXPECT_EQ(g.color_keys()[1].time, 0.5f);
    EXPECT_EQ(g.color_keys()[2].time, 1.0f);
    EXPECT_EQ(g.alpha_keys()[0].time, 0.0f);
    // Halfway between black at 0 and {0.5, 0, 1} at 0.5, while alpha falls from 1 to 0 over the
    // whole range and has reached 0.75.
    expect_color(g, 0.25f, {0.25f, 0, 0.5f, 0.75f});
    expect_color(g, 0.75f, {0.75f, 0.5f, 1, 0.25f});
}

TEST(Gradient, KeysSharingATimeJumpToTheLaterOne) {
    gradient g;
    g.add_color_key({{0, 0, 0}, 0.0f});
    g.add_color_key({{1, 0, 0}, 0.5f});
    g.add_color_key({{0, 0, 1}, 0.5f});
    g.add_color_key({{0, 0, 0}, 1.0f});
    // The left side blends towards red, the first key added at 0.5. From 0.5 on, blue, the second
    // one, is the start of the blend, so insertion order decides which side each key serves.
    expect_color(g, 0.25f, {0.5f, 0, 0, 1});
    expect_color(g, 0.5f, {0, 0, 1, 1});
    expect_color(g, 0.75f, {0, 0, 0.5f, 1});
}
