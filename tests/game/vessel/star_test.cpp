/*
 * Checks the flight of a bonus star and what its landing does to the player's meter, on the stage
 * that targets_scene builds. A test chooses a curve for the star, activates it, steps frames of
 * 1/60 second and then reads the star's own fields. The curve value times 1.25 is the share of the
 * way covered, so the landing falls at 0.8, since 1.25 * 0.8 = 1. The curves therefore cross 0.8
 * at a known time or stay below it. Landing adds one to the progress, and the star then either
 * switches itself off or waits at the target.
 */
#include "targets_fixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using test::targets_scene;
using test::vec3;

// Reaches 0.8 at `T` and stays there; below 0.8 before.
engine::curve lands_at(float T) {
    // The rise from 0.5 to 0.8 takes 0.001, far less than a frame of 1/60, so T alone decides the
    // frame in which the star lands.
    return engine::curve({{0.0f, 0.0f, 0.0f, 0.0f}, {T - 0.001f, 0.5f, 0.0f, 0.0f}, {T, 0.8f, 0.0f, 0.0f}});
}

TEST(StarFlight, StartsAtTheUpperPartAndFliesShrinkingToItsTarget) {
    targets_scene w;
    w.pl().bonus_ids = {5};
    game::collecting_star& s = w.add_star(engine::curve::linear(0.0f, 0.0f, 2.0f, 1.0f));
    s.GO->set_active(true);
    EXPECT_EQ(s.TR->position(), w.part1->transform().position());
    EXPECT_EQ(s.POS, w.part1->transform().position());
    EXPECT_EQ(s.TR->local_scale(), vec3(0.5f));
    EXPECT_EQ(s.VEl_pos, vec3(0.0f, 20.0f, -10.0f));
    EXPECT_EQ(s.ANGVEL.y, 0.0f);
    EXPECT_GE(std::abs(s.ANGVEL.x), 200.0f);
    EXPECT_LE(std::abs(s.ANGVEL.x), 400.0f);
    EXPECT_GE(std::abs(s.ANGVEL.z), 1000.0f);
    EXPECT_LE(std::abs(s.ANGVEL.z), 2000.0f);
    EXPECT_EQ(s.phase, 0.0f);

    w.frames(30);
    // Half a second in: 1.25 * 0.25 of the way, the start point drifted up and toward the camera.
    const float k = 1.25f * s.AC.evaluate(s.phase);
    EXPECT_NEAR(k, 0.3125f, 1e-3f);
    const vec3 target = s.TARGET->position();
    EXPECT_GT(s.POS.y, 20.0f + 2.0f);
    EXPECT_LT(s.POS.z, -1.0f);
    // POS keeps drifting during the flight, so the expected place is worked out from its current
    // value and not from where the star began.
    const vec3 want = s.POS + (target - s.POS) * k;
    EXPECT_NEAR(glm::length(s.TR->position() - want), 0.0f, 1e-4f);
    EXPECT_NEAR(s.TR->local_scale().x, 0.5f - 0.45f * k, 1e-5f);
    EXPECT_NEAR(glm::length(s.glowTR->position() - (s.TR->position() + vec3(0.0f, 0.0f, 0.5f))), 0.0f, 1e-5f);

    // The curve reaches 0.8 at 1.6 seconds, frame 96, so 100 frames in all are enough to land; the
    // scale is then 0.5 - 0.45 * 1 = 0.05.
    w.frames(70);
    EXPECT_FALSE(s.GO->active_self());
    EXPECT_NEAR(glm::length(s.TR->position() - target), 0.0f, 1e-4f);
    EXPECT_NEAR(s.TR->local_scale().x, 0.05f, 1e-6f);
}

TEST(StarFlight, ArrivesInTheFirstFrameWithItsPhaseAtTheLandingTime) {
    // Halfway between two frames, so no rounding of the clock decides it.
    const float T = 1.0f + 0.5f / 60.0f;
    targets_scene w;
    w.pl().bonus_ids = {5};
    game::collecting_star& s = w.add_star(lands_at(T));
    s.GO->set_active(true);
    int frame = 0;
    while (s.GO->active_self() && frame < 200) {
        w.frames(1);
        ++frame;
    }
    // T is 60.5 frames long: after frame 60 the phase is about 1.0, still short of 1.0083, and
    // after frame 61 it is about 1.0167.
    EXPECT_EQ(frame, 61);
    EXPECT_GE(s.phase, T);
    EXPECT_LT(s.phase - targets_scene::dt, T);
    EXPECT_EQ(w.pl().bonus_progress, 1);
}

TEST(StarFlight, ACurveShortOfPointEightNeverArrives) {
    targets_scene w;
    w.pl().bonus_ids = {5};
    // 0.79 * 1.25 = 0.9875, so the star hangs just short of its target.
    game::collecting_star& s = w.add_star(engine::curve::constant(0.79f));
    s.GO->set_active(true);
    w.frames(600);
    EXPECT_TRUE(s.GO->active_self());
    EXPECT_FALSE(s.WAIT);
    EXPECT_EQ(w.pl().bonus_progress, 0);
    // The tumble has died down; the star sways after the clock, a little behind it.
    EXPECT_NEAR(glm::length(s.ANGVEL), 0.0f, 1e-3f);
    const float t = static_cast<float>(w.ctx().time.time);
    const glm::quat sway =
        engine::transform::quat_from_euler({30.0f * std::sin(t), 0.0f, 30.0f * std::cos(t)});
    // The rotation left over between the two poses is the lag. Two quaternions of opposite sign
    // describe the same rotation, and their angles add up to 360 degrees, so the smaller one is
    // taken.
    const float off = glm::degrees(glm::angle(glm::inverse(sway) * s.TR->rotation()));
    EXPECT_LT(std::min(off, 360.0f - off), 10.0f);
}

TEST(StarMeter, CountsByEquality) {
    struct row {
        int progress_before;
        bool waits; // fills the meter: stays at the target, bonus level flash
    };
    // The meter fills only when the new progress equals the goal: 4 becomes 5 and fills it, while
    // 5 becomes 6 and passes by.
    for (const row r : {row{4, true}, row{3, false}, row{-1, false}, row{5, false}}) {
        SCOPED_TRACE("progress before " + std::to_string(r.progress_before));
        targets_scene w;
        w.pl().bonus_ids = {2, 5};
        w.pl().bonus_id = 1; // five stars needed
        w.pl().bonus_progress = r.progress_before;
        game::collecting_star& s = w.add_star(lands_at(0.5f));
        s.GO->set_active(true);
        w.frames(40);
        EXPECT_EQ(w.pl().bonus_progress, r.progress_before + 1);
        EXPECT_EQ(s.WAIT, r.waits);
        EXPECT_EQ(s.GO->active_self(), r.waits);
        EXPECT_EQ(w.SCREENFX->se_preset == &w.bonus_lvl, r.waits);
        // A waiting star does nothing more.
        const float phase = s.phase;
        const vec3 at = s.TR->position();
        w.frames(30);
        EXPECT_EQ(w.pl().bonus_progress, r.progress_before + 1);
        if (r.waits) {
            EXPECT_EQ(s.phase, phase);
            EXPECT_EQ(s.TR->position(), at);
        }
    }
}

TEST(StarFlight, TheWorldShiftCarriesTheFlightsStartPoint) {
    targets_scene w;
    w.pl().bonus_ids = {5};
    // With the curve at zero the star covers none of the way, so its position follows the start
    // point alone.
    game::collecting_star& s = w.add_star(engine::curve::constant(0.0f));
    w.part0->transform().set_position({0.0f, 12.5f, 0.0f});
    s.GO->set_active(true);
    w.frames(10);
    const vec3 pos = s.POS;
    const vec3 at = s.TR->position();
    w.WORLD->offset_world();
    EXPECT_FLOAT_EQ(s.POS.y, pos.y - 10.0f);
    EXPECT_FLOAT_EQ(s.TR->position().y, at.y - 10.0f);
    // Next frame it goes on from the shifted start point, not the old one.
    w.frames(1);
    // One frame at the starting 20 units a second lifts the star by about 0.33, so it should sit
    // near at.y - 9.67; an unshifted start point would put it above at.y.
    EXPECT_LT(s.TR->position().y, at.y - 9.0f);
}

} // namespace
