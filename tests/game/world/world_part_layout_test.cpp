/*
 * Checks the layout steps of a world part in two styles. Some tests build whole levels through
 * build_level and test properties of the result. Others call reset_for_steps, put hand-made paths,
 * platforms or spots on the part, seed the shared generator and run one numbered step. Where exact
 * draws matter, a second generator with the same seed replays them, so the order of draws is part
 * of what is tested. The inputs and the seed have to be set after the reset and before the step,
 * because the reset activates the part afresh.
 */
#include "world_fixture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::vec3;
using test::world_options;
using test::world_scene;

namespace {

// Garbage, extra coins and healing rest this far above their platform point, while the garbage
// collector stands on the point itself. Positions are compared exactly, so the tests add this same
// vector rather than allowing a tolerance.
const vec3 lift{0, 0.15f, 0};

// Levels whose player level is not hard, so no obstacle cuts the coin line.
const std::vector<int> easy_levels{1, 3, 6, 9, 12, 15, 18, 23, 27, 34, 39, 43, 58};

// Only the transform is handed over, so a bare probe object without a collider can stand in for a
// real piece when a test replays a placement.
bool inside_widened(const engine::transform& box, vec3 q, float margin) {
    return game::G::V3inTRoffset(&box, q, margin);
}

// Keeps the order of the list, so a comparison with an expected list also checks which piece was
// placed first.
std::vector<std::string> names_of(const std::vector<engine::ref<engine::transform>>& list) {
    std::vector<std::string> out;
    for (const auto& t : list)
        out.push_back(t->object().name());
    return out;
}

// Spot i lies at y0 + i * dy, so 81 spots from 0 in steps of 0.5 end at y 40. A count of zero
// gives an empty list, which the tables use for parts without platforms.
std::vector<vec3> line_of_spots(int count, float x = 0, float y0 = 10, float dy = 1) {
    std::vector<vec3> out;
    for (int i = 0; i < count; ++i)
        out.push_back({x, y0 + dy * static_cast<float>(i), 0});
    return out;
}

// Indices of the spots (one unit apart from y = 10) that got a coin.
std::vector<int> coin_indices(const world_scene& w) {
    // Undoes the default spacing of line_of_spots: a coin at y 17 came from spot 7. It gives wrong
    // indices for lines built with another start or step.
    std::vector<int> out;
    for (engine::scene_object* c : w.placed("coin"))
        out.push_back(static_cast<int>(std::lround(c->transform().position().y - 10)));
    // The coins come in the order of the part's pool list. Sorting puts them in path order, which
    // the checks on first coin, runs and gaps depend on.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(WorldPartPlatforms, SitUnderPushPointsClearOfThePath) {
    world_scene w;
    std::size_t total = 0;
    for (int id : easy_levels) {
        SCOPED_TRACE("ID " + std::to_string(id));
        w.build_level(id);
        const auto& pp = w.part->platform_points;
        total += pp.size();
        // The walls list starts with the platforms, in the same order as platform_points, so piece
        // i belongs to point i. Rocks and obstacles follow after them.
        ASSERT_GE(w.part->walls.size(), pp.size());
        for (std::size_t i = 0; i < pp.size(); ++i) {
            const vec3 top = pp[i] + vec3{0, 0.75f, 0};
            EXPECT_NE(std::find(w.part->vel_points.begin(), w.part->vel_points.end(), top),
                      w.part->vel_points.end());
            const engine::transform& piece = *w.part->walls[i];
            const vec3 s = piece.local_scale();
            EXPECT_GE(s.x, 1.1f);
            EXPECT_LE(s.x, 1.5f);
            EXPECT_GE(s.y, 0.5f);
            EXPECT_LE(s.y, 1.0f);
            EXPECT_NEAR(piece.euler_angles().z, 0, 1e-4f);
            // A platform point marks the upper face, 0.75 below its push point. With a push point
            // at y 12 and a height of 0.8, the centre is 12 - (0.4 + 0.75) = 10.85 and the top is
            // 11.25.
            EXPECT_NEAR(piece.position().y + 0.5f * s.y, pp[i].y, 1e-4f) << "its top is the platform point";
            for (const vec3& q : w.part->way_points)
                EXPECT_FALSE(inside_widened(piece, q, 0.49f));
            // Only earlier points are compared, because a piece is tested against the platforms
            // that stood when it was placed. A later point may still fall within the margin of an
            // earlier piece.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(inside_widened(piece, pp[j], 0.49f));
        }
    }
    // Every check above sits in a loop over the platforms, so the test would pass on levels that
    // have none. This total rules that out.
    EXPECT_GT(total, 10u);
}

TEST(WorldPartPlatforms, DrawHeightThenWidthForEveryPushPoint) {
    world_scene w;
    w.build_level(23);
    // These have to be copies: the reset below activates the part afresh, and references would
    // follow its lists instead of keeping this path.
    const std::vector<vec3> way = w.part->way_points, vel = w.part->vel_points;
    ASSERT_GT(vel.size(), 2u);
    w.reset_for_steps();
    w.part->way_points = way;
    w.part->vel_points = vel;
    // Seeding comes after the reset, so whatever is drawn while the part is activated cannot shift
    // the sequence that step 2 sees.
    w.ctx().random.seed(4242);
    w.step(2);

    engine::random d(4242);
    engine::transform& probe = w.scene().create("probe").transform();
    std::vector<vec3> tops;
    std::vector<vec3> scales;
    for (const vec3& v : vel) {
        // Both draws are made before the room is tested, so a rejected push point uses up two
        // numbers as well. Skipping them for a rejected point would shift the size of every later
        // platform.
        const float h = d.range(0.5f, 1.0f);
        const float sx = d.range(1.1f, 1.5f);
        probe.set_local_scale({sx, h, 1});
        probe.set_position({v.x, v.y - (0.5f * h + 0.75f), v.z});
        bool free = true;
        for (const vec3& q : way)
            free = free && !inside_widened(probe, q, 0.49f);
        for (const vec3& q : tops)
            free = free && !inside_widened(probe, q, 0.49f);
        if (!free) continue;
        tops.push_back({v.x, v.y - 0.75f, v.z});
        scales.push_back({sx, h, 1});
    }
    ASSERT_FALSE(tops.empty());
    EXPECT_EQ(w.part->platform_points, tops);
    ASSERT_EQ(w.part->walls.size(), scales.size());
    for (std::size_t i = 0; i < scales.size(); ++i)
        EXPECT_EQ(w.part->walls[i]->local_scale(), scales[i]);
    // Each platform adds one to the counter that the rock and obstacle steps compare with the
    // limit, so platforms use up part of that allowance.
    EXPECT_EQ(w.part->obstacle_coint, static_cast<int>(tops.size()));
}

TEST(WorldPartRocks, ProbesKeepThePathClearByTheMargin) {
    world_options o;
    o.margin = engine::curve::constant(0.8f);
    world_scene w(o);
    std::size_t rocks = 0;
    for (int id : easy_levels) {
        SCOPED_TRACE("ID " + std::to_string(id));
        w.build_level(id);
        ASSERT_EQ(w.part->w_offset, 0.8f);
        // Everything after the platforms is a rock here, since the easy levels get no obstacles,
        // whose unit size and placing follow other rules.
        const std::size_t first_rock = w.part->platform_points.size();
        for (std::size_t i = first_rock; i < w.part->walls.size(); ++i) {
            const engine::transform& rock = *w.part->walls[i];
            for (const vec3& q : w.part->way_points)
                ASSERT_FALSE(inside_widened(rock, q, 0.8f)) << "rock " << i;
            const vec3 s = rock.local_scale();
            EXPECT_GE(std::min(s.x, s.y), 1.0f);
            EXPECT_LE(std::max(s.x, s.y), 6.0f);
            const float angle = rock.euler_angles().z;
            // The angle is drawn as a whole number of degrees. The tolerance covers what is lost
            // when it is read back from the transform as an Euler angle.
            EXPECT_NEAR(angle, std::round(angle), 2e-3f) << "whole degrees";
            ++rocks;
        }
        EXPECT_EQ(w.part->obstacle_coint, static_cast<int>(w.part->walls.size()));
    }
    EXPECT_GT(rocks, 100u);
}

TEST(WorldPartRocks, EachStepDrawsAngleSizeThenPlaceAsItsTableSays) {
    world_scene w;
    // The level only supplies a believable path. The copies are moved three units to the left and
    // put back before each step, so that all six steps work on the same input.
    w.build_level(17);
    // A real path, moved aside so that the wide rocks find room as well.
    std::vector<vec3> way = w.part->way_points, vel = w.part->vel_points;
    ASSERT_FALSE(vel.empty());
    for (vec3& q : way)
        q.x -= 3;
    for (vec3& q : vel)
        q.x -= 3;
    engine::transform& probe = w.scene().create("probe").transform();
    const vec3 o = w.origin();

    // One row for each rock step, with the range from which both width and height are drawn. Where
    // the rock goes differs more between the steps, so that lives in the switch below.
    struct rule {
        int step;
        float lo, hi;
    };
    for (rule r : {rule{3, 4, 6}, rule{4, 1, 1.5f}, rule{5, 2, 4}, rule{6, 1.5f, 2.5f}, rule{7, 2, 4},
                   rule{8, 1.5f, 2.5f}}) {
        SCOPED_TRACE("step " + std::to_string(r.step));
        w.reset_for_steps();
        w.part->way_points = way;
        w.part->vel_points = vel;
        w.part->w_offset = 0.6f;
        w.ctx().random.seed(300 + r.step);
        w.step(r.step);

        // Replayed from the table: angle, width, height, then the place.
        engine::random d(300 + r.step);
        std::vector<test::pose> want;
        // The place is passed as a function because its draws must come after those of angle and
        // size; a ready-made value would be drawn too early. A try that hits the path returns
        // without an entry, yet its numbers stay used up. Rocks are not tested against each other,
        // so overlapping ones are both expected.
        auto attempt = [&](auto place) {
            const float angle = static_cast<float>(d.range(0, 360));
            const float sx = d.range(r.lo, r.hi), sy = d.range(r.lo, r.hi);
            probe.set_euler_angles({0, 0, angle});
            probe.set_local_scale({sx, sy, 1});
            probe.set_position(place());
            for (const vec3& q : way)
                if (inside_widened(probe, q, 0.6f)) return;
            want.push_back({probe.position(), probe.euler_angles(), probe.local_scale()});
        };
        const float rise = way.back().y - o.y;
        // The integer range leaves out its upper end, so the draw is 0 or 1 and the result is -1
        // for left or 1 for right.
        auto side = [&] { return static_cast<float>(2 * d.range(0, 2) - 1); };
        switch (r.step) {
        case 3:
            // One try per whole unit of height. With a rise of 20.5 the bound is 17, so k runs
            // from 4 to 16, which makes 13 tries. Step 4 stops two units higher and runs from 4 to
            // 18.
            for (int k = 4; k < static_cast<int>(rise - 3); ++k)
                attempt([&] { return vec3{o.x + (d.range(0, 2) != 0 ? 2.5f : -2.5f), o.y + k, o.z}; });
            break;
        case 4:
            for (int k = 4; k < static_cast<int>(rise - 1); ++k)
                attempt([&] { return vec3{o.x + d.range(-2.0f, 2.0f), o.y + k, o.z}; });
            break;
        case 5:
        case 7:
            // Steps 5 and 7 share one placing rule and differ in their anchors: step 5 tries every
            // push point, step 7 every fifth way point. The side is drawn before the distance,
            // which is why it has a statement of its own.
            for (std::size_t i = 0; i < (r.step == 5 ? vel.size() : way.size()); i += (r.step == 5 ? 1 : 5)) {
                const vec3 a = r.step == 5 ? vel[i] : way[i];
                attempt([&] {
                    const float s = side();
                    return vec3{a.x + d.range(2.5f, 4.5f) * s, a.y, a.z};
                });
            }
            break;
        default:
            for (std::size_t i = 0; i < (r.step == 6 ? vel.size() : way.size()); i += (r.step == 6 ? 1 : 5)) {
                const vec3 a = r.step == 6 ? vel[i] : way[i];
                attempt([&] {
                    // The factor 2 * f - 1 runs from -1 to 2, so these rocks lean to the right: f
                    // = 0 with a distance of 3 gives 3 to the left, f = 1.5 gives 6 to the right.
                    // Near f = 0.5 the rock lands on its anchor, and the path test then drops it.
                    const float f = d.range(0.0f, 1.5f);
                    const float dist = r.step == 6 ? d.range(2.5f, 4.5f) : d.range(2.0f, 4.0f);
                    return vec3{a.x + dist * (2 * f - 1), a.y, a.z};
                });
            }
        }
        // Without a single expected rock the comparison would hold for a step that does nothing.
        ASSERT_FALSE(want.empty());
        ASSERT_EQ(w.part->walls.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            const engine::transform& got = *w.part->walls[i];
            EXPECT_NEAR(glm::distance(got.position(), want[i].position), 0, 1e-4f) << i;
            EXPECT_NEAR(got.euler_angles().z, want[i].euler.z, 1e-3f) << i;
            EXPECT_EQ(got.local_scale(), want[i].scale) << i;
        }
    }
}

// The limits checked here are those of step 4: sizes from 1 to 1.5, at most two units from the
// middle, at whole units of height from 4 up. The size tells the steps apart, since the other rock
// steps draw from ranges that begin at 1.5 or more.
TEST(WorldPartRocks, BonusPartsGetOnlyTheNarrowRocksAlongTheMiddle) {
    world_scene w;
    std::size_t rocks = 0;
    for (int i = 0; i < 8; ++i) {
        w.ctx().time.time = 2.0 + i;
        w.build_level(easy_levels[static_cast<std::size_t>(i)], true, /*bonus=*/true);
        const vec3 o = w.origin();
        for (std::size_t k = w.part->platform_points.size(); k < w.part->walls.size(); ++k) {
            const engine::transform& rock = *w.part->walls[k];
            const vec3 s = rock.local_scale();
            EXPECT_GE(std::min(s.x, s.y), 1.0f);
            EXPECT_LE(std::max(s.x, s.y), 1.5f);
            EXPECT_LE(std::abs(rock.position().x - o.x), 2.0f + 1e-4f);
            const float up = rock.position().y - o.y;
            EXPECT_NEAR(up, std::round(up), 1e-3f);
            EXPECT_GE(up, 4.0f - 1e-3f);
            ++rocks;
        }
    }
    EXPECT_GT(rocks, 20u);
}

TEST(WorldPartRocks, ObstacleLimitBoundsTheRocksButNotThePlatforms) {
    for (int limit : {0, 6, 20}) {
        world_scene w;
        w.part->obstacle_limit = limit;
        for (int id : {3, 9, 27}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + " ID " + std::to_string(id));
            w.build_level(id);
            const int platforms = static_cast<int>(w.part->platform_points.size());
            const int pieces = w.part->obstacle_coint;
            EXPECT_EQ(pieces, static_cast<int>(w.part->walls.size()));
            // Platforms alone may reach or pass the limit. Then at most one wide rock can follow,
            // recognised by a width of at least 4. When the platforms stay below the limit, the
            // later steps fill the part up to exactly that number.
            if (platforms >= limit) {
                // The platforms ignore the limit; the wide rocks test it after their first try.
                EXPECT_LE(pieces, platforms + 1);
                if (pieces == platforms + 1) {
                    EXPECT_GE(w.part->walls.back()->local_scale().x, 4.0f);
                }
            } else {
                EXPECT_EQ(pieces, limit);
            }
        }
    }
}

TEST(WorldPartRocks, TheWideRocksTestTheLimitAfterEachTryTheOthersBefore) {
    world_scene w;
    // A path far off to the left leaves room for the wide rocks on the right.
    const std::vector<vec3> path = line_of_spots(81, -6, 0, 0.5f);
    // Runs one rock step on the prepared path and returns how many pieces it placed. The argument
    // already presets the counter without adding any walls, so a part that is at its limit can be
    // tested with an empty list.
    auto run = [&](int step, int limit, int already, int seed) {
        w.reset_for_steps();
        w.part->way_points = path;
        w.part->vel_points = line_of_spots(8, -6, 2, 5);
        w.part->obstacle_limit = limit;
        w.part->obstacle_coint = already;
        w.ctx().random.seed(seed);
        w.step(step);
        return static_cast<int>(w.part->walls.size());
    };
    int one_try_placed = 0;
    std::vector<int> unlimited(9, 0);
    for (int seed = 0; seed < 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_EQ(run(3, 3, 0, seed), 3);
        EXPECT_EQ(w.part->obstacle_coint, 3);
        // The counter already stands at the limit, but step 3 looks at it only after a try. That
        // try may still fail for lack of room, so the result is 0 or 1, and the sum over the seeds
        // shows that a rock does get through.
        const int after_full = run(3, 3, 3, seed);
        EXPECT_LE(after_full, 1) << "one try, then the limit ends it";
        one_try_placed += after_full;
        for (int step = 4; step <= 8; ++step)
            EXPECT_EQ(run(step, 3, 3, seed), 0) << "step " << step;
    }
    EXPECT_GT(one_try_placed, 0);
}

TEST(WorldPartRocks, HardLevelsAtTheLimitGetNoObstacles) {
    world_scene w;
    w.g().dbg_only_hard_lvls = true;
    // With no allowance left the obstacle step cannot cut coin spots, although the flag above
    // makes it apply to these levels. The one extra wall accepted below is the first try of the
    // wide rocks.
    w.part->obstacle_limit = 0;
    for (int id : {4, 13, 29}) {
        w.build_level(id);
        EXPECT_LE(w.part->walls.size(), w.part->platform_points.size() + 1);
        // The coin line is whole: every way point left out is near a spot or a platform.
        for (const vec3& q : w.part->way_points) {
            bool near = std::any_of(w.part->coins.begin(), w.part->coins.end(),
                                    [&](const vec3& c) { return glm::distance(c, q) < 1.0f; }) ||
                        std::any_of(w.part->platform_points.begin(), w.part->platform_points.end(),
                                    [&](const vec3& p) { return glm::distance(p, q) < 2.0f; });
            EXPECT_TRUE(near);
        }
    }
}

TEST(WorldPartLayout, NoPushPointMeansNoPlatformsGarbageOrExtras) {
    world_scene w;
    game::world_part_seam::set_dome_broken(*w.part, true);
    for (int id : {3, 8, 15}) {
        SCOPED_TRACE("ID " + std::to_string(id));
        // Without restart mode the layout runs as a task over several frames. That leaves time to
        // move the start of the path once the height of the part is known.
        w.build_level(id, /*restart=*/false);
        // Start the path just under the top: it ends before any push above the start.
        w.part->bottom_offset = w.height() - 2.1f;
        w.frames(40);
        ASSERT_FALSE(w.layout_running());
        ASSERT_FALSE(w.part->way_points.empty());
        EXPECT_TRUE(w.part->vel_points.empty());
        EXPECT_TRUE(w.part->platform_points.empty());
        EXPECT_TRUE(w.part->garbage.empty());
        EXPECT_EQ(w.part->garbage_count, 0);
        EXPECT_TRUE(w.placed("garbage_collector").empty());
        EXPECT_TRUE(w.placed("extra_coin").empty());
        EXPECT_TRUE(w.placed("heal").empty());
        // Garbage and extra coins would raise the goal as well. With neither placed, it has to
        // equal the number of plain coins.
        EXPECT_EQ(w.part->total_coins, static_cast<int>(w.placed("coin").size()));
        // The same part serves the next ID, so the changed offset must not carry over.
        w.part->bottom_offset = 4;
    }
}

TEST(WorldPartGarbage, OneGarbagePieceAndItsCollectorOnPartsWithTwoPlatformsOrMore) {
    // A row gives the platforms and modes going in, then the expected pieces, coin goal, garbage
    // count and collector. Garbage adds 10 to the goal here and each extra coin 25, so two extra
    // coins make 50. For three platforms at y 6, 10 and 14, the garbage lies at 6.15 and the
    // collector stands at 14.
    struct row {
        int platforms;
        bool bonus, only_extracoins;
        std::vector<std::string> grab;
        int total, garbage_count;
        bool collector;
    };
    world_scene w;
    for (const row& r : std::vector<row>{
             {0, false, false, {}, 0, 0, false},
             {1, false, false, {}, 0, 0, false},
             {2, false, false, {"garbage"}, 10, 1, true},
             {3, false, false, {"garbage"}, 10, 1, true},
             {5, false, false, {"garbage"}, 10, 1, true},
             {3, true, false, {}, 0, 0, false},
             {1, false, true, {}, 0, 0, false},
             {2, false, true, {"extra_coin", "extra_coin"}, 50, 0, false},
             {4, false, true, {"extra_coin", "extra_coin"}, 50, 0, false},
         }) {
        SCOPED_TRACE(std::to_string(r.platforms) + " platforms, bonus " + std::to_string(r.bonus) +
                     ", extra coins only " + std::to_string(r.only_extracoins));
        w.reset_for_steps();
        // The flag belongs to the game object, which outlives the reset, so each row sets it
        // again. BONUS is set after the reset, because the reset builds a part that is not a bonus
        // part.
        w.g().dbg_only_extracoins = r.only_extracoins;
        w.part->BONUS = r.bonus;
        w.part->platform_points = line_of_spots(r.platforms, 0.5f, 6, 4);
        w.step(9);
        EXPECT_EQ(names_of(w.part->garbage), r.grab);
        for (std::size_t i = 0; i < w.part->garbage.size(); ++i)
            EXPECT_EQ(w.part->garbage[i]->position(), w.part->platform_points[i] + lift);
        EXPECT_EQ(w.part->total_coins, r.total);
        EXPECT_EQ(w.part->garbage_count, r.garbage_count);
        auto collectors = w.placed("garbage_collector");
        ASSERT_EQ(collectors.size(), r.collector ? 1u : 0u);
        if (r.collector) {
            EXPECT_EQ(collectors[0]->transform().position(), w.part->platform_points.back());
        }
    }
}

TEST(WorldPartGarbage, FullLevelsWithTwoPlatformsGetGarbageAndNoExtras) {
    world_scene w;
    game::world_part_seam::set_dome_broken(*w.part, true);
    int found = 0;
    for (int id = 1; id < 200 && found < 4; ++id) {
        w.build_level(id);
        // Exactly two platforms are wanted because the extras step places something on ordinary
        // parts only for one or three. The broken dome therefore must not bring a heal here.
        // Hardness is asked for id - 1, the level build_level gives the player.
        if (w.part->platform_points.size() != 2 || game::world_part::is_hard_lvl(id - 1)) continue;
        ++found;
        SCOPED_TRACE("ID " + std::to_string(id));
        EXPECT_EQ(names_of(w.part->garbage), std::vector<std::string>{"garbage"});
        EXPECT_EQ(w.placed("garbage_collector").size(), 1u);
        EXPECT_TRUE(w.placed("extra_coin").empty());
        EXPECT_TRUE(w.placed("heal").empty());
        EXPECT_EQ(w.part->garbage_count, 1);
        EXPECT_EQ(w.part->total_coins, 10 + static_cast<int>(w.placed("coin").size()));
    }
    EXPECT_GT(found, 0);

    w.g().dbg_only_extracoins = true;
    found = 0;
    for (int id = 1; id < 200 && found < 4; ++id) {
        w.build_level(id);
        if (w.part->platform_points.size() < 2) continue;
        ++found;
        SCOPED_TRACE("ID " + std::to_string(id));
        // More than two are allowed: with three platforms the extras step may append another coin
        // or a heal. The first two entries still come from the garbage step, on the first two
        // platforms.
        ASSERT_GE(w.part->garbage.size(), 2u);
        EXPECT_EQ(w.part->garbage[0]->object().name(), "extra_coin");
        EXPECT_EQ(w.part->garbage[1]->object().name(), "extra_coin");
        EXPECT_EQ(w.part->garbage[1]->position(), w.part->platform_points[1] + lift);
        EXPECT_TRUE(w.placed("garbage").empty());
        EXPECT_TRUE(w.placed("garbage_collector").empty());
        EXPECT_EQ(w.part->garbage_count, 0);
    }
    EXPECT_GT(found, 0);
}

TEST(WorldPartExtras, ByPlatformCountAndDome) {
    world_scene w;
    int coins_seen = 0, heals_seen = 0;
    for (std::size_t n : {1u, 2u, 3u, 4u}) {
        for (bool broken : {false, true}) {
            for (int seed = 0; seed < 30; ++seed) {
                SCOPED_TRACE(std::to_string(n) + " platforms, broken " + std::to_string(broken) + ", seed " +
                             std::to_string(seed));
                w.reset_for_steps();
                game::world_part_seam::set_dome_broken(*w.part, broken);
                w.part->platform_points = line_of_spots(static_cast<int>(n), -0.5f, 6, 4);
                w.ctx().random.seed(seed);
                w.step(10);

                // The draw: two times in three an extra coin on a lone platform; one
                // time in three one on the middle of three platforms; healing in the
                // other case only while the dome is broken.
                const int r = engine::random(seed).range(0, 3);
                std::vector<std::string> want;
                // A lone platform is its own target, and with three platforms the middle one is
                // used. For two or four the expected list stays empty whatever the draw says.
                std::size_t at = n == 3 ? 1 : 0;
                if (n == 1)
                    want = r != 0   ? std::vector<std::string>{"extra_coin"}
                           : broken ? std::vector<std::string>{"heal"}
                                    : std::vector<std::string>{};
                if (n == 3)
                    want = r == 0   ? std::vector<std::string>{"extra_coin"}
                           : broken ? std::vector<std::string>{"heal"}
                                    : std::vector<std::string>{};
                EXPECT_EQ(names_of(w.part->garbage), want);
                if (!want.empty()) {
                    EXPECT_EQ(w.part->garbage[0]->position(), w.part->platform_points[at] + lift);
                }
                const bool coin = !want.empty() && want[0] == "extra_coin";
                EXPECT_EQ(w.part->total_coins, coin ? 25 : 0) << "healing is worth nothing";
                coins_seen += coin;
                heals_seen += !want.empty() && !coin;
            }
        }
    }
    EXPECT_GT(coins_seen, 10);
    EXPECT_GT(heals_seen, 10);
}

// A bonus part puts an extra coin on every platform; with exactly three it
// then makes the three-platform draw as well, like any other part.
TEST(WorldPartExtras, BonusPartsCoinEveryPlatformAndThreeMakeTheMiddleDraw) {
    world_scene w;
    int second_coins = 0, heals = 0;
    for (int n : {1, 2, 3, 4}) {
        for (bool broken : {false, true}) {
            for (int seed = 0; seed < 12; ++seed) {
                SCOPED_TRACE(std::to_string(n) + " platforms, broken " + std::to_string(broken) + ", seed " +
                             std::to_string(seed));
                w.reset_for_steps();
                w.part->BONUS = true;
                game::world_part_seam::set_dome_broken(*w.part, broken);
                w.part->platform_points = line_of_spots(n, 0, 6, 4);
                w.ctx().random.seed(seed);
                w.step(10);

                // The sure coins come first, one per platform in order, and the result of the draw
                // is appended. With three platforms and a draw of 0 that makes four coins worth
                // 100, two of them on the middle platform.
                std::vector<std::string> want(static_cast<std::size_t>(n), "extra_coin");
                engine::random r(seed);
                if (n == 3) {
                    if (r.range(0, 3) == 0)
                        want.push_back("extra_coin");
                    else if (broken)
                        want.push_back("heal");
                }
                EXPECT_EQ(names_of(w.part->garbage), want);
                for (int i = 0; i < n; ++i)
                    EXPECT_EQ(w.part->garbage[static_cast<std::size_t>(i)]->position(),
                              w.part->platform_points[static_cast<std::size_t>(i)] + lift);
                if (want.size() > static_cast<std::size_t>(n)) {
                    EXPECT_EQ(w.part->garbage.back()->position(), w.part->platform_points[1] + lift);
                }
                const int coins = static_cast<int>(std::count(want.begin(), want.end(), "extra_coin"));
                // Comparing the next raw number shows that both generators stand at the same
                // point. A draw too many or too few in the step would show up here even when the
                // placed pieces agree.
                EXPECT_EQ(w.part->total_coins, 25 * coins);
                // Only the three-platform draw touches the generator.
                EXPECT_EQ(w.ctx().random.next_u32(), r.next_u32());
                second_coins += coins > n;
                heals += want.back() == "heal";
            }
        }
    }
    EXPECT_GT(second_coins, 0);
    EXPECT_GT(heals, 0);
}

TEST(WorldPartGarbage, TheCoinGoalStopsAtTheThirtyTwoBitLimit) {
    world_scene w;
    w.reset_for_steps();
    // The garbage piece raises the goal by coins4trash, which brings it to five below the largest
    // int. The 75 from the extra coins would overflow a signed int, so the sum has to stop at
    // INT_MAX, and the plain coins must leave it there.
    w.pl().coins4trash = INT_MAX - 5;
    w.part->platform_points = line_of_spots(3, 0.5f, 6, 4);
    w.step(9);
    ASSERT_EQ(w.part->garbage_count, 1);
    EXPECT_EQ(w.part->total_coins, INT_MAX - 5);
    w.part->BONUS = true;
    w.step(10); // three extra coins of 25 on top
    EXPECT_EQ(w.part->total_coins, INT_MAX);
    w.part->coins = line_of_spots(20);
    w.step(13);
    EXPECT_FALSE(w.placed("coin").empty());
    EXPECT_EQ(w.part->total_coins, INT_MAX);
}

TEST(WorldPartCoinSpots, OneApartAndTwoFromPlatforms) {
    world_scene w;
    w.g().dbg_show_coins = true;
    for (int id : easy_levels) {
        SCOPED_TRACE("ID " + std::to_string(id));
        w.build_level(id);
        const auto& spots = w.part->coins;
        const auto& way = w.part->way_points;
        const auto& pp = w.part->platform_points;
        ASSERT_FALSE(spots.empty());
        EXPECT_EQ(w.part->temp.size(), spots.size()) << "one marker per spot";
        auto near_platform = [&](vec3 q) {
            return std::any_of(pp.begin(), pp.end(),
                               [&](const vec3& p) { return glm::distance(p, q) < 2.0f; });
        };
        if (!near_platform(way.front())) {
            EXPECT_EQ(spots.front(), way.front());
        }
        // Walks the path once, with k as the next spot expected. A way point becomes a spot when
        // it is at least 1 from all earlier spots and 2 from every platform. Way points at y 0,
        // 0.4, 0.8 and 1.2 with no platform near give spots at 0 and 1.2.
        std::size_t k = 0;
        for (const vec3& q : way) {
            if (k < spots.size() && spots[k] == q) {
                EXPECT_FALSE(near_platform(q));
                for (std::size_t j = 0; j < k; ++j)
                    EXPECT_GE(glm::distance(spots[j], q), 1.0f);
                ++k;
                continue;
            }
            bool near_spot = false;
            for (std::size_t j = 0; j < k; ++j)
                near_spot = near_spot || glm::distance(spots[j], q) < 1.0f;
            EXPECT_TRUE(near_spot || near_platform(q)) << "a free way point became no spot";
        }
        EXPECT_EQ(k, spots.size()) << "spots are way points, in order";
    }
}

TEST(WorldPartCoins, WithoutPlatformsOrWithAWideMarginCoinsAreAlwaysLaid) {
    world_scene w;
    struct row {
        const char* what;
        float margin;
        int platforms;
    };
    for (row r : {row{"no platforms", 0.49f, 0}, row{"margin over 1", 1.2f, 2}}) {
        int with_coins = 0;
        for (int seed = 0; seed < 60; ++seed) {
            SCOPED_TRACE(std::string(r.what) + ", seed " + std::to_string(seed));
            w.reset_for_steps();
            w.part->w_offset = r.margin;
            w.part->coins = line_of_spots(40);
            // The platforms start at y 100, far above the 40 spots, so they matter only by being
            // there. In the second row they would call for the deciding draw, and the wide margin
            // alone takes it away.
            w.part->platform_points = line_of_spots(r.platforms, 3, 100, 5);
            w.ctx().random.seed(seed);
            w.step(13);
            // No deciding draw: the first draw is where the first run starts.
            const int a = engine::random(seed).range(0, 5);
            std::vector<int> got = coin_indices(w);
            // A first draw of 0 ends the laying at once, so one part in five stays without coins
            // even when nothing else decides against them. Draws from 1 to 4 are the index of the
            // first coin.
            if (a == 0) {
                EXPECT_TRUE(got.empty());
            } else {
                ASSERT_FALSE(got.empty());
                EXPECT_EQ(got.front(), a);
                ++with_coins;
            }
            EXPECT_EQ(w.part->total_coins, static_cast<int>(got.size()));
        }
        EXPECT_GT(with_coins, 30);
    }
}

TEST(WorldPartCoins, HowOftenAPartGetsCoins) {
    world_scene w;
    struct row {
        const char* what;
        int garbage, platforms;
        float height;
        double expected; // the chance of at least one coin: the decision, then a first draw that is not 0
    };
    // The last factor 0.8 is the chance that the first draw is not 0. The rows come to 0.72, 0.40
    // and 0.76. Heights 20 and 21 lie on either side of the bound above which a part with garbage
    // gets a second chance.
    for (row r :
         {row{"platforms, no garbage", 0, 1, 30, 0.9 * 0.8}, row{"garbage, short part", 1, 2, 20, 0.5 * 0.8},
          row{"garbage, tall part", 1, 2, 21, (0.5 + 0.5 * 0.9) * 0.8}}) {
        int with_coins = 0;
        const int seeds = 2000;
        for (int seed = 0; seed < seeds; ++seed) {
            w.reset_for_steps();
            w.part->garbage_count = r.garbage;
            w.part->back_root->set_local_scale({1, r.height, 1});
            // Twelve spots are enough: a run may start as late as index 7, and the first one
            // starts at 4 or earlier.
            w.part->coins = line_of_spots(12);
            w.part->platform_points = line_of_spots(r.platforms, 3, 100, 5);
            w.ctx().random.seed(seed * 7919 + 13);
            w.step(13);
            with_coins += !w.placed("coin").empty();
        }
        // With 2000 seeds the share has a standard deviation of about 0.01, so 0.04 leaves room
        // for chance and still tells 0.72 from 0.40.
        EXPECT_NEAR(with_coins / static_cast<double>(seeds), r.expected, 0.04) << r.what;
    }
}

TEST(WorldPartCoins, RunsOfFourToNineWithGapsOfFourToFourteen) {
    world_scene w;
    const int m = 300;
    int parts_with_coins = 0;
    for (int seed = 0; seed < 50; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        w.reset_for_steps();
        w.part->coins = line_of_spots(m);
        w.ctx().random.seed(seed);
        w.step(13);
        std::vector<int> got = coin_indices(w);
        EXPECT_EQ(w.part->total_coins, static_cast<int>(got.size()));
        if (got.empty()) continue;
        ++parts_with_coins;
        EXPECT_GE(got.front(), 1);
        EXPECT_LE(got.front(), 4);
        std::size_t start = 0;
        // The loop goes one past the end so that the last run is closed and measured too. For
        // indices 2, 3, 4, 5, 11 the run that ends at 5 has length 4 and the gap is 11 - 5 - 1 =
        // 5.
        for (std::size_t i = 1; i <= got.size(); ++i) {
            if (i < got.size() && got[i] == got[i - 1] + 1) continue;
            const int length = static_cast<int>(i - start);
            EXPECT_GE(length, 4);
            EXPECT_LE(length, 9);
            // A run that starts at index 295 still has the five spots up to 299, so even a run cut
            // short by the end keeps the minimum length of 4.
            EXPECT_LE(got[start], m - 5) << "no run starts in the last spots";
            if (i < got.size()) {
                const int gap = got[i] - got[i - 1] - 1;
                EXPECT_GE(gap, 4);
                EXPECT_LE(gap, 14);
            }
            start = i;
        }
    }
    EXPECT_GT(parts_with_coins, 25);
}

// Bonus parts lay coins without runs or gaps, from spot 0 on. The rows cover more spots than
// fifty, fewer, and exactly fifty; with 30 spots all 30 are filled.
TEST(WorldPartCoins, BonusPartsFillTheFirstFiftySpots) {
    world_scene w;
    struct row {
        int spots, coins;
    };
    for (row r : {row{80, 50}, row{30, 30}, row{50, 50}}) {
        w.reset_for_steps();
        w.part->BONUS = true;
        w.part->coins = line_of_spots(r.spots);
        w.ctx().random.seed(r.spots);
        w.step(13);
        std::vector<int> got = coin_indices(w);
        ASSERT_EQ(static_cast<int>(got.size()), r.coins) << r.spots << " spots";
        for (int i = 0; i < r.coins; ++i)
            EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
        EXPECT_EQ(w.part->total_coins, r.coins);
    }
}

namespace {

// Walls on both sides of x = 0 between two heights, `half` from the middle.
void corridor(world_scene& w, float half, float y0, float y1, bool left = true, bool right = true) {
    // The boxes are one unit wide, so their centres lie half a unit beyond the inner faces. With
    // half = 2.5 the centres are at -3 and 3 and the free width is 5.
    const float mid = (y0 + y1) / 2, tall = y1 - y0;
    if (left) w.box({-half - 0.5f, mid, 0}, {1, tall});
    if (right) w.box({half + 0.5f, mid, 0}, {1, tall});
}

// Skips as many walls as there are platform points and takes the rest as obstacles. This holds
// only while no rock step has run on the part, since rocks share the same list.
std::vector<vec3> obstacle_spots(const world_scene& w) {
    std::vector<vec3> out;
    for (std::size_t i = w.part->platform_points.size(); i < w.part->walls.size(); ++i)
        out.push_back(w.part->walls[i]->position());
    return out;
}

// The spots lie at x 0.3 while the corridors are centred on 0, so a position tells whether an
// obstacle took the middle or the spot. SetUp turns on the flag for hard levels, without which
// step 12 does nothing on this level. A test that resets the part again has to put the spots back
// itself.
struct WorldPartObstacles : ::testing::Test {
    world_scene w;
    std::vector<vec3> spots = line_of_spots(51, 0.3f, 5, 0.5f); // y 5 .. 30

    void SetUp() override {
        w.g().dbg_only_hard_lvls = true;
        w.reset_for_steps(6);
        w.part->coins = spots;
        w.ctx().random.seed(5);
    }
    // Checks both directions: spots within 0.85 of an obstacle are gone and all others remain. An
    // obstacle at (0, 10) removes the spots at y 9.5, 10 and 10.5, the outer two being about 0.58
    // away, while those at 9 and 11 are about 1.04 away and stay.
    void expect_cut_around(const std::vector<vec3>& at) {
        for (const vec3& s : spots) {
            bool near =
                std::any_of(at.begin(), at.end(), [&](const vec3& p) { return glm::distance(p, s) < 0.85f; });
            bool kept = std::find(w.part->coins.begin(), w.part->coins.end(), s) != w.part->coins.end();
            EXPECT_EQ(kept, !near) << "spot at y " << s.y;
        }
    }
};

} // namespace

TEST_F(WorldPartObstacles, StandInTheMiddleOfWideCorridors) {
    corridor(w, 2.5f, 0, 40);
    w.step(12);
    std::vector<vec3> at = obstacle_spots(w);
    std::vector<float> ys;
    for (const vec3& p : at) {
        EXPECT_NEAR(p.x, 0, 1e-3f) << "the middle of the corridor, not the spot";
        ys.push_back(p.y);
    }
    // Obstacles keep at least 2.5 between them, which is every fifth spot here. From y 5 to 30
    // that gives 25 / 2.5 + 1 = 11.
    EXPECT_EQ(ys, (std::vector<float>{5, 7.5f, 10, 12.5f, 15, 17.5f, 20, 22.5f, 25, 27.5f, 30}));
    EXPECT_EQ(w.part->obstacle_coint, 11);
    for (const auto& o : w.part->walls)
        EXPECT_EQ(o->local_scale(), vec3(1, 1, 1));
    expect_cut_around(at);
}

TEST_F(WorldPartObstacles, StayOutOfCorridorsNarrowerThanFour) {
    corridor(w, 1.7f, 0, 15.25f);
    corridor(w, 2.5f, 15.25f, 40);
    w.step(12);
    std::vector<vec3> at = obstacle_spots(w);
    ASSERT_FALSE(at.empty());
    for (std::size_t i = 0; i < at.size(); ++i) {
        // The corridor is 3.4 wide up to 15.25 and 5 wide above. The exact first height is left
        // open, because a cast circle of radius 1 at the spot on 15.5 still reaches down beside
        // the narrow walls.
        EXPECT_GT(at[i].y, 15.25f);
        if (i > 0) {
            EXPECT_GE(at[i].y - at[i - 1].y, 2.5f);
        }
    }
    expect_cut_around(at);
}

TEST_F(WorldPartObstacles, TakeTheSpotWhereACastFindsNoWall) {
    // The scene's own side colliders stand on both sides, but on a layer the world mask leaves
    // out. To the right the cast therefore meets nothing, there is no middle to compute, and the
    // spot itself is used.
    corridor(w, 2.5f, 0, 40, /*left=*/true, /*right=*/false);
    w.step(12);
    std::vector<vec3> at = obstacle_spots(w);
    ASSERT_EQ(at.size(), 11u);
    for (const vec3& p : at)
        EXPECT_NEAR(p.x, 0.3f, 1e-5f);
}

TEST_F(WorldPartObstacles, KeepThreeFromPlatformsAndStopAtTheLimit) {
    corridor(w, 2.5f, 0, 40);
    w.part->platform_points = {{0.3f, 20, 0}};
    w.step(12);
    std::vector<vec3> at = obstacle_spots(w);
    ASSERT_FALSE(at.empty());
    for (const vec3& p : at)
        EXPECT_GE(glm::distance(p, vec3(0.3f, 20, 0)), 3.0f);

    // The corridor walls are scene objects outside the part, so they survive the reset and need
    // not be built again.
    w.reset_for_steps(6);
    w.part->coins = spots;
    w.part->obstacle_limit = 3;
    w.step(12);
    EXPECT_EQ(obstacle_spots(w).size(), 3u);
    EXPECT_EQ(w.part->obstacle_coint, 3);

    w.reset_for_steps(6);
    w.part->coins = spots;
    // Here the counter is full before the step starts. Nothing may be placed, and the coin line
    // has to stay whole, since spots are removed only around placed obstacles.
    w.part->obstacle_coint = w.part->obstacle_limit;
    w.step(12);
    EXPECT_TRUE(w.part->walls.empty());
    EXPECT_EQ(w.part->coins, spots);
}

TEST_F(WorldPartObstacles, OnBonusPartsKeepClearOfWalls) {
    corridor(w, 1.7f, 0, 40); // a bonus part casts nothing, so narrowness does not matter
    w.part->BONUS = true;
    // The block has no collider. It counts only through its transform in the walls list, which is
    // what a bonus part measures its distance against.
    engine::scene_object& block = w.scene().create("block");
    block.transform().set_position({0.3f, 17, 0});
    w.part->walls.push_back(&block.transform());
    w.step(12);
    std::vector<vec3> at;
    // Index 0 is the block added by hand, so the obstacles begin at 1.
    for (std::size_t i = 1; i < w.part->walls.size(); ++i)
        at.push_back(w.part->walls[i]->position());
    ASSERT_GE(at.size(), 4u);
    for (std::size_t i = 0; i < at.size(); ++i) {
        EXPECT_NEAR(at[i].x, 0.3f, 1e-5f);
        EXPECT_FALSE(inside_widened(block.transform(), at[i], 1.75f)) << at[i].y;
        if (i > 0) {
            EXPECT_GE(at[i].y - at[i - 1].y, 2.5f);
        }
    }
}

TEST_F(WorldPartObstacles, OnlyOnHardLevels) {
    corridor(w, 2.5f, 0, 40);
    // The flag is cleared before the reset. The corridor is wide enough for obstacles, so the
    // level not being hard is the only thing left to keep them out.
    w.g().dbg_only_hard_lvls = false;
    w.reset_for_steps(6);
    w.part->coins = spots;
    w.step(12);
    EXPECT_TRUE(w.part->walls.empty());
    EXPECT_EQ(w.part->coins, spots);
}

namespace {

// A small round probe: a collider no cast starts inside, whatever its origin.
void pin(world_scene& w, vec3 at, float radius) {
    engine::scene_object& o = w.scene().create("pin");
    o.transform().set_position(at);
    o.add_component<engine::circle_collider>().set_radius(radius);
}

} // namespace

// The first cast starts one unit left of the spot. A pin just up and left of
// one spot lies ahead of a circle started there but behind one started at the
// spot itself; both casts then meet it and the spot is given up.
TEST_F(WorldPartObstacles, TheFirstCastStartsOneLeftOfTheSpot) {
    w.box({-3, 20, 0}, {1, 40}); // face at x = -2.5
    w.box({5, 20, 0}, {1, 40});  // face at x = 4.5
    w.part->coins = {{0.3f, 5, 0}, {0.3f, 10, 0}, {0.3f, 15, 0}, {0.3f, 20, 0}};
    // The pin is 0.5 from the spot and from the start of the first cast sideways, and 0.95 above
    // both. That is about 1.07 away, more than 1 + 0.02, so neither circle touches it at the
    // start. Moving toward each other, they meet it with their centres near x -0.57 and 0.17. Both
    // hits lie on the tiny pin, far less than four apart.
    pin(w, {-0.2f, 10.95f, 0}, 0.02f);
    w.step(12);
    std::vector<vec3> at = obstacle_spots(w);
    ASSERT_EQ(at.size(), 3u);
    std::vector<float> ys;
    for (const vec3& p : at) {
        EXPECT_NEAR(p.x, 1.0f, 0.02f) << "half way between the faces";
        ys.push_back(p.y);
    }
    // The faces at -2.5 and 4.5 give a middle of 1.0 at the other three spots. These are at least
    // five apart, so the spacing rule drops none of them, and only the spot at 10 is missing.
    EXPECT_EQ(ys, (std::vector<float>{5, 15, 20}));
}

// Two pins, up right and down left of the spot, each met by one cast only;
// the rule looks at how far apart the two hits are. A pin of radius r at
// (X, Y) from the spot meets a unit circle moving along the spot's height
// where the centres are 1 + r apart, so its hit lies r / (1 + r) of the way
// from the pin's centre toward the circle's.
TEST_F(WorldPartObstacles, TheTwoHitsMustBeFourApart) {
    struct row {
        float apart;
        bool placed;
        float y; // far apart, so each spot sees only its own pins
    };
    for (row r : {row{3.9f, false, 10}, row{4.1f, true, 30}}) {
        SCOPED_TRACE(testing::Message() << "hits " << r.apart << " apart");
        w.reset_for_steps(6);
        const float radius = 0.05f, Y = 0.9f;
        const float k = radius / (1 + radius);
        // The hit lies the fraction k of the way down from the pin's centre to the circle's, so
        // its height is 0.9 * (1 - 0.05 / 1.05), about 0.857.
        const float hy = Y * (1 - k);
        // Works back from the wanted distance. The first root is the sideways offset of a hit that
        // lies apart / 2 from the spot; the second term leads from the hit to the pin's centre.
        // For 3.9 this gives about 1.75 + 0.03 = 1.78, for 4.1 about 1.86 + 0.03 = 1.89.
        const float X =
            std::sqrt(r.apart * r.apart / 4 - hy * hy) + k * std::sqrt((1 + radius) * (1 + radius) - Y * Y);
        const vec3 c{0, r.y, 0};
        // The pins mirror each other through the spot, so the point half way between the two hits
        // is the spot itself, which the last check relies on.
        pin(w, c + vec3{X, Y, 0}, radius);
        pin(w, c - vec3{X, Y, 0}, radius);
        w.part->coins = {c};
        w.step(12);
        std::vector<vec3> at = obstacle_spots(w);
        ASSERT_EQ(at.size(), r.placed ? 1u : 0u);
        if (r.placed) {
            EXPECT_NEAR(glm::distance(at[0], c), 0, 0.02f) << "half way between the hits";
        }
    }
}
