/*
 * Checks the life of a grab target: activation, sinking into place, being claimed and caught by
 * the boat, wobbling while stuck, firing its release, and the pickup actions. A claim only points
 * the boat's CARGO at the target and can be lost or taken over, while catch_cargo makes it a held
 * cargo that stays. The stack counts the pushes still needed to free the target, and it also sets
 * how deep it sinks. Several behaviours run only while the dome is whole, so tests switch between
 * break_dome and mend_dome.
 */
#include "targets_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using test::targets_scene;
using test::vec3;

// One frame with the boat far off lets the target settle to its depth
// before a test measures from it.
game::grab_target& settled_target(targets_scene& w, vec3 at, bool garbage = true, float release_timer = 0) {
    // The boat has to be out of reach here, or the settling frame would already claim the target.
    // The target sinks 0.03 per stack, up to 0.12 with the drawn stack of 1 to 4, which is why
    // tests measure from its current position and not from the one they passed in.
    w.place_cat({10.0f, 10.0f, 0.0f});
    game::grab_target& t = w.add_target(at, garbage, release_timer);
    w.frames(1);
    return t;
}

TEST(GrabTargetClaim, NeedsTheBoatWellAboveAndWithinReach) {
    struct row {
        vec3 offset; // from the settled target to the vessel root
        bool claimed;
    };
    // Two limits are bracketed: a height above 0.85 and a distance below 2.5. The offset (2, 1.5)
    // has length 2.5 and fails, (1.9, 1.5) has 2.42 and passes, and 2.2 in depth with 1.5 in
    // height gives 2.66 and fails.
    const row rows[] = {
        {{0.0f, 0.85f, 0.0f}, false},                              // exactly 0.85 above is not well above
        {{0.0f, 0.86f, 0.0f}, true},  {{2.0f, 1.5f, 0.0f}, false}, // exactly the reach of 2.5
        {{1.9f, 1.5f, 0.0f}, true},   {{0.0f, 1.5f, 2.2f}, false}, // depth counts toward the distance
        {{0.0f, 1.5f, 1.9f}, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE("offset " + std::to_string(r.offset.x) + ", " + std::to_string(r.offset.y) + ", " +
                     std::to_string(r.offset.z));
        targets_scene w;
        game::grab_target& t = settled_target(w, {0.0f, 0.0f, 0.0f});
        ASSERT_EQ(w.cat->CARGO.get(), nullptr);
        w.place_cat(t.TR->position() + r.offset);
        w.frames(1);
        EXPECT_EQ(w.cat->CARGO.get() == &t, r.claimed);
    }
}

TEST(GrabTargetClaim, AClaimNotYetCaughtIsLetGoOutOfReachOrBelowThreeQuarters) {
    struct row {
        vec3 offset;
        bool kept;
    };
    // Letting go has looser limits than claiming, so a boat hovering near a limit does not gain
    // and lose the claim every other frame. The distance may grow to about 3 instead of 2.5, and
    // the height may fall to between 0.8 and 0.7 instead of 0.85.
    const row rows[] = {
        {{0.0f, 2.9f, 0.0f}, true}, // beyond the reach but within its half-unit grace
        {{0.0f, 3.1f, 0.0f}, false},
        {{0.0f, 0.8f, 0.0f}, true}, // too low to claim, not yet low enough to let go
        {{0.0f, 0.7f, 0.0f}, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE("offset y " + std::to_string(r.offset.y));
        targets_scene w;
        game::grab_target& t = settled_target(w, {0.0f, 0.0f, 0.0f});
        w.place_cat(t.TR->position() + vec3(0.0f, 1.5f, 0.0f));
        w.frames(1);
        // Without this the rows that expect a lost claim would pass even if none had been made.
        ASSERT_EQ(w.cat->CARGO.get(), &t);
        w.place_cat(t.TR->position() + r.offset);
        w.frames(1);
        EXPECT_EQ(w.cat->CARGO.get() == &t, r.kept);
    }
}

TEST(GrabTargetClaim, AHeldCargoIsNeverLetGoForDistance) {
    targets_scene w;
    game::grab_target& t = settled_target(w, {0.0f, 0.0f, 0.0f});
    w.catch_cargo(t);
    // This breaks both limits for a mere claim, being only 0.2 above and about 5 away.
    w.place_cat(t.TR->position() + vec3(0.0f, 0.2f, 5.0f));
    w.frames(3);
    EXPECT_EQ(w.cat->CARGO.get(), &t);
}

TEST(GrabTargetClaim, ACloserTargetTakesOverAClaimButNeverAHeldCargo) {
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "claimed");
        targets_scene w;
        w.place_cat({10.0f, 10.0f, 0.0f});
        game::grab_target& far = w.add_target({0.0f, 0.0f, 0.0f});
        game::grab_target& near = w.add_target({1.5f, 0.0f, 0.0f});
        // With no sinking per stack, the two random stacks cannot put the targets at different
        // depths, so only the horizontal distance decides which is closer.
        far.stack_deep_step = near.stack_deep_step = 0;
        w.frames(1);
        // Only the first target is in reach here.
        w.place_cat({-0.5f, 1.5f, 0.0f});
        // The first target is sqrt(0.25 + 2.25) = 1.58 away and the second exactly 2.5, which is
        // just out of reach.
        w.frames(1);
        ASSERT_EQ(w.cat->CARGO.get(), &far);
        if (held) w.catch_cargo(far);
        // Now both are, the second one closer.
        w.place_cat({1.0f, 1.5f, 0.0f});
        // The distances are now sqrt(0.25 + 2.25) = 1.58 to the second target and sqrt(1 + 2.25) =
        // 1.80 to the first.
        ASSERT_LT(targets_scene::dist(near, w.root()), targets_scene::dist(far, w.root()));
        w.frames(2);
        EXPECT_EQ(w.cat->CARGO.get(), held ? &far : &near);
        // Catching switches the target's collider off, while a claim leaves it on.
        EXPECT_EQ(far.COL->enabled(), !held);
    }
}

TEST(GrabTargetClaim, NothingIsClaimedWhileTheDomeIsBroken) {
    targets_scene w;
    game::grab_target& t = settled_target(w, {0.0f, 0.0f, 0.0f});
    w.break_dome();
    w.place_cat(t.TR->position() + vec3(0.0f, 1.5f, 0.0f));
    w.frames(2);
    EXPECT_EQ(w.cat->CARGO.get(), nullptr);
}

TEST(GrabTargetLife, DeactivationClearsTheClawOnlyOfItself) {
    targets_scene w;
    game::grab_target& t = settled_target(w, {0.0f, 0.0f, 0.0f});
    game::grab_target& other = w.add_target({5.0f, 0.0f, 0.0f});
    w.place_cat(t.TR->position() + vec3(0.0f, 1.5f, 0.0f));
    w.frames(1);
    ASSERT_EQ(w.cat->CARGO.get(), &t);
    // A target that is not the cargo goes first, since clearing CARGO without comparing it would
    // drop someone else's claim.
    other.GO->set_active(false);
    EXPECT_EQ(w.cat->CARGO.get(), &t);
    t.GO->set_active(false);
    EXPECT_EQ(w.cat->CARGO.get(), nullptr);
}

TEST(GrabTargetLife, ActivationPutsItInPlaceWithADrawnStack) {
    targets_scene w;
    game::grab_target& t = w.add_target({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(t.GO->layer(), game::grab_target::layer);
    EXPECT_EQ(t.GO->layer(), 6);
    EXPECT_TRUE(t.RB->is_kinematic());
    EXPECT_TRUE(t.COL->enabled());
    EXPECT_EQ(t.TR.get(), &t.transform());
    int ones = 0;
    for (int i = 0; i < 400; ++i) {
        t.GO->set_active(false);
        // As a dropped piece goes back to its pool: falling, collider off.
        t.COL->set_enabled(false);
        t.RB->set_is_kinematic(false);
        // The timer cycles through 0, 0.25 and 0.5, so the running copy in release_ev_timerGO has
        // to be refilled at each activation and not just at the first.
        t.release_ev_timer = 0.25f * static_cast<float>(i % 3);
        t.GO->set_active(true);
        ASSERT_TRUE(t.RB->is_kinematic());
        ASSERT_TRUE(t.COL->enabled());
        ASSERT_GE(t.stack, 1);
        ASSERT_LE(t.stack, 4);
        EXPECT_EQ(t.release_ev_timerGO, t.release_ev_timer);
        EXPECT_FALSE(t.set_stack);
        for (int a = 0; a < 3; ++a) {
            EXPECT_GE(t.eulerTO[a], -20.0f);
            EXPECT_LE(t.eulerTO[a], 20.0f);
        }
        ones += t.stack == 1;
    }
    // Half the draws give one push straight away, a quarter of the rest too.
    EXPECT_GT(ones, 400 * 5 / 8 - 40);
    EXPECT_LT(ones, 400 * 5 / 8 + 40);
}

TEST(GrabTargetLife, SinksByItsStackOncePerActivationWhileTheRunIsOn) {
    targets_scene w;
    w.place_cat({10.0f, 10.0f, 0.0f});
    // Broken before the target is added, so the sinking has to wait for the run and is not done at
    // activation.
    w.break_dome();
    game::grab_target& t = w.add_target({0.0f, 1.0f, 0.0f});
    t.stack = 3;
    w.frames(3);
    EXPECT_FLOAT_EQ(t.TR->position().y, 1.0f);
    w.mend_dome();
    w.frames(3);
    // Three frames still sink it once, by 3 · 0.03 = 0.09, because set_stack marks it as done.
    EXPECT_FLOAT_EQ(t.TR->position().y, 1.0f - 3 * 0.03f);
    EXPECT_TRUE(t.set_stack);
}

TEST(GrabTargetRelease, AStuckTargetFiresItsReleaseOnceThatLongAfterTheLastPush) {
    targets_scene w;
    game::grab_target& t = settled_target(w, {0.0f, 0.0f, 0.0f}, true, 0.5f);
    int fired = 0;
    t.release_ev.add([&] { ++fired; });
    t.stack = 3;
    w.catch_cargo(t);
    // The vessel's pushes pull it free; here by hand, a second apart.
    for (int push = 0; push < 2; ++push) {
        // From 3 the two pushes leave a stack of 1. Each is followed by a full second, twice the
        // release time, so nothing may fire while the target is still stuck.
        t.stack -= 1;
        t.rnd_turn();
        w.frames(60);
        EXPECT_EQ(fired, 0);
    }
    t.stack -= 1;
    // Now the stack is 0 and the half second, 30 frames, runs. Checking at 28 and at 32 leaves two
    // frames of slack on either side.
    w.frames(28);
    EXPECT_EQ(fired, 0);
    w.frames(4);
    EXPECT_EQ(fired, 1);
    w.frames(120);
    EXPECT_EQ(fired, 1);
}

TEST(GrabTargetRelease, OnlyTheHeldCargoCountsDownItsRelease) {
    targets_scene w;
    game::grab_target& t = settled_target(w, {0.0f, 0.0f, 0.0f}, true, 0.1f);
    int fired = 0;
    t.release_ev.add([&] { ++fired; });
    // The target is already free, so not being held is the only thing that stops the countdown.
    t.stack = 0;
    w.frames(30); // in place, not held
    EXPECT_EQ(fired, 0);
    EXPECT_FLOAT_EQ(t.release_ev_timerGO, 0.1f);
    w.catch_cargo(t);
    w.frames(30);
    EXPECT_EQ(fired, 1);
}

TEST(GrabTargetTick, UpdateEventsRunWhileTheRunIsOn) {
    targets_scene w;
    game::grab_target& t = w.add_target({0.0f, 0.0f, 0.0f});
    int ticks = 0;
    t.update_ev.add([&] { ++ticks; });
    w.frames(5);
    EXPECT_EQ(ticks, 5);
    w.break_dome();
    w.frames(5);
    EXPECT_EQ(ticks, 5);
}

TEST(GrabTargetTick, ADroppedCargoSinksSlowlyOnceTheDomeBroke) {
    targets_scene w;
    game::grab_target& t = w.add_target({0.0f, 0.0f, 0.0f});
    w.frames(1);
    t.RB->set_is_kinematic(false);
    t.RB->set_velocity({3.0f, 4.0f, 0.0f});
    t.RB->set_angular_velocity(5.0f);
    w.frames(2);
    // While the run is on the body keeps what it was given.
    EXPECT_NEAR(t.RB->velocity().x, 3.0f, 1e-4f);
    w.break_dome();
    // Ten seconds give the easing time to settle, so the end values no longer depend on the
    // velocities set above.
    w.frames(600);
    EXPECT_NEAR(t.RB->velocity().x, 0.0f, 1e-3f);
    EXPECT_NEAR(t.RB->velocity().y, -2.5f, 1e-3f);
    EXPECT_NEAR(t.RB->angular_velocity(), 0.0f, 1e-3f);
}

TEST(GrabTargetTick, AStuckTargetWobblesTowardItsTurn) {
    targets_scene w;
    game::grab_target& t = settled_target(w, {0.0f, 0.0f, 0.0f});
    t.stack = 2;
    t.eulerTO = {10.0f, -15.0f, 5.0f};
    t.eulerFROM = vec3(0.0f);
    w.frames(1);
    // The turn closes 10 / 60 of the gap each frame, so the first step toward -15 is -2.5.
    EXPECT_NEAR(t.eulerFROM.y, -15.0f * 10.0f / 60.0f, 1e-4f);
    w.frames(300);
    const glm::quat want = engine::transform::quat_from_euler(t.eulerTO);
    EXPECT_GT(std::abs(glm::dot(t.TR->rotation(), want)), 0.9999f);
    // A free target holds still.
    t.stack = 0;
    t.eulerTO = vec3(0.0f);
    w.frames(10);
    EXPECT_GT(std::abs(glm::dot(t.TR->rotation(), want)), 0.9999f);
}

TEST(GrabTargetPickups, ExtraCoinHealAndHide) {
    targets_scene w;
    game::grab_target& coin = w.add_target({5.0f, 0.0f, 0.0f}, false);
    w.pl().coins_temp.count = 3;
    coin.collect_coin();
    EXPECT_EQ(w.pl().coins_temp.count, 3 + w.pl().coins4extracoin);
    EXPECT_FALSE(coin.GO->active_self());
    EXPECT_EQ(w.emitted("extracoin_part"), std::vector<vec3>(25, vec3(5.0f, 0.0f, 0.0f)));

    game::grab_target& heal = w.add_target({5.0f, 0.0f, 0.0f}, false);
    w.cat->hit_culldown = 0;
    heal.collect_heal();
    EXPECT_EQ(w.cat->hit_culldown, 1.0f);
    EXPECT_FALSE(heal.GO->active_self());
    EXPECT_EQ(w.emitted("heal_fx"), std::vector<vec3>(10, w.root() + vec3(0.0f, 0.0f, -1.0f)));

    game::grab_target& kept = w.add_target({5.0f, 0.0f, 0.0f}, false);
    // While the crack is showing, hide_if_alive must leave the object alone; once it is off, the
    // same call hides it.
    w.crack->set_active(true);
    kept.hide_if_alive();
    EXPECT_TRUE(kept.GO->active_self());
    w.crack->set_active(false);
    kept.hide_if_alive();
    EXPECT_FALSE(kept.GO->active_self());
}

} // namespace
