/*
 * Steps the claw by itself, from coming out through reaching, catching and carrying to being
 * pulled back in, and checks the rope drawn to it. CARGO names the target, and the colliders tell
 * how far things are: the target's own collider is on while it is only claimed, and the boat's
 * cargo collider is on once the claw has closed. Tests that start with a caught cargo therefore
 * set both by hand, together with gripperPOS where the claw's position matters. A target with a
 * stack is stuck and holds the boat, while one without hangs below it.
 */
#include "vessel_fixture.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

using test::vec3;
using test::vessel_scene;

void expect_vec(vec3 got, vec3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Turns a point in the vessel's frame into world space, so expected places hold wherever the boat
// is.
vec3 root_point(vessel_scene& v, vec3 local) {
    return v.vessel->transform().transform_point(local);
}

// Runs only the claw's step, 1/60 s at a time. Righting, slow-down and borders stay out, so any
// motion of the boat comes from the claw.
void ticks(vessel_scene& v, int n) {
    for (int i = 0; i < n; ++i)
        v.cat->set_gripper();
}

TEST(VesselClaw, ShowGripperBringsTheClawOutOnlyWhenItIsIn) {
    vessel_scene v;
    // Values left over from an earlier reach. They must be gone after the call, because
    // gripperHIDE at 0 means the claw is in and starts afresh.
    v.cat->gripperSHOW = 0.7f;
    v.cat->gripperPHASE = 0.4f;
    v.cat->show_gripper();
    EXPECT_TRUE(v.gripper->active_self());
    expect_vec(v.claw->position(), root_point(v, {0.0f, -0.1f, 0.0f}), 1e-6f);
    EXPECT_EQ(v.cat->gripperPOS, v.claw->position());
    EXPECT_EQ(v.cat->gripperHIDE, 1.0f);
    EXPECT_EQ(v.cat->gripperSHOW, 0.0f);
    EXPECT_EQ(v.cat->gripperPHASE, 0.0f);
    EXPECT_NE(v.rope->local_scale(), vec3(1.0f)) << "the rope is laid at once";

    // Still out, pulling back from an earlier target: it turns to the new one from where it is.
    v.cat->gripperHIDE = 0.5f;
    v.cat->gripperSHOW = 1.0f;
    v.cat->gripperPHASE = 0.6f;
    v.claw->set_position({1.0f, 0.0f, 0.0f});
    v.cat->show_gripper();
    EXPECT_EQ(v.cat->gripperHIDE, 0.5f);
    EXPECT_EQ(v.cat->gripperSHOW, 1.0f);
    EXPECT_EQ(v.cat->gripperPHASE, 0.6f);
    EXPECT_EQ(v.claw->position(), vec3(1.0f, 0.0f, 0.0f));

    vessel_scene s;
    s.cat->SPLASH = true;
    s.cat->show_gripper();
    EXPECT_FALSE(s.gripper->active_self());
}

TEST(VesselClaw, TheReachGrowsForATenthOfASecondBeforeACatch) {
    vessel_scene v;
    // Straight below: the claw is within touching distance from its first step on.
    game::grab_target& t = v.target(root_point(v, {0.0f, -1.0f, 0.0f}));
    v.cat->CARGO = &t;
    v.cat->show_gripper();
    // Distance alone would already allow the catch, so only the reach still growing can hold it
    // back. Two more ticks make 0.117 s, past the tenth of a second.
    ticks(v, 5);
    EXPECT_LT(glm::distance(v.claw->position(), t.TR->position()), 0.75f);
    EXPECT_TRUE(t.COL->enabled()) << "0.083 s: not yet";
    EXPECT_FALSE(v.cargo_col->enabled());
    EXPECT_FALSE(v.sounding(v.catch_clip.get()));
    ticks(v, 2);
    EXPECT_FALSE(t.COL->enabled());
    EXPECT_TRUE(v.cargo_col->enabled());
    EXPECT_TRUE(v.sounding(v.catch_clip.get()));
}

TEST(VesselClaw, TheClawReachesAlongTheCurveTowardTheTarget) {
    vessel_scene v;
    const vec3 R = v.vessel->transform().position();
    game::grab_target& t = v.target(R + vec3(1.2f, -1.6f, 0.0f)); // 2 away
    v.cat->CARGO = &t;
    v.cat->show_gripper();
    ticks(v, 200);
    // closeness 1 - 2/2.5 = 0.2: the fixture's curve gives 0.5 + 0.2.
    const vec3 want = R + vec3(0.0f, -0.35f, 0.0f) + 0.7f * vec3(0.6f, -0.8f, 0.0f);
    expect_vec(v.cat->gripperPOS, want, 1e-4f);
    expect_vec(v.claw->position(), want, 1e-4f);
    // The tilt follows the sideways part of the direction: 70 * 0.6 = 42 degrees.
    EXPECT_NEAR(v.claw->euler_angles().z, 70.0f * 0.6f, 1e-2f);
    EXPECT_TRUE(t.COL->enabled()) << "too far to close on";
    EXPECT_EQ(v.cat->gripperSHOW, 1.0f);
}

TEST(VesselClaw, AStuckCargoHoldsTheBoatAndPushesPullItFree) {
    vessel_scene v;
    int released = 0;
    game::grab_target& t = v.target({0.5f, -0.5f, 0.0f}, 3);
    t.release_ev.add([&released] { ++released; });
    t.COL->set_enabled(false);
    v.cat->CARGO = &t;
    v.cat->gripperPOS = t.TR->position();
    v.cargo_col->set_enabled(true);
    v.RB->set_velocity({1.0f, 2.0f, 0.0f});
    // Seven ticks are 0.117 s and the eighth makes 0.133 s, so the target's animation starts on
    // the eighth.
    ticks(v, 7);
    EXPECT_FALSE(t.ANIM->is_playing());
    ticks(v, 1);
    EXPECT_TRUE(t.ANIM->is_playing()) << "closed on it after an eighth of a second";
    // Stopped by hand, so a second start during the remaining ticks would be seen.
    t.ANIM->stop();
    ticks(v, 232);
    EXPECT_FALSE(t.ANIM->is_playing()) << "once";
    // The boat is drawn to one unit above the target at (0.5, -0.5) and loses its speed. A stuck
    // cargo moves the boat, not the other way round.
    expect_vec(v.RB->position(), vec3(0.5f, 0.5f, 0.0f), 1e-3f);
    expect_vec(v.RB->velocity(), vec3(0.0f), 1e-3f);
    EXPECT_EQ(v.cat->gripperPHASE, 1.0f);

    const float y = v.cat->gripperPOS.y;
    // A push to either side takes one from the stack and lifts the grip by 0.03, so two pushes
    // bring 3 down to 1 without a release.
    v.cat->add_force(1);
    v.cat->add_force(-1);
    EXPECT_EQ(t.stack, 1);
    EXPECT_EQ(released, 0);
    EXPECT_NEAR(v.cat->gripperPOS.y, y + 2 * 0.03f, 1e-6f);
    v.cat->add_force(1);
    EXPECT_EQ(t.stack, 0);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(v.cat->hit_culldown, 0.25f) << "a moment's grace as it comes free";
    // With the stack at 0 a further push neither fires the release again nor takes the count below
    // zero.
    v.cat->add_force(1);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(t.stack, 0);

    // With a delay, the target itself fires the release later.
    vessel_scene d;
    int late = 0;
    game::grab_target& u = d.target({0.5f, -0.5f, 0.0f}, 1);
    // With a timer set, the last push empties the stack but does not call the release, and the
    // boat gets no pause from hits.
    u.release_ev_timer = 1;
    u.release_ev.add([&late] { ++late; });
    u.COL->set_enabled(false);
    d.cat->CARGO = &u;
    d.cargo_col->set_enabled(true);
    d.cat->add_force(1);
    EXPECT_EQ(u.stack, 0);
    EXPECT_EQ(late, 0);
    EXPECT_EQ(d.cat->hit_culldown, 0.0f);

    // A target only claimed is not pulled.
    vessel_scene c;
    game::grab_target& w = c.target({0.5f, -0.5f, 0.0f}, 2);
    c.cat->CARGO = &w;
    c.cat->add_force(1);
    EXPECT_EQ(w.stack, 2);
}

TEST(VesselClaw, AFreeCargoHangsHalfAUnitBelowTheBoat) {
    vessel_scene v;
    game::grab_target& t = v.target(root_point(v, {0.3f, -0.2f, 0.0f}));
    t.COL->set_enabled(false);
    v.cat->CARGO = &t;
    v.cat->gripperPOS = t.TR->position();
    v.cargo_col->set_enabled(true);
    // One tick is enough to press the cargo from 0.2 down to at least 0.5 below the boat. The
    // sideways offset fades over the later ticks.
    ticks(v, 1);
    EXPECT_LE(v.vessel->transform().inverse_transform_point(v.cat->gripperPOS).y, -0.5f + 1e-5f);
    EXPECT_EQ(t.TR->position(), v.cat->gripperPOS);
    ticks(v, 120);
    expect_vec(t.TR->position(), root_point(v, {0.0f, -0.5f, 0.15f}), 1e-3f);
    // Closed on it, the claw sits a quarter unit from its centre toward the boat.
    vec3 d = t.TR->position() - v.vessel->transform().position();
    // Depth is left out because the cargo hangs at 0.15 in z, which would tilt the direction
    // toward the boat.
    d.z = 0;
    expect_vec(v.claw->position(), t.TR->position() - 0.25f * glm::normalize(d), 1e-3f);
}

TEST(VesselClaw, WithNoTargetTheClawIsBackInAQuarterSecond) {
    vessel_scene v;
    v.cat->show_gripper();
    v.cargo_col->set_enabled(true);
    ticks(v, 1);
    EXPECT_FALSE(v.cargo_col->enabled());
    // 14 ticks in all are 0.233 s, and the two after them pass the quarter second at 0.267 s.
    ticks(v, 13);
    EXPECT_TRUE(v.gripper->active_self()) << "0.233 s";
    ticks(v, 2);
    EXPECT_FALSE(v.gripper->active_self());
    EXPECT_EQ(v.cat->gripperHIDE, 0.0f);
    expect_vec(v.claw->position(), root_point(v, {0.0f, -0.1f, 0.0f}), 1e-5f);

    // Fully back, nothing is laid out any more.
    v.rope->set_local_scale(vec3(7.0f));
    v.claw->set_position({3.0f, 3.0f, 0.0f});
    ticks(v, 3);
    EXPECT_EQ(v.rope->local_scale(), vec3(7.0f));
    EXPECT_EQ(v.claw->position(), vec3(3.0f, 3.0f, 0.0f));
}

TEST(VesselClaw, TheRopeSpansFromItsPivotToTheClawTop) {
    struct row {
        vec3 gap; // from the claw's top to the rope's pivot
        float width;
    };
    // The width is 1 - len / 2 but never below 0.5: a gap of 0.4 gives 0.8, and gaps of 1 and 3
    // both give 0.5. Depth does not count, so the row with z = 2 has a length of 0.8 and a width
    // of 0.6.
    const row rows[] = {
        {{-0.6f, 0.8f, 0.0f}, 0.5f},
        {{0.0f, 0.4f, 0.0f}, 0.8f},
        {{0.3f, 0.4f, 0.0f}, 0.75f},
        {{1.8f, 2.4f, 0.0f}, 0.5f},
        {{0.0f, 0.0f, 0.0f}, 1.0f},
        {{0.0f, 0.8f, 2.0f}, 0.6f},
        {{-0.2f, -0.3f, 0.0f}, 1.0f - 0.5f * std::sqrt(0.13f)},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(testing::Message() << w.gap.x << "," << w.gap.y << "," << w.gap.z);
        vessel_scene v;
        const vec3 pivot = v.rope->position();
        // The claw's top is 0.3 above its position, so that much is taken off to leave exactly the
        // wanted gap.
        v.claw->set_position(pivot - w.gap - vec3(0.0f, 0.3f, 0.0f));
        v.cat->set_gripper_rope();
        vec3 flat = w.gap;
        flat.z = 0;
        const float len = glm::length(flat);
        EXPECT_NEAR(v.rope->local_scale().x, w.width, 1e-5f);
        EXPECT_NEAR(v.rope->local_scale().y, len, 1e-5f);
        EXPECT_EQ(v.rope->local_scale().z, 1.0f);
        // A rope of no length has no direction to compare, and dividing by its length would not
        // give one.
        if (len > 0) expect_vec(v.rope->up(), flat / len, 1e-5f);
    }
    // A turned claw has its top turned with it.
    vessel_scene v;
    v.claw->set_euler_angles({0.0f, 0.0f, 90.0f});
    // Turned by 90 degrees, the top lies 0.3 to the left of the claw. The offset of 0.3 to the
    // right cancels that, so the rope hangs straight with a length of 1.
    v.claw->set_position(v.rope->position() + vec3(0.3f, -1.0f, 0.0f));
    v.cat->set_gripper_rope();
    EXPECT_NEAR(v.rope->local_scale().y, 1.0f, 1e-5f);
    expect_vec(v.rope->up(), {0.0f, 1.0f, 0.0f}, 1e-5f);
}

} // namespace
