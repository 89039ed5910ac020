// The bot's own pieces: its model of the boat, its map of the course, its
// planner, its report; and the planner flying real levels in the model.
#include "content/autopilot/autopilot.h"
#include "content/autopilot/boat_model.h"
#include "content/autopilot/course_map.h"
#include "content/autopilot/course_reader.h"
#include "content/autopilot/planner.h"
#include "content/autopilot/route_finder.h"
#include "content/autopilot/run_report.h"
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/vessel/garbage_collector.h"
#include "game/vessel/grab_target.h"
#include "game/world/gate.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace ap = content::autopilot;

namespace {

// ---- the boat model ---------------------------------------------------------

TEST(AutopilotBoatModel, PushFromRestBlendsThreeQuartersTowardTheTarget) {
    ap::boat_rules r;
    ap::boat_state s;
    ap::push(s, r, -1); // the Right key: toward +x
    EXPECT_FLOAT_EQ(s.v.x, 2.8125f);
    EXPECT_FLOAT_EQ(s.v.y, 5.625f);
    EXPECT_TRUE(s.gravity);
    ap::push(s, r, +1); // then Left blends from there
    EXPECT_FLOAT_EQ(s.v.x, 0.703125f - 2.8125f);
    EXPECT_FLOAT_EQ(s.v.y, 1.40625f + 5.625f);
}

TEST(AutopilotBoatModel, StepEasesSidewaysThenAddsGravityThenMoves) {
    ap::boat_rules r; // 1/60 s, gravity -9.81
    ap::boat_state s;
    s.gravity = true;
    s.v = {2.0f, 1.0f};
    ap::step(s, r);
    EXPECT_NEAR(s.v.x, 2.0f * (1 - 0.025f), 1e-6f);
    EXPECT_NEAR(s.v.y, 1.0f - 9.81f / 60, 1e-6f);
    EXPECT_NEAR(s.p.x, 1.95f / 60, 1e-6f);
    EXPECT_NEAR(s.p.y, (1.0f - 0.1635f) / 60, 1e-6f);

    // Sinking is held at 2 before gravity adds its step.
    s.v = {0.0f, -5.0f};
    s.p = {0.0f, 0.0f};
    ap::step(s, r);
    EXPECT_NEAR(s.v.y, -2.1635f, 1e-5f);
    // Without gravity (before the level's first push) the boat stays put.
    ap::boat_state still;
    ap::step(still, r);
    EXPECT_EQ(still.p, glm::vec2(0.0f));
}

TEST(AutopilotBoatModel, BordersStopOutwardMotionOnly) {
    ap::boat_rules r;
    struct row {
        float x, vx, want_x, want_vx;
    };
    for (const row c : {row{2.1f, 1.0f, 2.0f, 0.0f}, row{2.1f, -1.0f, 2.0f, -0.975f},
                        row{-2.5f, -3.0f, -2.0f, 0.0f}, row{2.0f, 1.0f, 2.0f, 0.975f}}) {
        ap::boat_state s;
        s.p = {c.x, 0.0f};
        s.v = {c.vx, 0.0f};
        ap::step(s, r);
        EXPECT_NEAR(s.v.x, c.want_vx, 1e-6f) << c.x << " " << c.vx;
        EXPECT_NEAR(s.p.x, c.want_x + c.want_vx / 60, 1e-6f) << c.x << " " << c.vx;
    }
}

TEST(AutopilotBoatModel, APushRisesAboutOneAndAHalfUnits) {
    ap::boat_rules r;
    ap::boat_state s;
    ap::push(s, r, 1);
    float top = 0;
    for (int k = 0; k < 120; ++k) {
        ap::step(s, r);
        top = std::max(top, s.p.y);
    }
    EXPECT_NEAR(top, 1.566f, 0.005f);
    EXPECT_LT(s.p.x, -1.5f); // toward -x, as the Left key goes
    EXPECT_NEAR(s.v.y, -2.1635f, 1e-4f);
}

// ---- the course map ---------------------------------------------------------

ap::outline box(glm::vec2 lo, glm::vec2 hi) {
    ap::outline o;
    o.count = 4;
    o.points = {glm::vec2{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    return o;
}

TEST(AutopilotCourseMap, DistancesAreSignedAndKeptUpToTheReach) {
    const ap::outline b = box({-0.5f, 1.0f}, {0.5f, 2.0f});
    EXPECT_FLOAT_EQ(ap::signed_distance(b, {0.0f, 0.0f}), 1.0f);
    EXPECT_FLOAT_EQ(ap::signed_distance(b, {0.0f, 1.25f}), -0.25f);
    EXPECT_NEAR(ap::signed_distance(b, {1.5f, 3.0f}), std::sqrt(2.0f), 1e-6f);
    // The winding does not matter.
    ap::outline cw = b;
    std::reverse(cw.points.begin(), cw.points.begin() + 4);
    EXPECT_FLOAT_EQ(ap::signed_distance(cw, {0.0f, 1.25f}), -0.25f);

    auto map = std::make_unique<ap::course_map>();
    map->reset(-5.0f, 20.0f);
    map->add(b);
    EXPECT_NEAR(map->distance({0.0f, 0.0f}), 1.0f, 0.02f);
    EXPECT_NEAR(map->distance({0.05f, 0.55f}), 0.45f, 0.02f);
    EXPECT_LT(map->distance({0.0f, 1.5f}), 0.0f);
    EXPECT_FLOAT_EQ(map->distance({0.0f, 10.0f}), ap::course_map::reach);
    // Beyond the map's ends the corridor counts as walled.
    EXPECT_LE(map->distance({0.0f, -6.0f}), 0.0f);
    EXPECT_LE(map->distance({0.0f, 16.0f}), 0.0f);

    map->add_door(box({-2.8f, 4.8f}, {2.8f, 5.2f}));
    EXPECT_NEAR(map->distance({1.0f, 4.0f}), 0.8f, 1e-5f);
    map->clear_doors();
    EXPECT_FLOAT_EQ(map->distance({1.0f, 4.0f}), ap::course_map::reach);
}

TEST(AutopilotCourseMap, DoorsSkippedByTheirBoundingCircleGiveTheExactDistance) {
    // A slanted leaf, a shut door across the corridor and a round one: the
    // map skips far doors by a bound, which must never change an answer.
    ap::outline leaf;
    leaf.count = 4;
    leaf.points = {glm::vec2{-2.5f, 7.0f}, glm::vec2{-0.4f, 7.9f}, glm::vec2{-0.45f, 8.05f},
                   glm::vec2{-2.55f, 7.15f}};
    ap::outline round;
    round.circle = true;
    round.points[0] = {1.2f, 9.0f};
    round.radius = 0.3f;
    const std::array<ap::outline, 3> doors{leaf, box({-2.8f, 4.8f}, {2.8f, 5.2f}), round};
    auto map = std::make_unique<ap::course_map>();
    map->reset(0.0f, 14.0f);
    map->add(box({1.5f, 2.0f}, {2.8f, 3.0f}));
    for (const auto& d : doors)
        map->add_door(d);
    int near_a_door = 0;
    for (float y = 0.05f; y < 13.0f; y += 0.037f)
        for (float x = -2.75f; x < 2.75f; x += 0.043f) {
            float want = map->static_distance({x, y});
            for (const auto& d : doors)
                want = std::min(want, ap::signed_distance(d, {x, y}));
            ASSERT_EQ(map->distance({x, y}), want) << x << ", " << y;
            if (want < 0.2f) ++near_a_door;
        }
    EXPECT_GT(near_a_door, 100); // the sweep does pass close by
}

TEST(AutopilotCourseMap, TheCostToGoLeadsAroundAWall) {
    auto map = std::make_unique<ap::course_map>();
    auto nav = std::make_unique<ap::nav_field>();
    map->reset(-2.0f, 16.0f);
    // A shelf over the boat's head from the left wall to x = 0.8.
    map->add(box({-3.0f, 3.0f}, {0.8f, 3.6f}));
    nav->solve(*map, {{-0.3f, 7.7f}, {0.3f, 8.3f}}, -2.0f, 14.0f, ap::nav_field::costs{});
    const float below_left = nav->cost({-1.0f, 1.5f});
    const float below_right = nav->cost({1.6f, 1.5f});
    ASSERT_TRUE(nav->reachable({-1.0f, 1.5f}));
    EXPECT_LT(below_right, below_left); // the gap is on the right
    // Around the shelf: well over the straight line's 6.5.
    EXPECT_GT(below_left, 8.0f);
    EXPECT_NEAR(nav->cost({0.0f, 8.0f}), 0.0f, 1e-4f);
    EXPECT_FALSE(nav->reachable({0.0f, 3.3f})); // inside the shelf
    // Off the field the cost still points at the goal.
    EXPECT_LT(nav->cost({0.0f, 3.3f}), nav->cost({-2.5f, 3.3f}));
}

// The boat is held within the borders: a gap wide enough for the hull but
// beyond |x| = 2 is no way on, and a cost to go that led there left the boat
// bobbing under the rock at the border.
TEST(AutopilotCourseMap, TheCostToGoKeepsWithinTheBorders) {
    auto map = std::make_unique<ap::course_map>();
    auto nav = std::make_unique<ap::nav_field>();
    map->reset(-2.0f, 16.0f);
    // A rock from x = -1.6 to 1.0: free corridor on both sides of it, the
    // left gap only outside the border.
    map->add(box({-1.6f, 3.0f}, {1.0f, 3.6f}));
    const ap::goal_zone zone{{-0.3f, 7.7f}, {0.3f, 8.3f}};
    ap::nav_field::costs open;
    nav->solve(*map, zone, -2.0f, 14.0f, open);
    EXPECT_TRUE(nav->reachable({-2.2f, 3.3f})); // the gap itself, without the borders
    const float up_the_gap = nav->cost({-2.0f, 1.5f});

    ap::nav_field::costs held = open;
    held.border = 2.0f;
    nav->solve(*map, zone, -2.0f, 14.0f, held);
    EXPECT_FALSE(nav->reachable({-2.2f, 3.3f}));
    EXPECT_FALSE(nav->reachable({-2.0f, 3.3f}));            // too near the rock for the hull
    EXPECT_GT(nav->cost({-2.0f, 1.5f}), up_the_gap + 1.0f); // round the right end
    EXPECT_TRUE(nav->reachable({1.9f, 3.3f}));
}

// With the garbage held, the way to the machine's mouth must leave room for
// the garbage hanging under the boat: beside the roof, where the hull fits
// but the garbage catches on the roof's corner, is no way in, and the mouth
// is only reached from above.
TEST(AutopilotCourseMap, TheCostToGoWithCargoKeepsTheCargoOffTheMachinesRoof) {
    auto map = std::make_unique<ap::course_map>();
    auto nav = std::make_unique<ap::nav_field>();
    map->reset(-2.0f, 16.0f);
    const glm::vec2 machine{0.0f, 2.0f};
    map->add(box(machine + glm::vec2(-0.6f, 0.0f), machine + glm::vec2(0.6f, 0.8f)));
    map->add(box({-3.0f, 1.0f}, {3.0f, 2.0f})); // the floor it stands on
    const ap::goal_zone zone = ap::delivery_zone(machine);
    ap::nav_field::costs hull;
    hull.border = 2.0f;
    ap::nav_field::costs cargo = hull;
    cargo.cargo_offset = {0.0f, -0.5f};
    cargo.cargo_clearance = 0.34f;

    // Level with the roof beside the machine, and low in the mouth itself:
    // the hull has room, the garbage 0.5 under it would be in the roof.
    const glm::vec2 beside = machine + glm::vec2(0.9f, 1.35f);
    const glm::vec2 low_mouth = machine + glm::vec2(0.0f, 1.35f);
    nav->solve(*map, zone, -2.0f, 14.0f, hull);
    ASSERT_TRUE(nav->reachable(beside));
    ASSERT_TRUE(nav->reachable(low_mouth));
    nav->solve(*map, zone, -2.0f, 14.0f, cargo);
    EXPECT_FALSE(nav->reachable(beside));
    EXPECT_FALSE(nav->reachable(low_mouth));
    // The mouth is still there, where the garbage rests on the roof.
    const glm::vec2 on_roof = machine + glm::vec2(0.0f, 1.75f);
    ASSERT_TRUE(zone.contains(on_roof));
    EXPECT_LT(nav->cost(on_roof), 0.2f);
    EXPECT_TRUE(nav->reachable(machine + glm::vec2(1.6f, 1.4f)));
}

// ---- the planner ------------------------------------------------------------

struct planner_fixture : ::testing::Test {
    std::unique_ptr<ap::course_map> map = std::make_unique<ap::course_map>();
    std::unique_ptr<ap::nav_field> nav = std::make_unique<ap::nav_field>();
    ap::planner plan;
    ap::boat_rules rules;
    ap::plan_settings settings;

    // Flies the model boat with the planner's moves; the frames it took to
    // get into the zone, or -1. `hurts` counts the steps in which the dome
    // knocked into a wall faster than a knock may be.
    int fly(ap::boat_state& s, const ap::goal_zone& zone, int frames, int& hurts) {
        hurts = 0;
        for (int f = 0; f < frames; ++f) {
            const ap::move m = plan.choose(s, rules, *map, *nav, zone, settings).first;
            ap::step(s, rules);
            if (m != ap::move::none) ap::push(s, rules, ap::push_side(m));
            if (ap::planner::contact(*map, s, rules, settings) == ap::planner::touch::hurt) ++hurts;
            if (zone.contains(s.p)) return f;
        }
        return -1;
    }
};

TEST_F(planner_fixture, FliesUpAroundShelvesWithoutTouchingThem) {
    map->reset(-3.0f, 30.0f);
    map->add(box({-3.0f, 4.0f}, {0.6f, 4.8f}));   // a shelf from the left
    map->add(box({-0.6f, 9.0f}, {3.0f, 9.8f}));   // and one from the right
    map->add(box({-3.0f, -1.0f}, {3.0f, -0.5f})); // the floor
    const ap::goal_zone zone = ap::gate_zone(12.0f);
    nav->solve(*map, zone, -3.0f, 26.0f, ap::nav_field::costs{});
    ap::boat_state s;
    s.p = {-1.0f, 0.5f};
    int hurts = 0;
    const int frames = fly(s, zone, 900, hurts);
    EXPECT_GE(frames, 0) << "never got there";
    EXPECT_LT(frames, 400);
    EXPECT_EQ(hurts, 0);
}

TEST_F(planner_fixture, GoesAroundARockWhoseOtherGapLiesBeyondTheBorder) {
    map->reset(-3.0f, 30.0f);
    map->add(box({-1.6f, 3.5f}, {0.2f, 4.1f}));   // the rock, a gap either side
    map->add(box({-3.0f, -1.0f}, {3.0f, -0.5f})); // the floor
    const ap::goal_zone zone = ap::gate_zone(9.0f);
    ap::nav_field::costs costs;
    costs.border = rules.border;
    nav->solve(*map, zone, -3.0f, 26.0f, costs);
    ap::boat_state s;
    s.p = {-2.0f, 0.0f}; // at the border on the floor, under the rock's end
    s.gravity = true;
    int hurts = 0;
    const int frames = fly(s, zone, 900, hurts);
    EXPECT_GE(frames, 0) << "never got there, stopped at " << s.p.x << " " << s.p.y;
    EXPECT_EQ(hurts, 0);
}

TEST_F(planner_fixture, ComesDownOntoTheMachinesMouthFromAbove) {
    map->reset(-3.0f, 30.0f);
    const glm::vec2 machine{0.8f, 1.0f};
    map->add(box(machine + glm::vec2(-0.6f, 0.0f), machine + glm::vec2(0.6f, 0.8f)));
    map->add(box({0.0f, -0.5f}, {1.6f, 1.0f})); // the platform it stands on
    settings.cargo = true;
    const ap::goal_zone zone = ap::delivery_zone(machine);
    nav->solve(*map, zone, -3.0f, 26.0f, ap::nav_field::costs{});
    for (float x : {-1.5f, 0.8f, 1.9f}) {
        ap::boat_state s;
        s.p = {x, 6.0f};
        s.v = {x < 0 ? -2.0f : 2.0f, 3.0f};
        s.gravity = true;
        int hurts = 0;
        const int frames = fly(s, zone, 900, hurts);
        EXPECT_GE(frames, 0) << "from x " << x;
        EXPECT_LT(frames, 400) << "from x " << x;
        EXPECT_EQ(hurts, 0) << "from x " << x;
    }
}

TEST_F(planner_fixture, ReachesAClaimZoneOverAPlatform) {
    map->reset(-3.0f, 30.0f);
    const glm::vec2 garbage{-1.2f, 3.15f};
    map->add(box({-2.0f, 2.0f}, {-0.5f, 3.0f}));
    settings.cargo = false;
    const ap::goal_zone zone = ap::claim_zone(garbage);
    nav->solve(*map, zone, -3.0f, 26.0f, ap::nav_field::costs{});
    ap::boat_state s;
    s.p = {1.0f, 0.8f};
    int hurts = 0;
    const int frames = fly(s, zone, 600, hurts);
    EXPECT_GE(frames, 0);
    EXPECT_LT(frames, 300);
    EXPECT_EQ(hurts, 0);
}

// The game judges a knock where the hull touches: on the upper half in the
// boat's own, leaning frame, at the speed of the rim there, spin included.
TEST(AutopilotPlannerContact, TheGlassIsJudgedInTheLeaningFrameAtTheRimsSpeed) {
    auto map = std::make_unique<ap::course_map>();
    map->reset(-3.0f, 20.0f);
    map->add(box({-3.0f, 10.0f}, {-1.0f, 17.0f})); // a roof over x < -1
    map->add(box({1.0f, -3.0f}, {3.0f, 17.0f}));   // a wall at x = 1
    map->add(box({-3.0f, -3.0f}, {3.0f, 0.0f}));   // the floor
    ap::boat_rules rules;
    ap::plan_settings settings;
    const float touching = 1.0f - settings.boat_radius + 0.01f; // the hull's centre, just off the wall
    struct row {
        const char* what;
        glm::vec2 p, v;
        float lean, spin; // radians, rad/s
        ap::planner::touch expected;
    };
    const row rows[] = {
        {"slowly under the roof", {-2.0f, 9.51f}, {0.0f, 1.0f}, 0.0f, 0.0f, ap::planner::touch::rest},
        {"fast under the roof", {-2.0f, 9.51f}, {0.0f, 3.0f}, 0.0f, 0.0f, ap::planner::touch::hurt},
        {"slowly but spinning under the roof",
         {-2.0f, 9.51f},
         {0.0f, 0.5f},
         0.0f,
         8.0f,
         ap::planner::touch::hurt},
        {"fast beside the wall, upright",
         {touching, 5.0f},
         {3.0f, 0.0f},
         0.0f,
         0.0f,
         ap::planner::touch::rest},
        {"fast beside the wall, leaning into it",
         {touching, 5.0f},
         {3.0f, 0.0f},
         -0.5f,
         0.0f,
         ap::planner::touch::hurt},
        {"fast beside the wall, leaning away",
         {touching, 5.0f},
         {3.0f, 0.0f},
         0.5f,
         0.0f,
         ap::planner::touch::rest},
        {"fast onto the floor", {-1.5f, 0.51f}, {0.0f, -3.0f}, 0.0f, 0.0f, ap::planner::touch::rest},
        {"in open water", {-1.5f, 5.0f}, {0.0f, 9.0f}, 0.0f, 8.0f, ap::planner::touch::none},
    };
    for (const row& r : rows) {
        ap::boat_state s;
        s.p = r.p;
        s.v = r.v;
        s.turn = ap::turn_of(r.lean);
        s.spin = r.spin;
        EXPECT_EQ(ap::planner::contact(*map, s, rules, settings), r.expected) << r.what;
    }
}

// ---- the route finder -------------------------------------------------------

// As in the game, a knock on the glass is a new touch of the upper half
// faster than 2 units a second: sliding along a wall it already touches, or
// landing on the hull, does no harm.
TEST(AutopilotRouteFinder, OnlyANewFastTouchOfTheDomeHurts) {
    auto map = std::make_unique<ap::course_map>();
    map->reset(-3.0f, 20.0f);
    map->add(box({1.0f, -3.0f}, {3.0f, 17.0f})); // a wall at x = 1
    map->add(box({-3.0f, -3.0f}, {3.0f, 0.0f})); // the floor at y = 0
    ap::boat_rules rules;
    ap::route_settings rs;
    struct row {
        const char* what;
        glm::vec2 p, v;
        bool touching;
        bool hurts;
    };
    const row rows[] = {
        {"into the wall fast", {0.45f, 8.0f}, {3.0f, 0.0f}, false, true},
        {"into the wall slowly", {0.45f, 8.0f}, {1.5f, 0.0f}, false, false},
        {"sliding down the wall it touches", {0.49f, 8.0f}, {0.5f, -2.5f}, true, false},
        {"onto the floor fast", {-1.0f, 0.55f}, {0.0f, -3.0f}, false, false},
    };
    for (const row& r : rows) {
        ap::boat_state s;
        s.p = r.p;
        s.v = r.v;
        s.gravity = true;
        bool touching = r.touching;
        ap::route_finder::step_result out;
        for (int k = 0; k < 3 && !out.hurt; ++k)
            out = ap::route_finder::fly_step(s, touching, rules, *map, rs);
        EXPECT_EQ(out.hurt, r.hurts) << r.what;
        // Whatever it touched, the boat was held out of it.
        if (!out.hurt) {
            EXPECT_GE(map->distance(s.p), rs.boat_radius - 1e-3f) << r.what;
        }
    }
}

struct route_fixture : ::testing::Test {
    std::unique_ptr<ap::course_map> map = std::make_unique<ap::course_map>();
    std::unique_ptr<ap::nav_field> nav = std::make_unique<ap::nav_field>();
    std::unique_ptr<ap::route_finder> finder = std::make_unique<ap::route_finder>();
    ap::boat_rules rules;
    ap::route_settings rs;

    // Flies the route's moves from `s` the way the game runs a frame (the
    // fixed step, then the frame's push); the frames it took to get into the
    // zone, or -1. Counts the knocks, and the decisions where the boat was
    // not where the route expects it.
    int replay(ap::boat_state s, const ap::goal_zone& zone, int& hurts, int& off_route) const {
        hurts = off_route = 0;
        bool touching = false;
        for (int f = 0; f < finder->frames(); ++f) {
            ap::boat_state expected;
            if (finder->expects(f, expected) && glm::length(expected.p - s.p) > 1e-4f) ++off_route;
            const ap::route_finder::step_result r = ap::route_finder::fly_step(s, touching, rules, *map, rs);
            if (r.hurt) ++hurts;
            const ap::move m = finder->move_at(f);
            if (m != ap::move::none) ap::push(s, rules, ap::push_side(m));
            if (zone.contains(s.p)) return f;
        }
        return -1;
    }
};

// A machine in a pocket under an overhang by the border: the way in is down
// past the ledge's end and then up and sideways under it, which no few
// seconds of pushes ahead show.
TEST_F(route_fixture, FindsTheWayIntoAPocketUnderALedge) {
    map->reset(-3.0f, 30.0f);
    map->add(box({-3.0f, -3.0f}, {3.0f, -0.5f})); // the floor
    map->add(box({0.4f, 3.0f}, {3.0f, 3.6f}));    // the ledge from the right
    const glm::vec2 machine{1.6f, -0.5f};
    map->add(box(machine + glm::vec2(-0.6f, 0.0f), machine + glm::vec2(0.6f, 0.8f)));
    rs.cargo = true;
    const ap::goal_zone zone = ap::delivery_zone(machine);
    ap::nav_field::costs costs;
    costs.border = rules.border;
    nav->solve(*map, zone, -3.0f, 26.0f, costs);
    ap::boat_state s;
    s.p = {1.5f, 4.3f}; // on the ledge, over the machine
    s.gravity = true;
    ASSERT_TRUE(finder->find(s, rules, *map, *nav, zone, rs));
    int hurts = 0, off_route = 0;
    const int frames = replay(s, zone, hurts, off_route);
    EXPECT_GE(frames, 0) << "the route does not get there";
    EXPECT_EQ(hurts, 0);
    EXPECT_EQ(off_route, 0);
    EXPECT_LE(frames, finder->frames());
}

TEST_F(route_fixture, AZoneWalledOffIsNoRouteAndTheSearchStopsAtItsBudget) {
    map->reset(-3.0f, 30.0f);
    map->add(box({-3.0f, -3.0f}, {3.0f, -0.5f}));
    const glm::vec2 machine{0.0f, 6.0f};
    const ap::goal_zone zone = ap::delivery_zone(machine);
    // A box round the zone, closed on every side.
    map->add(box({-1.5f, 6.0f}, {1.5f, 6.4f}));
    map->add(box({-1.5f, 9.0f}, {1.5f, 9.4f}));
    map->add(box({-1.5f, 6.0f}, {-1.1f, 9.4f}));
    map->add(box({1.1f, 6.0f}, {1.5f, 9.4f}));
    nav->solve(*map, zone, -3.0f, 26.0f, ap::nav_field::costs{});
    ap::boat_state s;
    s.p = {-2.0f, 0.5f};
    rs.max_expansions = 5000;
    EXPECT_FALSE(finder->find(s, rules, *map, *nav, zone, rs));
    EXPECT_LE(finder->expansions(), 5000);
    EXPECT_EQ(finder->frames(), 0);
}

// The doors as the game builds them: a shut one as high as its leaves, an
// open one's leaves still reaching into the corridor at its sides.
TEST(AutopilotCourseReader, DoorsAreAsHighAsTheirLeavesAndOpenLeavesStayAtTheSides) {
    engine::log_set_min_level(engine::log_level::warning);
    engine::context ctx(engine::preference_store::open_in_memory());
    ctx.headless = true;
    ctx.audio_disabled = true;
    content::register_scenes(ctx);
    ASSERT_TRUE(ctx.load_scene("game"));
    game::G* g = game::G::AME.get();
    ASSERT_TRUE(g && g->WORLD && g->WORLD->parts.size() == 2);
    for (int i = 0; i < content::frames_to_first_level; ++i)
        ctx.run_frame(1.0 / 60);
    content::open_level(*g, 1, false); // nothing for the claw: the door out opens
    for (int i = 0; i < 120; ++i)
        ctx.run_frame(1.0 / 60);
    game::world_part& lower = *g->WORLD->parts[0];
    game::world_part& upper = *g->WORLD->parts[1];
    ASSERT_TRUE(lower.GATE && upper.GATE);
    ASSERT_EQ(upper.GATE->gate_phase, 1.0f);
    ASSERT_LT(lower.GATE->gate_phase, 0.97f); // shut under the boat

    auto map = std::make_unique<ap::course_map>();
    ap::course_reader reader;
    reader.update(*map, *g->WORLD);
    reader.set_doors(*map, *g->WORLD);
    // The leaves are 0.4 high: a point 0.19 under the shut door's middle is
    // in it, across the whole corridor.
    const float shut_y = lower.GATE->transform().position().y;
    for (float x : {-1.9f, 0.0f, 1.9f})
        EXPECT_LT(map->door_distance({x, shut_y - 0.19f}), 0.0f) << "x " << x;
    EXPECT_GT(map->door_distance({0.0f, shut_y - 0.5f}), 0.2f);
    // Wide open, the middle is free and the leaves start 1.8 out.
    const float open_y = upper.GATE->transform().position().y;
    EXPECT_GT(map->door_distance({0.0f, open_y}), 1.5f);
    EXPECT_NEAR(map->door_distance({1.0f, open_y}), 0.8f, 0.05f);
    EXPECT_NEAR(map->door_distance({-1.0f, open_y}), 0.8f, 0.05f);
    EXPECT_LT(map->door_distance({2.0f, open_y}), 0.0f);
    engine::log_set_min_level(engine::log_level::info);
}

// A bonus part is left only through its gift: the bot rises to the parcel,
// waits while it opens, answers the gift's buttons if it is an item, and the
// gift's flash takes it back to the level it came from.
TEST(AutopilotBonusPart, TheBotFliesToTheGiftAndComesBackToItsLevel) {
    engine::log_set_min_level(engine::log_level::warning);
    engine::context ctx(engine::preference_store::open_in_memory());
    ctx.headless = true;
    ctx.audio_disabled = true;
    ap::options o;
    o.play = true;
    o.start_level = 5;
    ap::autopilot bot(o);
    bot.begin(ctx);
    ctx.set_input_source(&bot);
    content::register_scenes(ctx);
    ASSERT_TRUE(ctx.load_scene("game"));
    game::G* g = game::G::AME.get();
    ASSERT_TRUE(g && g->WORLD);
    for (int i = 0; i < content::frames_to_first_level; ++i)
        ctx.run_frame(1.0 / 60);
    content::open_level(*g, 5, true);
    ctx.run_frame(1.0 / 60);
    ASSERT_TRUE(g->WORLD->parts[0]->BONUS);
    const std::int64_t coins_before = g->PL->coins.count;
    bool waited = false;
    int frames = 0;
    for (; frames < 60 * 60 && g->WORLD->parts[0]->BONUS; ++frames) {
        ctx.run_frame(1.0 / 60);
        bot.frame_done(ctx, 0.0); // the app's books step, as a run makes it
        waited = waited || g->WORLD->wait_parcel();
    }
    EXPECT_FALSE(g->WORLD->parts[0]->BONUS) << "still in the bonus part after a minute";
    EXPECT_TRUE(waited) << "the gift never caught the boat";
    EXPECT_EQ(g->WORLD->parts[0]->ID, 5);
    EXPECT_EQ(g->PL->cur_lvl, 5);
    // An item gift was answered once; a coin gift paid into the bank.
    const int answers = bot.tally().star_gifts_accepted + bot.tally().star_gifts_declined;
    EXPECT_TRUE(answers == 1 || g->PL->coins.count > coins_before)
        << answers << " answers, coins " << coins_before << " -> " << g->PL->coins.count;
    EXPECT_EQ(bot.tally().bonus_levels, 1);
    engine::log_set_min_level(engine::log_level::info);
}

// The bot playing one real level from a fresh store, as a run of the game
// does, for at most `max_frames`.
struct level_flight {
    int frames = 0;
    bool cleared = false;
    bool carried = false; // it held the garbage at some point
    int losses = 0;
    ap::goal_kind goal = ap::goal_kind::none; // where it was going at the end
};

level_flight fly_level(int level, int max_frames) {
    engine::log_set_min_level(engine::log_level::warning);
    level_flight out;
    {
        engine::context ctx(engine::preference_store::open_in_memory());
        ctx.headless = true;
        ctx.audio_disabled = true;
        ap::options o;
        o.play = true;
        o.start_level = level;
        ap::autopilot bot(o);
        bot.begin(ctx);
        ctx.set_input_source(&bot);
        content::register_scenes(ctx);
        if (ctx.load_scene("game")) {
            game::G* g = game::G::AME.get();
            for (; g && g->PL && out.frames < max_frames && g->PL->cur_lvl == level; ++out.frames) {
                ctx.run_frame(1.0 / 60);
                bot.frame_done(ctx, 0.0);
                out.carried = out.carried || bot.goal() == ap::goal_kind::deliver;
            }
            out.cleared = g && g->PL && g->PL->cur_lvl == level + 1;
        }
        out.losses = bot.tally().losses;
        out.goal = bot.goal();
    }
    engine::log_set_min_level(engine::log_level::info);
    return out;
}

// A real level whose machine stands where the garbage under the boat catches
// on the roof's corners: a bot that planned its way for the hull alone
// hovered beside the machine, the garbage on a corner, until the level's two
// minutes ran out. Stalled there, it now brings the garbage down onto the
// roof.
TEST(AutopilotDelivery, TheBotGetsTheGarbageIntoAMachineWhoseRoofCatchesIt) {
    // The old bot gave the level up after two minutes; this one has a
    // minute and a half, a loss or two included.
    const level_flight f = fly_level(98, 60 * 90);
    EXPECT_TRUE(f.carried) << "never held the garbage";
    EXPECT_TRUE(f.cleared) << "level not cleared in " << f.frames << " frames, on the way to "
                           << static_cast<int>(f.goal);
    EXPECT_LE(f.losses, 2);
}

// A real level whose bottle lies on a shelf by the border: the planner flew
// to and fro beside it for the level's two minutes. Stalled, the bot now
// finds a route up onto the shelf.
TEST(AutopilotDelivery, AStalledBotFindsARouteToGarbageOnAShelf) {
    const level_flight f = fly_level(33, 60 * 45);
    EXPECT_TRUE(f.cleared) << "level not cleared in " << f.frames << " frames, on the way to "
                           << static_cast<int>(f.goal);
    EXPECT_EQ(f.losses, 0);
}

// ---- the planner on real levels -------------------------------------------

// A headless game scene with a level laid out, and the model boat flying it
// the way the bot plays: to the garbage, the garbage to the machine, then out
// through the gate. The claw, the machine and the doors are stood in for by
// the model: reaching a zone counts as what the game does there.
class model_flight {
public:
    explicit model_flight(int level) : ctx_(engine::preference_store::open_in_memory()) {
        engine::log_set_min_level(engine::log_level::warning);
        ctx_.headless = true;
        ctx_.audio_disabled = true;
        content::register_scenes(ctx_);
        ok_ = ctx_.load_scene("game");
        game::G* g = game::G::AME.get();
        ok_ = ok_ && g && g->WORLD && g->WORLD->parts.size() == 2;
        if (!ok_) return;
        for (int i = 0; i < content::frames_to_first_level; ++i)
            ctx_.run_frame(1.0 / 60);
        content::open_level(*g, level, false);
    }
    ~model_flight() { engine::log_set_min_level(engine::log_level::info); }

    struct result {
        int frames = -1; // to the far side of the gate; -1: never
        int hurts = 0;   // steps in which the dome knocked into a wall too fast
        bool garbage = false, delivered = false;
    };

    result fly(int max_frames) {
        result r;
        if (!ok_) return r;
        game::world_controller& world = *game::G::AME->WORLD;
        game::world_part& lower = *world.parts[0];
        game::world_part& upper = *world.parts[1];
        reader_.update(*map_, world);
        const bool has_garbage = lower.garbage_count > 0 && lower.platform_points.size() >= 2;
        glm::vec2 garbage{0.0f}, machine{0.0f};
        if (has_garbage) {
            garbage = xy(lower.platform_points.front()) + glm::vec2(0.0f, 0.15f);
            machine = xy(lower.platform_points.back());
            // The machine stands on its platform: 1.2 wide, 0.8 high.
            ap::outline m;
            m.count = 4;
            m.points = {machine + glm::vec2(-0.6f, 0.0f), machine + glm::vec2(0.6f, 0.0f),
                        machine + glm::vec2(0.6f, 0.8f), machine + glm::vec2(-0.6f, 0.8f)};
            map_->add(m);
        }
        const float gate_y = upper.TR->position().y;
        ap::boat_state s;
        s.p = xy(lower.TR->position()) + glm::vec2(0.0f, 0.8f);
        int stage = has_garbage ? 0 : 2;
        if (std::getenv("AUTOPILOT_PROBE"))
            for (float y = s.p.y; y < s.p.y + 3; y += 0.1f)
                std::printf("  probe y %.2f: d %.2f door %.2f static %.2f\n", y, map_->distance({s.p.x, y}),
                            map_->door_distance({s.p.x, y}), map_->static_distance({s.p.x, y}));
        int hold = 0;
        for (int f = 0; f < max_frames; ++f) {
            map_->clear_doors();
            map_->add_door(door(xy(lower.TR->position()).y)); // shut under the boat
            if (stage < 2) map_->add_door(door(gate_y));
            const ap::goal_zone zone = stage == 0   ? ap::claim_zone(garbage)
                                       : stage == 1 ? ap::delivery_zone(machine)
                                                    : ap::gate_zone(gate_y);
            if (f == 0 || stage != solved_stage_) {
                const float lo = std::min(s.p.y, zone.center().y) - 5,
                            hi = std::max(s.p.y, zone.center().y) + 5;
                nav_->solve(*map_, zone, lo, hi, ap::nav_field::costs{});
                solved_stage_ = stage;
            }
            settings_.cargo = stage == 1;
            if (const char* d = std::getenv("AUTOPILOT_DEPTH")) settings_.depth = std::atoi(d);
            if (const char* d = std::getenv("AUTOPILOT_STEPS")) settings_.decision_steps = std::atoi(d);
            if (const char* d = std::getenv("AUTOPILOT_BEAM")) settings_.beam = std::atoi(d);
            if (const char* d = std::getenv("AUTOPILOT_COAST")) settings_.coast_steps = std::atoi(d);
            if (hold > 0) {
                --hold; // the claw or the machine holds the boat
                continue;
            }

            const ap::plan_result pr = plan_.choose(s, rules_, *map_, *nav_, zone, settings_);
            const ap::move m = pr.first;
            if (std::getenv("AUTOPILOT_TRACE"))
                std::printf("  plan %.2f %.2f %.2f reaches %d safe %d\n", pr.by_first[0], pr.by_first[1],
                            pr.by_first[2], pr.reaches, pr.safe);
            ap::step(s, rules_);
            if (m != ap::move::none) ap::push(s, rules_, ap::push_side(m));
            const auto touch = ap::planner::contact(*map_, s, rules_, settings_);
            path_.push_back(s.p);
            if (zones_.size() <= static_cast<std::size_t>(stage)) zones_.push_back(zone);
            if (touch == ap::planner::touch::hurt) ++r.hurts;
            if (std::getenv("AUTOPILOT_TRACE"))
                std::printf("  %d stage %d p %.2f %.2f v %.2f %.2f move %d touch %d clear %.2f nav %.2f\n", f,
                            stage, s.p.x, s.p.y, s.v.x, s.v.y, static_cast<int>(m), static_cast<int>(touch),
                            ap::planner::clearance(*map_, s.p, settings_), nav_->cost(s.p));
            if (!zone.contains(s.p)) continue;
            if (stage == 0) {
                // Caught, and pulled free where it was caught.
                r.garbage = true;
                s.v = {0.0f, 0.0f};
                hold = 20;
            } else if (stage == 1) {
                r.delivered = true;
                s.p = machine + glm::vec2(0.0f, 2.0f);
                s.v = {0.0f, 0.0f};
                hold = 20;
            } else {
                r.frames = f;
                return r;
            }
            ++stage;
        }
        return r;
    }

    bool ok() const { return ok_; }

    // A picture of the map, the zones and the flight, for a look at a level
    // that went wrong (AUTOPILOT_MAP=FILE.ppm).
    void picture(const char* file) const {
        constexpr float px = 0.05f;
        const int w = static_cast<int>(5.6f / px), h = static_cast<int>((map_->y_max() - map_->y_min()) / px);
        std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const glm::vec2 p{-2.8f + (i + 0.5f) * px, map_->y_max() - (j + 0.5f) * px};
                const float d = map_->distance(p);
                unsigned char* c = &rgb[(static_cast<std::size_t>(j) * w + i) * 3];
                const auto v = static_cast<unsigned char>(d < 0 ? 0 : d < 0.5f ? 60 : d < 1.0f ? 110 : 160);
                c[0] = c[1] = c[2] = v;
                for (const auto& z : zones_)
                    if (z.contains(p)) c[0] = 255;
            }
        for (const glm::vec2 q : path_) {
            const int i = static_cast<int>((q.x + 2.8f) / px),
                      j = static_cast<int>((map_->y_max() - q.y) / px);
            if (i < 0 || i >= w || j < 0 || j >= h) continue;
            unsigned char* c = &rgb[(static_cast<std::size_t>(j) * w + i) * 3];
            c[0] = 0;
            c[1] = 255;
            c[2] = 0;
        }
        if (FILE* f = std::fopen(file, "wb")) {
            std::fprintf(f, "P6 %d %d 255\n", w, h);
            std::fwrite(rgb.data(), 1, rgb.size(), f);
            std::fclose(f);
        }
    }

private:
    std::vector<glm::vec2> path_;
    std::vector<ap::goal_zone> zones_;

    static glm::vec2 xy(engine::vec3 v) { return {v.x, v.y}; }
    static ap::outline door(float y) {
        ap::outline o;
        o.count = 4;
        o.points = {glm::vec2{-2.8f, y - 0.17f}, {2.8f, y - 0.17f}, {2.8f, y + 0.17f}, {-2.8f, y + 0.17f}};
        return o;
    }

    engine::context ctx_;
    bool ok_ = false;
    std::unique_ptr<ap::course_map> map_ = std::make_unique<ap::course_map>();
    std::unique_ptr<ap::nav_field> nav_ = std::make_unique<ap::nav_field>();
    ap::course_reader reader_;
    ap::planner plan_;
    ap::boat_rules rules_;
    ap::plan_settings settings_;
    int solved_stage_ = -1;
};

// Two real courses flown end to end, an easy level and a hard one, in the
// model; the stand-ins for the claw and the machine are too rough for the
// garbage road, which the integration tests fly in the real game.
// AUTOPILOT_LEVELS="FROM TO" flies a range instead and prints each.
TEST(AutopilotModelFlight, FliesRealLevelsWithoutAKnock) {
    std::vector<int> levels = {0, 20};
    if (const char* range = std::getenv("AUTOPILOT_LEVELS")) {
        int from = 0, to = 0;
        if (std::sscanf(range, "%d %d", &from, &to) == 2) {
            levels.clear();
            for (int l = from; l <= to; ++l)
                levels.push_back(l);
        }
    }
    int failed = 0;
    for (int level : levels) {
        model_flight flight(level);
        ASSERT_TRUE(flight.ok());
        const model_flight::result r = flight.fly(60 * 90);
        if (const char* file = std::getenv("AUTOPILOT_MAP")) flight.picture(file);
        // One knock cracks the dome, the second breaks it.
        const bool good = r.frames >= 0 && r.hurts <= 1;
        if (!good) ++failed;
        if (levels.size() > 2 || !good)
            std::printf("level %d: %s frames %d hurts %d garbage %d delivered %d\n", level,
                        good ? "ok" : "FAILED", r.frames, r.hurts, r.garbage, r.delivered);
        if (levels.size() <= 2) {
            EXPECT_GE(r.frames, 0) << "level " << level;
            EXPECT_LE(r.hurts, 1) << "level " << level;
        }
    }
    if (levels.size() > 2) std::printf("%d of %zu levels failed\n", failed, levels.size());
}

// ---- the report -------------------------------------------------------------

TEST(AutopilotReport, FieldNamesAndRanges) {
    ap::run_tally t;
    t.levels[3] = {2, true, false};
    t.levels[24] = {1, false, true};
    t.levels[25] = {1, true, false};
    t.losses = 1;
    t.parcels_opened = 2;
    t.bonus_levels = 1;
    t.star_gifts_accepted = 1;
    t.coins_banked = 120;
    t.frames = 600;
    t.game_seconds = 10;
    ap::frame_time_histogram h;
    for (int k = 0; k < 99; ++k)
        h.add(0.002);
    h.add(0.020);
    EXPECT_EQ(ap::report_json(t, h),
              "{\n"
              "  \"levels_attempted\": 3,\n"
              "  \"levels_cleared\": 2,\n"
              "  \"losses\": 1,\n"
              "  \"parcels_opened\": 2,\n"
              "  \"bonus_levels\": 1,\n"
              "  \"star_gifts_accepted\": 1,\n"
              "  \"star_gifts_declined\": 0,\n"
              "  \"coins_banked\": 120,\n"
              "  \"frames\": 600,\n"
              "  \"game_seconds\": 10,\n"
              "  \"sim_ms\": {\"median\": 2.0005, \"p99\": 2.0005},\n"
              "  \"ranges\": [\n"
              "    {\"from\": 0, \"to\": 24, \"levels\": 2, \"attempts\": 3, \"cleared\": 1},\n"
              "    {\"from\": 25, \"to\": 49, \"levels\": 1, \"attempts\": 1, \"cleared\": 1}\n"
              "  ]\n"
              "}\n");
    h.add(0.020);
    EXPECT_DOUBLE_EQ(h.quantile_ms(0.99), 20.0005);
    EXPECT_DOUBLE_EQ(h.quantile_ms(0.5), 2.0005);
}

TEST(AutopilotReport, NegativeLevelsFallInTheirOwnRange) {
    ap::run_tally t;
    t.levels[-1] = {1, true, false};
    const std::string j = ap::report_json(t, ap::frame_time_histogram{});
    EXPECT_NE(j.find("{\"from\": -25, \"to\": -1, \"levels\": 1, \"attempts\": 1, \"cleared\": 1}"),
              std::string::npos)
        << j;
}

} // namespace
