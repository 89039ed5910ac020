/*
 * Drives the boat through pushes, keys and single physics ticks, and compares speed, spin, camera,
 * jets and arrow with values worked out by hand. A push, from add_force or a key, blends the
 * body's motion toward a fixed target and starts the run, and fixed_update then applies borders,
 * speed limits, righting, the camera and the arrow. Tests that call fixed_update directly leave
 * the physics world unstepped, so a change of position comes from the controller alone. Shop,
 * pending parcel, splash and broken dome are shared states that switch parts of this off, and they
 * must be set before the push or tick they affect.
 */
#include "engine/render/shader_globals.h"
#include "vessel_fixture.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

using engine::key;
using test::vec3;
using test::vessel_scene;

// Length of one tick or frame in seconds. The expected values multiply rates by it, so a different
// step in the fixture would break them.
constexpr float dt = 1.0f / 60.0f;

void expect_vec(vec3 got, vec3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

TEST(VesselPush, BlendsThreeQuartersTowardTheTargetAndStartsTheRun) {
    vessel_scene v;
    v.RB->set_max_angular_velocity(100); // to see the spin's blend whole
    v.WORLD->front_fish_timer = 1.5f;
    ASSERT_FALSE(v.RB->use_gravity());

    // Side +1 with the default control side of -1 pushes toward negative x.
    v.cat->add_force(-1);
    // Three quarters of the way from rest to (3.75, 7.5) is (2.8125, 5.625), and the spin goes to
    // -33.75, opposite in sign to the sideways push.
    expect_vec(v.RB->velocity(), {3.75f * 0.75f, 7.5f * 0.75f, 0.0f});
    EXPECT_NEAR(v.RB->angular_velocity(), -45.0f * 0.75f, 1e-4f);
    EXPECT_TRUE(v.cat->start_playing);
    EXPECT_TRUE(v.RB->use_gravity());
    EXPECT_EQ(v.WORLD->front_fish_timer, 0.0f);
    EXPECT_TRUE(v.sounding(v.push_clip.get()));
    EXPECT_EQ(v.cat->PStime[0], 0.35f) << "the jet on the side of +x pushes";
    EXPECT_EQ(v.cat->PStime[1], 0.0f);

    // A blend from the motion it had, not an addition.
    v.RB->set_velocity({1.0f, -2.0f, 0.0f});
    v.RB->set_angular_velocity(2.0f);
    v.cat->add_force(1);
    // Blending gives x = 1 - 0.75 * 4.75 = -2.5625 and y = -2 + 0.75 * 9.5 = 5.125. Adding the
    // first push's speed instead would give -1.8125 and 3.625.
    expect_vec(v.RB->velocity(), {1.0f + 0.75f * (-3.75f - 1.0f), -2.0f + 0.75f * (7.5f + 2.0f), 0.0f});
    EXPECT_NEAR(v.RB->angular_velocity(), 2.0f + 0.75f * (45.0f - 2.0f), 1e-4f);
    EXPECT_EQ(v.cat->PStime[1], 0.35f);

    // The body's limit on angular speed (scene data) cuts the spin down.
    v.RB->set_max_angular_velocity(7);
    // The blend toward 45 would end far above 7, so exactly 7 can only come from the limit.
    v.cat->add_force(1);
    EXPECT_EQ(v.RB->angular_velocity(), 7.0f);

    // A control side of +1 turns the screen halves round.
    v.RB->set_velocity(vec3(0.0f));
    v.cat->control_side = 1;
    v.cat->add_force(1);
    EXPECT_NEAR(v.RB->velocity().x, 3.75f * 0.75f, 1e-4f);
}

TEST(VesselPush, EveryPushRestartsTheCatsAnimation) {
    vessel_scene v;
    // Half a second of play moves the clip well past its start, so the zero after the push can
    // only be a restart.
    v.frames(30);
    ASSERT_TRUE(v.anim->is_playing());
    ASSERT_GT(v.anim->time(), 0.4f);
    v.cat->add_force(1);
    EXPECT_TRUE(v.anim->is_playing("paddle"));
    EXPECT_EQ(v.anim->time(), 0.0f);
    v.MENU->shop_mode = true;
    // These 12 frames are 0.2 s since the restart. A push that rewound the clip in spite of the
    // open shop would leave the time at 0, below the 0.15 asked for.
    v.frames(12);
    v.cat->add_force(1);
    EXPECT_GT(v.anim->time(), 0.15f) << "an ignored push leaves it be";
}

TEST(VesselPush, KeysPushLeftThenRightInOneFrame) {
    struct row {
        const char* what;
        key k1, k2;
    };
    const row rows[] = {
        {"arrows", key::left, key::right},
        {"letters", key::a, key::d},
        {"left arrow and D", key::left, key::d},
        {"A and right arrow", key::a, key::right},
    };
    // Left first: toward (-3.75, 7.5) from rest, then toward (3.75, 7.5) from there.
    const vec3 after_left{-3.75f * 0.75f, 7.5f * 0.75f, 0.0f};
    // The second blend starts from (-2.8125, 5.625) and ends at (2.109, 7.031). With the right key
    // handled first, x would come out negative, so this value fixes the order.
    const vec3 both = after_left + 0.75f * (vec3(3.75f, 7.5f, 0.0f) - after_left);
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        vessel_scene v;
        // A low limit would cut the first spin of 33.75 before the second blend, and the expected
        // -25.3125 would not be reached.
        v.RB->set_max_angular_velocity(100);
        v.tap(w.k1, w.k2);
        expect_vec(v.RB->velocity(), both);
        EXPECT_NEAR(v.RB->angular_velocity(), 33.75f + 0.75f * (-45.0f - 33.75f), 1e-3f);
        EXPECT_EQ(v.cat->PStime[0], 0.35f);
        EXPECT_EQ(v.cat->PStime[1], 0.35f);
    }
    // One key alone gives a single blend, so the pair above is not the work of just one of its
    // keys.
    vessel_scene v;
    v.tap(key::left);
    expect_vec(v.RB->velocity(), after_left);
    vessel_scene r;
    r.tap(key::d);
    expect_vec(r.RB->velocity(), {3.75f * 0.75f, 7.5f * 0.75f, 0.0f});
}

TEST(VesselPush, NothingHappensWhileTheShopIsOpenOrAParcelIsPending) {
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c == 0 ? "shop open" : "parcel pending");
        vessel_scene v;
        if (c == 0) v.MENU->shop_mode = true;
        if (c == 1) v.hold_parcel(true);
        v.WORLD->front_fish_timer = 1.5f;
        v.RB->set_velocity({0.5f, -1.0f, 0.0f});
        // Both ways in are tried, the direct call and the keys, since each has to respect the
        // block.
        v.cat->add_force(1);
        v.tap(key::left, key::right);
        // The loose tolerance leaves room for the sideways slow-down of a physics tick, here 0.5 *
        // 1.5 / 60 = 0.0125. A push would move the speed by several units.
        expect_vec(v.RB->velocity(), {0.5f, -1.0f, 0.0f}, 0.05f);
        EXPECT_EQ(v.RB->angular_velocity(), 0.0f);
        EXPECT_FALSE(v.cat->start_playing);
        EXPECT_FALSE(v.RB->use_gravity());
        EXPECT_FALSE(v.sounding(v.push_clip.get()));
        EXPECT_EQ(v.cat->PStime[0], 0.0f);
        EXPECT_EQ(v.WORLD->front_fish_timer, 1.5f);
    }
}

TEST(VesselPush, OnTheSplashTheShopAndTheKeysDoNotCount) {
    vessel_scene v;
    v.cat->SPLASH = true;
    v.MENU->shop_mode = true;
    v.tap(key::left);
    EXPECT_EQ(v.RB->velocity(), vec3(0.0f)) << "the splash steers itself";
    // A direct add_force still works here even with the shop open. Only the keys are cut off, and
    // the run's start and gravity are left alone.
    v.cat->add_force(1);
    EXPECT_NEAR(v.RB->velocity().x, -3.75f * 0.75f, 1e-4f);
    EXPECT_FALSE(v.cat->start_playing) << "the splash never starts a run";
    EXPECT_FALSE(v.RB->use_gravity());
}

TEST(VesselPush, AJetFiresForAThirdOfASecond) {
    vessel_scene v;
    // The push sets the jet's timer to 0.35 s, and the jet emits while time is left on it.
    v.cat->add_force(1); // toward -x: the second jet
    v.frames(1);
    EXPECT_TRUE(v.jet[1]->emission_enabled());
    EXPECT_FALSE(v.jet[0]->emission_enabled());
    v.frames(19); // 20 frames: 0.333 s
    EXPECT_TRUE(v.jet[1]->emission_enabled());
    // That makes 22 frames or 0.367 s, past the 0.35 s of the timer.
    v.frames(2);
    EXPECT_FALSE(v.jet[1]->emission_enabled());
    EXPECT_LE(v.cat->PStime[1], 0.0f);
}

TEST(VesselPhysics, SideBordersStopOnlyTheMotionOutward) {
    struct row {
        const char* what;
        vec3 at;
        float vx;
        vec3 want_at;
        float want_vx; // before the sideways slow-down of the same tick
    };
    // The limit is 2 on either side and is compared strictly, so a boat exactly on it keeps both
    // speed and depth. Beyond it the boat is put back to 2 with its depth set to 0, and its
    // sideways speed is lost only if it points further out. A boat already on its way back keeps
    // that speed, or it would stick to the border.
    const row rows[] = {
        {"on the border", {2.0f, 1.0f, 0.3f}, 1.0f, {2.0f, 1.0f, 0.3f}, 1.0f},
        {"past it, moving out", {2.1f, 1.0f, 0.3f}, 1.0f, {2.0f, 1.0f, 0.0f}, 0.0f},
        {"past it, moving in", {2.1f, 1.0f, 0.3f}, -1.0f, {2.0f, 1.0f, 0.0f}, -1.0f},
        {"past the left one, moving out", {-2.1f, 1.0f, 0.3f}, -1.0f, {-2.0f, 1.0f, 0.0f}, 0.0f},
        {"past the left one, moving in", {-2.1f, 1.0f, 0.3f}, 1.0f, {-2.0f, 1.0f, 0.0f}, 1.0f},
        {"inside", {1.9f, 1.0f, 0.3f}, 1.0f, {1.9f, 1.0f, 0.3f}, 1.0f},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        vessel_scene v;
        v.RB->set_position(w.at);
        v.RB->set_velocity({w.vx, 3.0f, 0.0f});
        v.cat->fixed_update();
        EXPECT_EQ(v.RB->position(), w.want_at);
        EXPECT_EQ(v.vessel->transform().position().z, w.want_at.z);
        // The slow-down comes after the border check and takes 1.5 / 60 of the speed, so 1 becomes
        // 0.975 while a stopped boat stays at 0. The vertical speed has no part in it.
        EXPECT_NEAR(v.RB->velocity().x, w.want_vx * (1.0f - 1.5f * dt), 1e-6f);
        EXPECT_EQ(v.RB->velocity().y, 3.0f);
    }
    vessel_scene s;
    s.cat->SPLASH = true;
    s.RB->set_position({2.5f, 1.0f, 0.0f});
    s.cat->fixed_update();
    EXPECT_EQ(s.RB->position().x, 2.5f) << "the splash has no borders";
}

TEST(VesselPhysics, TheVerticalSpeedStaysBetweenMinusTwoAndFifty) {
    const float rows[][2] = {{-5.0f, -2.0f}, {-2.0f, -2.0f}, {-1.5f, -1.5f}, {49.0f, 49.0f}, {60.0f, 50.0f}};
    // Unlike the side borders, these limits hold on the splash as well.
    for (bool splash : {false, true})
        for (const auto& w : rows) {
            SCOPED_TRACE(w[0]);
            vessel_scene v;
            v.cat->SPLASH = splash;
            v.RB->set_velocity({0.0f, w[0], 0.0f});
            v.cat->fixed_update();
            EXPECT_EQ(v.RB->velocity().y, w[1]);
        }
}

TEST(VesselPhysics, TheBoatRightsItselfAndTheCameraFollowsWhileAlive) {
    vessel_scene v;
    v.RB->set_rotation(40.0f);
    v.RB->set_angular_velocity(3.0f);
    v.RB->set_velocity({0.0f, 20.0f, 0.0f});
    v.RB->set_position({0.0f, 3.8f, 0.0f});
    v.cat->camYpos = 1.8f;
    v.cat->fixed_update();
    // A tenth of the 40 degrees' blend is close to a sixth of the angle.
    EXPECT_NEAR(v.RB->rotation(), 40.0f * (1.0f - 10.0f * dt), 0.3f);
    EXPECT_NEAR(v.RB->angular_velocity(), 3.0f * (1.0f - dt), 1e-5f);
    // The camera aims one unit above the boat, at 4.8, and closes a sixth of the gap: 1.8 + 3 / 6
    // = 2.3. The look-ahead is kept apart in camYvel and gains 2 / 60 = 0.033 here, so the camera
    // ends up at 2.333.
    EXPECT_NEAR(v.cat->camYpos, 1.8f + (4.8f - 1.8f) * 10.0f * dt, 1e-5f);
    EXPECT_NEAR(v.cat->camYvel, 2.0f * dt, 1e-6f);
    EXPECT_NEAR(v.cam->position().y, v.cat->camYpos + v.cat->camYvel, 1e-6f);
    EXPECT_EQ(v.cam->position().z, -10.0f);

    // Sinking gives no look-ahead below the boat.
    v.RB->set_velocity({0.0f, -2.0f, 0.0f});
    v.cat->camYvel = 0;
    v.cat->fixed_update();
    EXPECT_EQ(v.cat->camYvel, 0.0f);
}

TEST(VesselPhysics, TheCameraStopsFollowingTheWreck) {
    vessel_scene v;
    // The first hit cracks the dome and the second breaks it. Called directly, add_hit does not
    // wait out the pause that follows a collision.
    v.cat->add_hit();
    v.cat->add_hit();
    ASSERT_FALSE(v.cat->alive());
    v.cat->camYpos = 1.8f;
    v.cat->camYvel = 0.6f;
    v.RB->set_position({0.0f, 6.0f, 0.0f});
    v.RB->set_velocity({0.0f, 10.0f, 0.0f});
    v.RB->set_rotation(30.0f);
    v.cat->fixed_update();
    EXPECT_EQ(v.cat->camYpos, 1.8f);
    // The leftover look-ahead fades by 1 / 60 of itself per tick, from 0.6 to 0.59, so the camera
    // eases to a stop at camYpos although the wreck is moving at 10.
    EXPECT_NEAR(v.cat->camYvel, 0.6f * (1.0f - dt), 1e-6f);
    EXPECT_NEAR(v.cam->position().y, 1.8f + 0.6f * (1.0f - dt), 1e-5f);
    EXPECT_NEAR(v.RB->rotation(), 30.0f, 1e-4f) << "a wreck is not righted";
}

TEST(VesselPhysics, ResetCamPutsTheCameraOneUnitAboveTheBoat) {
    vessel_scene v;
    v.RB->set_position({0.5f, 7.0f, 0.0f});
    v.cat->camYvel = 3;
    // This is a jump, not a blend: the full height is there after one call and old look-ahead is
    // dropped. Sideways the camera stays at 0 even though the boat is at 0.5.
    v.cat->reset_CAM();
    EXPECT_EQ(v.cat->camYpos, 8.0f);
    EXPECT_EQ(v.cat->camYvel, 0.0f);
    EXPECT_EQ(v.cam->position(), vec3(0.0f, 8.0f, -10.0f));
}

TEST(VesselFrame, HeroPosTellsTheSceneryWhereTheBoatIs) {
    vessel_scene v;
    v.RB->set_position({1.5f, 4.0f, 0.0f});
    v.frames(1);
    auto& globals = v.ctx().service<engine::shader_globals>();
    // Read back after the frame, so the comparison uses the position the boat ended the frame
    // with.
    const vec3 p = v.RB->position();
    EXPECT_EQ(globals.get_vector("_HeroPos"), glm::vec4(p.x, p.y, 1.0f, 0.0f));
    v.cat->SPLASH = true;
    v.frames(1);
    const vec3 q = v.RB->position();
    // On the splash the position is scaled by a quarter and lowered by 2, and the third component
    // carries that scale where a run has 1. A boat at (1.5, 4) gives (0.375, -1).
    EXPECT_EQ(globals.get_vector("_HeroPos"), glm::vec4(0.25f * q.x, 0.25f * q.y - 2.0f, 0.25f, 0.0f));
}

// The arrow, one physics tick at a time. The boat sits at (0, 1); the part's
// garbage and collecting machine are placed per case.
struct arrow_case {
    vessel_scene v;
    arrow_case() {
        v.RB->set_position({0.0f, 1.0f, 0.0f});
        v.part[0]->garbage_count = 1;
        v.garbage->set_position({0.0f, 5.0f, 0.0f});
        // The arrow needs a started run, and one of the cases below takes that away again.
        v.play();
    }
    // Steps the controller only. The body is not integrated in between, so the boat does not drift
    // away from the distances the cases rely on.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            v.cat->fixed_update();
    }
    float phase() const { return v.cat->arrowPHASE; }
};

TEST(VesselArrow, PointsAtTheGarbageAndGrowsInAFifthOfASecond) {
    arrow_case a;
    a.v.garbage->set_position({3.0f, 5.0f, 0.0f});
    a.tick();
    // The phase grows by 5 per second, so a tick adds 0.083 and twelve ticks fill it. The arrow's
    // scale follows the phase.
    EXPECT_NEAR(a.phase(), 5.0f * dt, 1e-6f);
    EXPECT_NEAR(a.v.arrow->local_scale().x, 5.0f * dt, 1e-4f);
    EXPECT_EQ(a.v.arrow->local_scale().x, a.v.arrow->local_scale().z);
    // 0.75 from the boat toward the garbage, its up along the way there.
    const vec3 boat = a.v.vessel->transform().position();
    const vec3 d = glm::normalize(vec3(3.0f, 5.0f, 0.0f) - boat);
    expect_vec(a.v.arrow->position(), boat + 0.75f * d, 1e-4f);
    expect_vec(a.v.arrow->up(), d, 1e-4f);
    // Thirteen ticks in all would add up to 1.083, so an exact 1 shows that the phase is capped.
    a.tick(12);
    EXPECT_EQ(a.phase(), 1.0f);
    // Shrinks twice as fast once there is nothing to point at.
    a.v.part[0]->garbage_count = 0;
    // Shrinking takes 10 / 60 a tick: five ticks leave 0.167, and two more would go below zero but
    // stop there.
    a.tick(5);
    EXPECT_GT(a.phase(), 0.0f);
    a.tick(2);
    EXPECT_EQ(a.phase(), 0.0f);
    EXPECT_EQ(a.v.arrow->local_scale().x, 0.0f);
}

TEST(VesselArrow, StaysHiddenWhenThereIsNothingToPointAt) {
    struct row {
        const char* what;
        // A plain function pointer is enough because the stages capture nothing and get the case
        // as their argument.
        void (*stage)(arrow_case&);
        bool shows;
    };
    // Distances are taken from the boat at (0, 1), so garbage at y = 3.5 is exactly 2.5 away and
    // still shows the arrow, while 3.49 hides it. With a free cargo in the claw the collecting
    // machine takes the garbage's place and the same distance rule applies to it. An enabled
    // collider marks a cargo as claimed but not yet caught, and a stack above zero marks it as
    // stuck.
    const row rows[] = {
        {"garbage 4 away", [](arrow_case&) {}, true},
        {"exactly 2.5 away",
         [](arrow_case& a) {
             a.v.garbage->set_position({0.0f, 3.5f, 0.0f});
         },
         true},
        {"within 2.5",
         [](arrow_case& a) {
             a.v.garbage->set_position({0.0f, 3.49f, 0.0f});
         },
         false},
        {"before the first push", [](arrow_case& a) { a.v.cat->start_playing = false; }, false},
        {"a parcel pending", [](arrow_case& a) { a.v.hold_parcel(true); }, false},
        {"no garbage left", [](arrow_case& a) { a.v.part[0]->garbage_count = 0; }, false},
        {"the dome broken",
         [](arrow_case& a) {
             a.v.cat->add_hit();
             a.v.cat->add_hit();
         },
         false},
        {"the claw reaching for something",
         [](arrow_case& a) {
             a.v.cat->CARGO = &a.v.target({2.0f, 0.0f, 0.0f});
         },
         false},
        {"a stuck cargo",
         [](arrow_case& a) {
             game::grab_target& t = a.v.target({2.0f, 0.0f, 0.0f}, 2);
             t.COL->set_enabled(false);
             a.v.cat->CARGO = &t;
         },
         false},
        {"a free cargo, the machine far",
         [](arrow_case& a) {
             game::grab_target& t = a.v.target({2.0f, 0.0f, 0.0f});
             t.COL->set_enabled(false);
             a.v.cat->CARGO = &t;
         },
         true},
        {"a free cargo, the machine near",
         [](arrow_case& a) {
             game::grab_target& t = a.v.target({2.0f, 0.0f, 0.0f});
             t.COL->set_enabled(false);
             a.v.cat->CARGO = &t;
             // The machine is now sqrt(2) = 1.41 from the boat, inside the 2.5 at which the arrow
             // hides.
             a.v.collector->transform().set_position({1.0f, 2.0f, 0.0f});
         },
         false},
        {"a free cargo, no machine",
         [](arrow_case& a) {
             game::grab_target& t = a.v.target({2.0f, 0.0f, 0.0f});
             t.COL->set_enabled(false);
             a.v.cat->CARGO = &t;
             a.v.part[0]->GCOL = nullptr;
         },
         false},
        {"a free cargo, a parcel pending",
         [](arrow_case& a) {
             game::grab_target& t = a.v.target({2.0f, 0.0f, 0.0f});
             t.COL->set_enabled(false);
             a.v.cat->CARGO = &t;
             a.v.hold_parcel(true);
         },
         false},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        arrow_case a;
        w.stage(a);
        // Three ticks bring a visible arrow to a phase of 0.25, while a hidden one never leaves 0.
        a.tick(3);
        EXPECT_EQ(a.phase() > 0.0f, w.shows);
        EXPECT_EQ(a.v.arrow->local_scale().x > 0.0f, w.shows);
    }
}

TEST(VesselArrow, PointsAtTheMachineWhileCarrying) {
    arrow_case a;
    game::grab_target& t = a.v.target({2.0f, 0.0f, 0.0f});
    // Switching the collider off marks the cargo as caught. With it on, the claw would still be
    // reaching and no arrow would show.
    t.COL->set_enabled(false);
    a.v.cat->CARGO = &t;
    a.tick();
    const vec3 boat = a.v.vessel->transform().position();
    const vec3 d = glm::normalize(a.v.collector->transform().position() - boat);
    expect_vec(a.v.arrow->up(), d, 1e-4f);
}

} // namespace
