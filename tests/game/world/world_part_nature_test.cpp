#include "world_fixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::vec3;
using test::world_scene;

namespace {

const char* const mushrooms[] = {"nature_mushrooms_v1", "nature_mushrooms_v2", "nature_mushrooms_v3"};

std::vector<vec3> all_mushrooms(const world_scene& w) {
    std::vector<vec3> out;
    for (const char* name : mushrooms)
        for (const vec3& p : w.emitted(name))
            out.push_back(p);
    return out;
}

void clear_effects(world_scene& w) {
    for (const char* name : {"nature_mushrooms_v1", "nature_mushrooms_v2", "nature_mushrooms_v3",
                             "nature_plant", "nature_coral"})
        w.emitter(name).clear();
}

std::vector<vec3> column(int count, float x, float y0) {
    std::vector<vec3> out;
    for (int i = 0; i < count; ++i)
        out.push_back({x, y0 + static_cast<float>(i), 0});
    return out;
}

// A vertical wall whose face toward the middle stands at |x| = face.
engine::scene_object& wall(world_scene& w, float face, int layer = 0) {
    const float sign = face > 0 ? 1.0f : -1.0f;
    return w.box({face + sign * 0.5f, 15, 0}, {1, 30}, layer);
}

} // namespace

TEST(WorldPartMushrooms, GrowOnTheWallFacesBesideEvenSpotsOnly) {
    world_scene w;
    w.reset_for_steps();
    wall(w, -3);
    wall(w, 3);
    w.part->coins = column(11, 0, 2);
    w.ctx().random.seed(77);
    w.step(14);
    EXPECT_FALSE(w.side->active_self()) << "off while the rays look for walls";
    EXPECT_TRUE(w.part->add);

    std::vector<vec3> got = all_mushrooms(w);
    ASSERT_EQ(got.size(), 6u);
    std::vector<float> ys;
    for (const vec3& p : got) {
        // Not on the side colliders at 2.2: they were off.
        EXPECT_NEAR(std::abs(p.x), 3, 1e-4f);
        EXPECT_NEAR(p.z, -0.75f, 1e-6f);
        ys.push_back(p.y);
    }
    std::sort(ys.begin(), ys.end());
    for (std::size_t i = 0; i < ys.size(); ++i)
        EXPECT_NEAR(ys[i], 2.0f + 2.0f * static_cast<float>(i), 1e-4f);

    w.step(15);
    EXPECT_TRUE(w.side->active_self());
}

TEST(WorldPartMushrooms, OneWallMeansOnlyTheSpotsThatDrewItsSide) {
    for (int seed : {1, 2, 3, 40, 41}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        world_scene w;
        w.reset_for_steps();
        wall(w, 3);
        w.part->coins = column(14, 0.5f, 3);
        w.ctx().random.seed(seed);
        w.step(14);

        // Each even spot draws its side; only the side with the wall draws a variant.
        engine::random r(seed);
        std::vector<vec3> want[3];
        for (std::size_t i = 0; i < w.part->coins.size(); i += 2) {
            if (2 * r.range(0, 2) - 1 != 1) continue;
            want[r.range(1, 4) - 1].push_back({3, w.part->coins[i].y, -0.75f});
        }
        for (int v = 0; v < 3; ++v) {
            std::vector<vec3> got = w.emitted(mushrooms[v]);
            ASSERT_EQ(got.size(), want[v].size()) << mushrooms[v];
            for (std::size_t k = 0; k < got.size(); ++k)
                EXPECT_NEAR(glm::distance(got[k], want[v][k]), 0, 1e-4f);
        }
        // The emissions drew nothing from the shared generator.
        EXPECT_EQ(w.ctx().random.next_u32(), r.next_u32());
    }
}

TEST(WorldPartMushrooms, NeedAFaceThatIsVerticalEnough) {
    struct row {
        float step; // how far the face sets back below the spot
        bool grows;
    };
    for (row r : {row{0, true}, row{0.1f, true}, row{0.18f, true}, row{0.25f, false}, row{0.6f, false}}) {
        world_scene w;
        w.reset_for_steps();
        // Mirrored on both sides, so the drawn side does not matter.
        for (float s : {-1.0f, 1.0f}) {
            w.box({s * 3.5f, 15, 0}, {1, 10});           // y 10 .. 20, face at 3
            w.box({s * (3.5f + r.step), 5, 0}, {1, 10}); // y 0 .. 10, face set back
        }
        w.part->coins = {{0, 10, 0}};
        w.step(14);
        std::vector<vec3> got = all_mushrooms(w);
        ASSERT_EQ(got.size(), r.grows ? 1u : 0u) << "set back " << r.step;
        if (r.grows) {
            EXPECT_NEAR(std::abs(got[0].x), 3 + r.step / 2, 1e-4f) << "between the two hits";
        }
    }
}

TEST(WorldPartMushrooms, KeepOffPlatformsAndSeeWallsOnAnyLayer) {
    struct row {
        float platform_distance;
        int layer;
        bool grows;
    };
    for (row r : {row{0.7f, 0, false}, row{0.8f, 0, true}, row{100, 5, true}}) {
        world_scene w;
        w.reset_for_steps();
        wall(w, -3, r.layer);
        wall(w, 3, r.layer);
        w.part->coins = {{0, 10, 0}};
        w.part->platform_points = {{3 - r.platform_distance, 10, 0}, {-3 + r.platform_distance, 10, 0}};
        w.step(14);
        EXPECT_EQ(all_mushrooms(w).size(), r.grows ? 1u : 0u)
            << "platform at " << r.platform_distance << ", layer " << r.layer;
    }
}

TEST(WorldPartPlants, FlatFloorsGetAPlantOrACoralUnderEverySpot) {
    world_scene w;
    w.reset_for_steps();
    w.box({0, 2.5f, 0}, {30, 1}); // top at y 3
    w.part->coins = {{-1.5f, 5, 0}, {-1, 5, 0}, {-0.5f, 5, 0}, {0, 5, 0},
                     {0.5f, 5, 0},  {1, 5, 0},  {1.5f, 5, 0}};
    w.ctx().random.seed(2024);
    w.step(15);

    // Replayed: each spot draws its slant, then plant or coral, then a plant's depth.
    engine::random r(2024);
    std::vector<vec3> plants, corals;
    for (const vec3& c : w.part->coins) {
        const float a = r.range(-1.0f, 1.0f);
        const vec3 floor{c.x + a * 2 / 2.5f, 3 - 0.025f, 0};
        if (r.range(0, 2) != 0)
            plants.push_back(floor + vec3{0, 0, r.range(1.1f, 1.3f)});
        else
            corals.push_back(floor + vec3{0, 0, 0.85f});
    }
    std::vector<vec3> got_plants = w.emitted("nature_plant"), got_corals = w.emitted("nature_coral");
    ASSERT_EQ(got_plants.size(), plants.size());
    ASSERT_EQ(got_corals.size(), corals.size());
    ASSERT_FALSE(plants.empty());
    ASSERT_FALSE(corals.empty());
    for (std::size_t i = 0; i < plants.size(); ++i)
        EXPECT_NEAR(glm::distance(got_plants[i], plants[i]), 0, 1e-3f);
    for (std::size_t i = 0; i < corals.size(); ++i)
        EXPECT_NEAR(glm::distance(got_corals[i], corals[i]), 0, 1e-3f);
    EXPECT_EQ(w.ctx().random.next_u32(), r.next_u32()) << "the emissions drew nothing from it";
}

TEST(WorldPartPlants, FloorsMustStandAboveTheFirstUnitOnTheWorldLayers) {
    struct row {
        float part_y, floor_top;
        int layer;
        bool grows;
    };
    for (row r : {row{0, 0.9f, 0, false}, row{0, 1.1f, 0, true}, row{10, 10.9f, 0, false},
                  row{10, 11.2f, 0, true}, row{0, 3, 5, false}}) {
        world_scene w;
        w.part_go->transform().set_position({0, r.part_y, 0});
        w.reset_for_steps();
        w.box({0, r.floor_top - 0.5f, 0}, {30, 1}, r.layer);
        w.part->coins = {{0, r.floor_top + 2, 0}};
        w.step(15);
        const std::size_t grown = w.emitted("nature_plant").size() + w.emitted("nature_coral").size();
        EXPECT_EQ(grown, r.grows ? 1u : 0u)
            << "part at " << r.part_y << ", floor at " << r.floor_top << ", layer " << r.layer;
    }
}

TEST(WorldPartPlants, AFloorThatStepsBetweenTheSlantedRaysGetsNothing) {
    for (int seed = 0; seed < 10; ++seed) {
        for (float step : {0.0f, 0.8f}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step));
            world_scene w;
            w.reset_for_steps();
            // One spot 3 above the floor; its slant is the first draw, so the
            // step can sit between where its two slanted rays land.
            const float a = engine::random(seed).range(-1.0f, 1.0f);
            const float edge = 3 * a / 2.5f;
            w.box({edge - 10, 1.5f, 0}, {20, 1});        // top at 2 left of the edge
            w.box({edge + 10, 1.5f - step, 0}, {20, 1}); // lower right of it
            w.part->coins = {{0, 5, 0}};
            w.ctx().random.seed(seed);
            w.step(15);
            const std::size_t grown = w.emitted("nature_plant").size() + w.emitted("nature_coral").size();
            EXPECT_EQ(grown, step == 0 ? 1u : 0u);
        }
    }
}

TEST(WorldPartNature, APartWithoutSpotsStillEndsWithTheSideCollidersOn) {
    world_scene w;
    w.reset_for_steps();
    wall(w, -3);
    wall(w, 3);
    w.box({0, 2.5f, 0}, {30, 1});
    w.part->coins.clear();
    w.step(14);
    EXPECT_FALSE(w.side->active_self());
    EXPECT_FALSE(w.part->add);
    w.step(15);
    EXPECT_TRUE(w.side->active_self());
    EXPECT_TRUE(all_mushrooms(w).empty());
    EXPECT_TRUE(w.emitted("nature_plant").empty());
    EXPECT_TRUE(w.emitted("nature_coral").empty());
}

TEST(WorldPartNature, RealLevelsGrowMushroomsBesideEvenSpotsAndPlantsOnHighFloors) {
    world_scene w;
    std::size_t mushrooms_seen = 0, plants_seen = 0;
    for (int id : {2, 5, 9, 14, 22, 37, 45}) {
        SCOPED_TRACE("ID " + std::to_string(id));
        clear_effects(w);
        w.build_level(id);
        EXPECT_TRUE(w.side->active_self());
        const auto& spots = w.part->coins;
        for (const vec3& m : all_mushrooms(w)) {
            bool beside_even = false;
            for (std::size_t i = 0; i < spots.size(); i += 2)
                beside_even = beside_even || std::abs(spots[i].y - m.y) < 1e-4f;
            EXPECT_TRUE(beside_even) << "mushroom at y " << m.y;
            ++mushrooms_seen;
        }
        for (const char* name : {"nature_plant", "nature_coral"})
            for (const vec3& p : w.emitted(name)) {
                EXPECT_GT(p.y + 0.025f, w.origin().y + 1);
                ++plants_seen;
            }
    }
    EXPECT_GT(mushrooms_seen, 0u);
    EXPECT_GT(plants_seen, 0u);
}

namespace {

// A seed whose spot draws a slant a with |a| below `limit` (the slant is the
// step's first draw).
int seed_with_slant_below(float limit, float& a) {
    for (int seed = 0;; ++seed) {
        a = engine::random(seed).range(-1.0f, 1.0f);
        if (std::abs(a) < limit) return seed;
    }
}

std::size_t grown(const world_scene& w) {
    return w.emitted("nature_plant").size() + w.emitted("nature_coral").size();
}

} // namespace

// The spot stands 3 above a floor whose right side, under the ray slanted
// toward +x only, lies `s` lower. Along a direction (d, -2.5) a drop of h is
// a distance h / 2.5 × √(d² + 6.25), so the step sets the difference of the
// two slanted rays exactly; what the middle ray sees stays within 0.4.
TEST(WorldPartPlants, TheSlantedRaysMayDifferByLessThanFourTenths) {
    struct row {
        float difference;
        bool grows;
    };
    for (row r : {row{0.36f, true}, row{0.44f, false}}) {
        SCOPED_TRACE(testing::Message() << "difference " << r.difference);
        float a = 0;
        const int seed = seed_with_slant_below(0.5f, a);
        const float L1 = std::sqrt((a + 0.2f) * (a + 0.2f) + 6.25f);
        const float L2 = std::sqrt((a - 0.2f) * (a - 0.2f) + 6.25f);
        const float s = (2.5f * r.difference + 3 * L2) / L1 - 3;
        const float edge = 1.2f * a + 0.12f; // between the middle and the right ray
        world_scene w;
        w.reset_for_steps();
        w.box({edge - 10, 1.5f, 0}, {20, 1});
        w.box({edge + 10, 1.5f - s, 0}, {20, 1});
        w.part->coins = {{0, 5, 0}};
        w.ctx().random.seed(seed);
        w.step(15);
        EXPECT_EQ(grown(w), r.grows ? 1u : 0u);
    }
}

// A narrow bump under the middle ray only: the slanted rays agree, and the
// middle one's hit stands b × √(1 + 0.16 a²) from the midpoint of theirs.
TEST(WorldPartPlants, TheMiddleRayMustLandWithinFourTenthsOfTheOthers) {
    struct row {
        float off;
        bool grows;
    };
    for (row r : {row{0.36f, true}, row{0.44f, false}}) {
        SCOPED_TRACE(testing::Message() << "off by " << r.off);
        float a = 0;
        const int seed = seed_with_slant_below(0.2f, a);
        const float b = r.off / std::sqrt(1 + 0.16f * a * a);
        world_scene w;
        w.reset_for_steps();
        w.box({0, 1.5f, 0}, {30, 1}); // top at 2
        w.box({(3 - b) * a / 2.5f, 2 + b / 2, 0}, {0.1f, b});
        w.part->coins = {{0, 5, 0}};
        w.ctx().random.seed(seed);
        w.step(15);
        EXPECT_EQ(grown(w), r.grows ? 1u : 0u);
    }
}
