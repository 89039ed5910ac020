// The bot's own pieces: its model of the boat, its map of the course, its
// planner, its report; and the planner flying real levels in the model.
#include "content/autopilot/autopilot.h"
#include "content/autopilot/boat_model.h"
#include "content/autopilot/course_map.h"
#include "content/autopilot/course_reader.h"
#include "content/autopilot/planner.h"
#include "content/autopilot/run_report.h"
#include "content/game_scene.h"
#include "content/level_start.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/vessel/garbage_collector.h"
#include "game/vessel/grab_target.h"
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
            if (ap::planner::contact(*map, s.p, s.v, settings) == ap::planner::touch::hurt) ++hurts;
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

// ---- the report -------------------------------------------------------------

TEST(AutopilotReport, FieldNamesAndRanges) {
    ap::run_tally t;
    t.levels[3] = {2, true, false};
    t.levels[24] = {1, false, true};
    t.levels[25] = {1, true, false};
    t.losses = 1;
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
