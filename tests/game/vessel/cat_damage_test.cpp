/*
 * Damages the dome by knocks, direct hits and real collisions, and follows the wreck to the end of
 * the run. A collision has to pass tests of place, speed and elapsed time before it counts as a
 * hit; the first hit cracks the dome and the next one breaks it. The break drops unbanked coins
 * and held cargo, sets dome and cat loose and starts a timer that leads to the end fader. That
 * timer can be held by the offer or cut short by a push or a key. Random draws are checked against
 * a copy of the generator, so their number and order matter.
 */
#include "engine/physics/box_collider.h"
#include "vessel_fixture.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

using engine::key;
using test::vec3;
using test::vessel_scene;

// The overlay stays on after a break too, so this alone does not tell a crack from a broken dome.
// Ask alive() for that.
bool cracked(vessel_scene& v) {
    return v.crack->active_self();
}
// Skips the collision checks, so the two hits need no time between them. A failed ASSERT here
// leaves only this helper, not the test that called it.
void break_dome(vessel_scene& v) {
    v.cat->add_hit();
    v.cat->add_hit();
    ASSERT_FALSE(v.cat->alive());
}

TEST(VesselHits, OnlyAKnockOnTheDomeFasterThanTwoCounts) {
    struct row {
        const char* what;
        vec3 local_point; // in the vessel's frame
        vec3 relative_velocity;
        bool counts;
    };
    // The dome is what lies above the vessel's origin in its own frame, and a point at height 0
    // still belongs to the hull. Speed counts in any direction and has to exceed 2, so exactly 2
    // does nothing.
    const row rows[] = {
        {"on the dome at exactly 2", {0.1f, 0.4f, 0.0f}, {0.0f, 2.0f, 0.0f}, false},
        {"on the dome at 2.01", {0.1f, 0.4f, 0.0f}, {0.0f, 2.01f, 0.0f}, true},
        {"on the dome, sideways at 2.01", {0.4f, 0.05f, 0.0f}, {-2.01f, 0.0f, 0.0f}, true},
        {"on the hull, however fast", {0.1f, -0.01f, 0.0f}, {0.0f, -80.0f, 0.0f}, false},
        {"level with the origin", {0.45f, 0.0f, 0.0f}, {-80.0f, 0.0f, 0.0f}, false},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        vessel_scene v;
        // The contact is given in world space, so the controller has to bring it back into the
        // vessel's frame to tell dome from hull.
        const vec3 p = v.vessel->transform().transform_point(w.local_point);
        v.cat->on_collision(v.contact(p, w.relative_velocity));
        EXPECT_EQ(cracked(v), w.counts);
        EXPECT_TRUE(v.cat->alive());
        EXPECT_EQ(v.broken_fx->emission_enabled(), w.counts);
        EXPECT_EQ(v.sounding(v.hit_clip.get()), w.counts);
        // A hit that counts starts the half-second pause, and a knock that does not count leaves
        // it at 0.
        EXPECT_EQ(v.cat->hit_culldown, w.counts ? 0.5f : 0.0f);
        EXPECT_EQ(v.effect("hit_fx").particle_count(), w.counts ? 2u : 0u);
        if (w.counts) {
            EXPECT_EQ(v.effect("hit_fx").transform().position(), p + vec3(0.0f, 0.0f, -1.0f));
        }
    }
}

TEST(VesselHits, TheFirstPointOnTheDomeCountsOnce) {
    vessel_scene v;
    // The first point is on the hull at height -0.3 and the second on the dome at 0.3. The effect
    // must appear at the second, and its two particles show that the contact made one hit.
    engine::collision c = v.contact(v.vessel->transform().transform_point({0.2f, -0.3f, 0.0f}), {3, 0, 0});
    c.points[1] = v.vessel->transform().transform_point({0.3f, 0.3f, 0.0f});
    c.point_count = 2;
    v.cat->on_collision(c);
    EXPECT_TRUE(cracked(v));
    EXPECT_EQ(v.effect("hit_fx").particle_count(), 2u);
    EXPECT_EQ(v.effect("hit_fx").transform().position(), c.points[1] + vec3(0.0f, 0.0f, -1.0f));
    // An overlap with a trigger has no points and hurts nobody.
    vessel_scene t;
    // The speed is far above 2, so only the lack of contact points can keep the dome whole.
    engine::collision overlap = t.contact({}, {9, 9, 0});
    overlap.point_count = 0;
    overlap.is_trigger = true;
    t.cat->on_collision(overlap);
    EXPECT_FALSE(cracked(t));
}

TEST(VesselHits, ContactsWithinHalfASecondOfAHitAreIgnored) {
    vessel_scene v;
    v.knock();
    ASSERT_TRUE(cracked(v));
    // 29 frames are 0.483 s, just short of the half second. The two frames further down make it
    // 0.517 s.
    v.frames(29);
    v.knock();
    EXPECT_TRUE(v.cat->alive()) << "0.48 s after the first hit";
    v.frames(2);
    v.knock();
    EXPECT_FALSE(v.cat->alive()) << "0.52 s after it";
}

TEST(VesselHits, GodModeAndAPendingParcelLeaveTheDomeAlone) {
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c == 0 ? "god mode" : c == 1 ? "parcel pending" : "splash");
        vessel_scene v;
        if (c == 0) v.g().dbg_god_mod = true;
        if (c == 1) v.hold_parcel(true);
        if (c == 2) v.cat->SPLASH = true;
        for (int i = 0; i < 3; ++i) {
            // With the pause cleared each round, it cannot be what stops the hits. Three rounds of
            // a knock and a direct hit would otherwise crack the dome and break it.
            v.cat->hit_culldown = 0;
            v.knock();
            v.cat->add_hit();
        }
        EXPECT_FALSE(cracked(v));
        EXPECT_TRUE(v.cat->alive());
        EXPECT_FALSE(v.sounding(v.hit_clip.get()));
        EXPECT_TRUE(v.events->events.empty());
    }
}

TEST(VesselHits, ARealWallCracksTheDome) {
    vessel_scene v;
    engine::scene_object& wall = v.scene().create("wall");
    wall.transform().set_position({0.0f, 2.5f, 0.0f});
    wall.add_component<engine::box_collider>().set_size({4.0f, 0.5f});
    v.RB->set_velocity({0.0f, 6.0f, 0.0f});
    // Half a second is enough to reach the wall, whose lower edge is at 2.25. It is also no longer
    // than the pause after the first hit, so lingering contact cannot break the dome as well.
    v.frames(30);
    EXPECT_TRUE(cracked(v));
    EXPECT_TRUE(v.cat->alive());
    // Landing on a floor with the hull is no hit.
    vessel_scene f;
    engine::scene_object& floor = f.scene().create("floor");
    floor.transform().set_position({0.0f, -0.5f, 0.0f});
    floor.add_component<engine::box_collider>().set_size({4.0f, 0.5f});
    // Gravity is off until the first push, so it is switched on here to keep the boat pressed on
    // the floor for the whole second.
    f.RB->set_use_gravity(true);
    f.RB->set_velocity({0.0f, -2.0f, 0.0f});
    f.frames(60);
    EXPECT_FALSE(cracked(f));
}

TEST(VesselBreak, UnbankedCoinsAreLostWithOneToSevenCoinsShown) {
    // Pairs of coins lost and coins shown. One is shown for every three lost, rounded down, but at
    // least one if anything was lost and at most seven: 8 gives 2, 2 would give 1, and 300 gives
    // 7.
    const int rows[][2] = {{0, 0}, {1, 1}, {5, 1}, {6, 2}, {8, 2}, {9, 3}, {20, 6}, {21, 7}, {300, 7}};
    for (const auto& w : rows) {
        SCOPED_TRACE(w[0]);
        vessel_scene v;
        v.pl().coins.count = 40;
        v.pl().coins_temp.count = w[0];
        break_dome(v);
        EXPECT_EQ(v.effect("coins_lose").particle_count(), static_cast<std::size_t>(w[1]));
        if (w[1] > 0) {
            EXPECT_EQ(v.effect("coins_lose").transform().position(),
                      v.vessel->transform().position() + vec3(0.0f, 0.0f, -2.0f));
        }
        EXPECT_EQ(v.pl().coins_temp.count, 0);
        EXPECT_EQ(v.pl().coins.count, 40) << "banked coins stay";
    }
}

TEST(VesselBreak, TheDomeFallsAwayAndTheCatFloatsOut) {
    vessel_scene v;
    v.knock();
    ASSERT_TRUE(cracked(v));
    EXPECT_TRUE(v.events->events.empty());
    // Without this the second knock would fall into the pause after the first and be ignored.
    v.cat->hit_culldown = 0;
    // Clears the sound of the first knock, so the check below hears the second one.
    v.silence();
    v.knock();

    EXPECT_FALSE(v.cat->alive());
    EXPECT_TRUE(v.sounding(v.hit_clip.get()));
    ASSERT_EQ(v.events->events.size(), 1u);
    EXPECT_EQ(v.events->events[0].name, "crash");
    EXPECT_TRUE(v.helmet->active_self());
    EXPECT_TRUE(v.dome_col->enabled());
    EXPECT_FALSE(v.dome->is_kinematic());
    // The dome leaves the boat's hierarchy and stops being kinematic, so physics moves it and the
    // boat no longer carries it along.
    EXPECT_EQ(v.boat->glassTR->parent(), nullptr);
    EXPECT_EQ(v.boat->glassTR->local_scale(), vec3(0.8f)) << "the stored scale of the dome";
    EXPECT_TRUE(cracked(v)) << "the overlay stays on the broken dome";
    EXPECT_TRUE(v.crack_back->active_self());
    EXPECT_TRUE(v.outfit->active_self());
    // Only the middle fader comes on at the break. The end fader belongs to the end of the run,
    // which the wreck tests below time.
    EXPECT_TRUE(v.midfader->active_self());
    EXPECT_FALSE(v.endfader->active_self());
    EXPECT_EQ(v.figure->transform().parent(), nullptr);
    EXPECT_EQ(v.figure->transform().local_scale(), vec3(1.0f));

    // A broken dome does not break again.
    v.cat->add_hit();
    EXPECT_EQ(v.events->events.size(), 1u);
}

TEST(VesselBreak, TheCatIsThrownTowardTheMiddleWithDrawsInAFixedOrder) {
    for (float side : {0.3f, -0.3f}) {
        SCOPED_TRACE(side);
        vessel_scene v;
        v.figure->transform().set_local_position({side, 0.1f, 0.0f});
        v.cat->add_hit();
        // Copied after the first hit, because showing the crack draws a random angle of its own.
        // From here the copy must give the same numbers as the break.
        engine::random copy = v.ctx().random;
        v.cat->add_hit();

        // A cat on the right is thrown left and the other way round, so the range of the first
        // draw depends on the side. The vertical speed is drawn next, then a size and a sign for
        // each axis in turn.
        const float vx = side > 0 ? copy.range(-2.0f, 0.0f) : copy.range(0.0f, 2.0f);
        const float vy = copy.range(-1.5f, 1.5f);
        EXPECT_EQ(v.cat->catVEL, vec3(vx, vy, 0.0f));
        EXPECT_EQ(v.cat->catVEL.x > 0, side < 0);
        for (int axis = 0; axis < 3; ++axis) {
            const float m = copy.range(0.65f, 1.0f);
            // Turns a draw of 0 into -1 and a draw of 1 into +1. With sizes from 0.65 to 1 the
            // spin on each axis lies between 520 and 800 either way.
            const float s = static_cast<float>(copy.range(0, 2) * 2 - 1);
            EXPECT_EQ(v.cat->catANGVEL[axis], 800.0f * m * s) << axis;
            EXPECT_GE(std::abs(v.cat->catANGVEL[axis]), 520.0f);
        }
        // An extra or missing draw in the break would leave the two generators in different
        // states.
        EXPECT_EQ(copy.state().s[0], v.ctx().random.state().s[0]) << "no other draws";
    }
}

TEST(VesselBreak, AHeldCargoDropsAndAClaimedOneStaysClaimed) {
    vessel_scene v;
    game::grab_target& held = v.target({0.0f, 0.0f, 0.0f});
    // A disabled collider on the target and an enabled cargo collider on the boat together stand
    // for a cargo held in the claw.
    held.COL->set_enabled(false);
    v.cat->CARGO = &held;
    v.cargo_col->set_enabled(true);
    break_dome(v);
    EXPECT_EQ(v.cat->CARGO.get(), nullptr);
    EXPECT_TRUE(held.COL->enabled());
    EXPECT_FALSE(held.RB->is_kinematic());
    EXPECT_FALSE(v.cargo_col->enabled());

    vessel_scene c;
    game::grab_target& claimed = c.target({0.0f, 0.0f, 0.0f});
    // This one keeps its collider on, so the claw has not caught it. The break leaves the claim in
    // place and the target kinematic.
    c.cat->CARGO = &claimed;
    break_dome(c);
    EXPECT_EQ(c.cat->CARGO.get(), &claimed);
    EXPECT_TRUE(claimed.RB->is_kinematic());
}

TEST(VesselGlass, HealingHidesTheCrackButNeverPutsABrokenDomeBack) {
    vessel_scene v;
    v.cat->set_broken_glass(false);
    EXPECT_FALSE(cracked(v)) << "a whole dome stays whole";
    EXPECT_TRUE(v.cat->alive());

    // Taken before the crack appears, so that its next draw is the angle the overlay is turned by.
    engine::random copy = v.ctx().random;
    v.cat->set_broken_glass(true);
    EXPECT_TRUE(cracked(v));
    EXPECT_TRUE(v.broken_fx->emission_enabled());
    const float r = static_cast<float>(copy.range(0, 360));
    EXPECT_NEAR(v.crack->transform().local_euler_angles().z, r, 1e-3f) << "a whole number of degrees";
    v.cat->set_broken_glass(false);
    EXPECT_FALSE(cracked(v));
    EXPECT_FALSE(v.broken_fx->emission_enabled());
    v.knock();
    EXPECT_TRUE(v.cat->alive()) << "healed: the next hit only cracks it";

    vessel_scene b;
    break_dome(b);
    // Healing a broken dome only hides the overlay. The glass stays detached and the boat stays
    // dead, so healing cannot undo a lost run.
    b.cat->set_broken_glass(false);
    EXPECT_FALSE(cracked(b));
    EXPECT_FALSE(b.cat->alive());
    EXPECT_EQ(b.boat->glassTR->parent(), nullptr);
    EXPECT_FALSE(b.dome->is_kinematic());
}

TEST(VesselWreck, WithoutStarsTheRunEndsThreeSecondsAfterTheBreak) {
    vessel_scene v;
    break_dome(v);
    // 40 frames are 0.667 s, past the 0.6 s at which an offer would have opened.
    v.frames(40);
    EXPECT_FALSE(v.offer->active_self()) << "no stars to keep";
    v.frames(137); // 2.95 s
    EXPECT_FALSE(v.endfader->active_self());
    v.frames(5);
    EXPECT_TRUE(v.endfader->active_self());
}

TEST(VesselWreck, TheOfferComesAtSixTenthsAndHoldsTheEnd) {
    vessel_scene v;
    v.pl().bonus_progress = 1;
    break_dome(v);
    v.frames(35); // 0.583 s
    EXPECT_FALSE(v.offer->active_self());
    // Taken shortly before the offer opens, so the jump in upward speed can be pinned to the two
    // frames in which it does.
    const float kick = v.cat->catVEL.y;
    v.frames(2);
    EXPECT_TRUE(v.offer->active_self());
    EXPECT_GT(v.cat->catVEL.y, kick + 0.9f) << "the cat gets a little kick up";
    // Far more than the three seconds a wreck normally lasts. Meanwhile the timer rests at 0.01
    // and does not run out.
    v.frames(400);
    EXPECT_FALSE(v.endfader->active_self()) << "held while the offer is open";
    EXPECT_EQ(v.cat->dead_timer, 0.01f);
    v.offer->set_active(false);
    // With 0.01 s left on the timer, two frames or 0.033 s after closing the offer are enough to
    // finish the run.
    v.frames(2);
    EXPECT_TRUE(v.endfader->active_self());
}

TEST(VesselWreck, APushEndsTheRunOnlyOnceASecondHasPassed) {
    struct row {
        int frames;
        bool ends;
    };
    // The rows are 0.5, 0.967, 1.033 and 1.5 s after the break. The frame of the tap adds another
    // 0.017 s, which still keeps the second row under a second.
    for (const row& w : {row{30, false}, row{58, false}, row{62, true}, row{90, true}}) {
        SCOPED_TRACE(w.frames);
        vessel_scene v;
        v.pl().bonus_progress = 1;
        break_dome(v);
        v.frames(w.frames);
        // Opened by hand, because the 30-frame row comes before the offer's own time at 0.6 s.
        v.offer->set_active(true);
        v.RB->set_velocity(vec3(0.0f));
        v.tap(key::left);
        EXPECT_EQ(v.endfader->active_self(), w.ends);
        EXPECT_EQ(v.offer->active_self(), !w.ends);
        EXPECT_EQ(v.RB->velocity(), vec3(0.0f)) << "a wreck is not pushed";
    }
}

TEST(VesselWreck, TabEndsTheRunAtOnce) {
    vessel_scene v;
    break_dome(v);
    // Only 0.05 s after the break, when a push would still be ignored. Tab does not wait for the
    // second to pass.
    v.frames(3);
    v.tap(key::tab);
    EXPECT_TRUE(v.endfader->active_self());
    vessel_scene alive;
    alive.tap(key::tab);
    EXPECT_FALSE(alive.endfader->active_self()) << "only a wreck ends this way";
}

TEST(VesselWreck, TheCatFloatsTowardTheCameraAndTheDomeSinks) {
    vessel_scene v;
    break_dome(v);
    // Two seconds let the motion settle and still end before the fader at three. No stars are set,
    // so no offer interferes.
    v.frames(120);
    const vec3 cat = v.figure->transform().position();
    EXPECT_NEAR(cat.z, -15.0f, 0.01f);
    EXPECT_LE(std::abs(cat.x), 0.6f);
    const float cam_y = v.cam->position().y;
    // The height is held relative to the camera and not to the world, with 0.3 to spare for
    // overshoot.
    EXPECT_LE(std::abs(cat.y - cam_y), v.cat->catYborder + 0.3f);
    EXPECT_NEAR(v.dome->position().z, 0.25f, 1e-3f);
    EXPECT_LT(v.dome->velocity().y, -2.0f);
    EXPECT_GE(v.dome->velocity().y, -2.5f);
    // The break starts the spin at 520 or more on each axis, so a length below 1 means nearly all
    // of it is gone.
    EXPECT_LT(glm::length(v.cat->catANGVEL), 1.0f) << "the spin has died down";
}

} // namespace
