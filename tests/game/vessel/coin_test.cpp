/*
 * Checks when a coin is collected and how it spins. The tests build a targets_scene, place the
 * boat, add coins and advance whole frames, then read the coin's active state, the player's
 * coins_temp count, the emitted particles or the coin's rotation. The spin test keeps the boat 50
 * units away, so both coins stay uncollected while they turn.
 */
#include "targets_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using test::targets_scene;
using test::vec3;

TEST(CoinCollect, ReachIsStrictlyBelowPointEight) {
    struct row {
        vec3 at;
        bool collected;
    };
    // The boat sits at the origin, so a coin's position is also its offset. The last row has each
    // axis below 0.8 but a length of sqrt(0.25 + 0.49) = 0.86, so a per-axis check would wrongly
    // collect it.
    const row rows[] = {
        {{0.8f, 0.0f, 0.0f}, false},  {{0.79f, 0.0f, 0.0f}, true},
        {{0.0f, -0.8f, 0.0f}, false}, {{0.0f, 0.0f, 0.79f}, true}, // depth counts
        {{0.0f, 0.5f, 0.7f}, false},                               // 0.86 away in all three axes
    };
    for (const row& r : rows) {
        SCOPED_TRACE("coin at " + std::to_string(r.at.x) + ", " + std::to_string(r.at.y) + ", " +
                     std::to_string(r.at.z));
        targets_scene w;
        w.place_cat({0.0f, 0.0f, 0.0f});
        game::coin& c = w.add_coin(r.at);
        w.frames(1);
        EXPECT_EQ(!c.object().active_self(), r.collected);
        EXPECT_EQ(w.pl().coins_temp.count, r.collected ? 1 : 0);
        const auto burst = w.emitted("coin_part");
        // A collected coin emits 25 particles, all at its own position rather than the boat's.
        ASSERT_EQ(burst.size(), r.collected ? 25u : 0u);
        for (const vec3& p : burst)
            EXPECT_NEAR(glm::length(p - r.at), 0.0f, 1e-4f);
    }
}

TEST(CoinCollect, NoneWhileTheDomeIsBroken) {
    targets_scene w;
    w.place_cat({0.0f, 0.0f, 0.0f});
    w.break_dome();
    game::coin& c = w.add_coin({0.0f, 0.1f, 0.0f});
    w.frames(3);
    EXPECT_TRUE(c.object().active_self());
    EXPECT_EQ(w.pl().coins_temp.count, 0);
}

TEST(CoinCollect, TwoCoinsInReachAreBothTakenInOneFrame) {
    targets_scene w;
    w.place_cat({0.0f, 0.0f, 0.0f});
    // Starting from 4 shows that coins are added to the count: 4 + 2 = 6.
    w.pl().coins_temp.count = 4;
    game::coin& a = w.add_coin({0.3f, 0.0f, 0.0f});
    game::coin& b = w.add_coin({-0.3f, 0.2f, 0.0f});
    w.frames(1);
    EXPECT_FALSE(a.object().active_self());
    EXPECT_FALSE(b.object().active_self());
    EXPECT_EQ(w.pl().coins_temp.count, 6);
}

TEST(CoinSpin, EachCoinTurnsAQuarterSecondAheadOfTheOneBefore) {
    targets_scene w;
    w.place_cat({50.0f, 0.0f, 0.0f});
    // The world's counter is handed to each activated coin and then raised by one, so 5 and 6 are
    // given out and 7 is left.
    w.WORLD->world_coin_offset = 5;
    game::coin& a = w.add_coin({0.0f, 0.0f, 0.0f});
    game::coin& b = w.add_coin({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(a.time_offset, 5.0f);
    EXPECT_EQ(b.time_offset, 6.0f);
    EXPECT_EQ(w.WORLD->world_coin_offset, 7.0f);
    // Placed again by a pool, a coin takes the next offset.
    a.object().set_active(false);
    a.object().set_active(true);
    EXPECT_EQ(a.time_offset, 7.0f);

    w.frames(20);
    const double t = w.ctx().time.time;
    for (const game::coin* c : {&a, &b}) {
        // The turn is 90 degrees a second and an offset step is worth 0.25 s, so offset 5 leads by
        // 1.25 s, or 112.5 degrees.
        const double want = std::fmod(90.0 * (t + 0.25 * c->time_offset), 360.0);
        const glm::quat q = c->TR->rotation();
        const glm::quat expect = engine::transform::quat_from_euler({0.0f, static_cast<float>(want), 0.0f});
        // The absolute value is needed because q and -q are the same rotation.
        EXPECT_GT(std::abs(glm::dot(q, expect)), 0.99999f) << "offset " << c->time_offset;
    }
    // Offsets one apart: 22.5 degrees apart about the vertical axis.
    const glm::quat rel = glm::inverse(a.TR->rotation()) * b.TR->rotation();
    EXPECT_NEAR(std::abs(glm::degrees(glm::angle(rel))), 22.5f, 1e-3f);
}

} // namespace
