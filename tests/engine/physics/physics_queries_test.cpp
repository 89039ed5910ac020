/*
 * Checks ray casts, circle casts and circle overlaps against a physics_world, along with the
 * outlines a polygon collider accepts. Two table-driven tests run each shape against each ray and
 * compare the result with the reference geometry from the fixture header. The others use layouts
 * simple enough to work out by hand, and cover filtering by layer, trigger and enabled state,
 * starts that touch or overlap, and transforms changed by game code. Many cast before any frame
 * has run, so they also require that queries see the current colliders without waiting for a
 * physics step.
 */
#include "physics_fixture.h"

#include <gtest/gtest.h>

using namespace engine;
using test::physics_fixture;
using test::ref_hit;

namespace {

// make_shape reads `size` when is_box is set and `outline` otherwise; the field not in use is left
// empty in the table.
struct shape_case {
    const char* name;
    std::vector<vec2> outline; // local; a box is given by its corners too
    bool is_box;
    vec2 size;
    vec2 at;
    float degrees;
};

// The direction need not have unit length; distances are still measured in world units along it.
struct ray_case {
    vec2 origin;
    vec2 direction;
};

// Makes the shape as a box or polygon collider, and its world outline.
collider& make_shape(physics_fixture& f, const shape_case& c, std::vector<vec2>& world) {
    // The reference outline is built from the same size, place and angle as the collider, but
    // without asking the engine for its shape.
    if (c.is_box) {
        world = test::world_outline(test::box_outline(c.size), c.at, c.degrees);
        return f.box(c.name, c.at, c.size, c.degrees);
    }
    world = test::world_outline(c.outline, c.at, c.degrees);
    auto& p = f.object(c.name, c.at, c.degrees).add_component<polygon_collider>();
    EXPECT_TRUE(p.set_points(std::span<const vec2>(c.outline)));
    return p;
}

// The angles are not multiples of 90 degrees, so no shape reduces to an axis-aligned box. The
// pentagon is listed clockwise to try the other winding, and the octagon uses the full eight
// points a Box2D polygon can hold.
const std::vector<shape_case> shapes = {
    {"box 30", {}, true, {2.0f, 1.0f}, {5.0f, 0.2f}, 30.0f},
    {"box 45 long", {}, true, {4.0f, 0.5f}, {6.0f, -1.0f}, 45.0f},
    {"box -70", {}, true, {1.0f, 3.0f}, {-4.0f, 2.0f}, -70.0f},
    {"triangle", {{-1.0f, -1.0f}, {2.0f, -0.5f}, {0.0f, 1.5f}}, false, {}, {4.0f, 1.0f}, 20.0f},
    {"pentagon cw",
     {{0.0f, 1.0f}, {0.95f, 0.31f}, {0.59f, -0.81f}, {-0.59f, -0.81f}, {-0.95f, 0.31f}},
     false,
     {},
     {5.0f, 3.0f},
     100.0f},
    {"octagon",
     {{1, 0}, {0.7f, 0.7f}, {0, 1}, {-0.7f, 0.7f}, {-1, 0}, {-0.7f, -0.7f}, {0, -1}, {0.7f, -0.7f}},
     false,
     {},
     {-3.0f, -3.0f},
     10.0f},
};

// The rays start on different sides of the shapes, and several have directions that are not unit
// length. Many pairs miss on purpose, since a false hit is as wrong as a lost one.
const std::vector<ray_case> rays = {
    {{0.0f, 0.0f}, {1.0f, 0.0f}},   {{0.0f, 0.5f}, {1.0f, 0.1f}},   {{0.0f, 3.0f}, {1.0f, -0.4f}},
    {{10.0f, 1.0f}, {-1.0f, 0.0f}}, {{5.0f, 8.0f}, {0.0f, -1.0f}},  {{0.0f, -6.0f}, {0.6f, 1.0f}},
    {{-8.0f, 0.0f}, {1.0f, 0.2f}},  {{0.0f, 0.0f}, {-1.0f, -1.0f}},
};

} // namespace

TEST(PhysicsRaycast, HitsRotatedBoxesAndPolygonsWhereTheReferenceDoes) {
    int hits = 0;
    for (const shape_case& sc : shapes) {
        for (const ray_case& rc : rays) {
            SCOPED_TRACE(std::string(sc.name) + " from (" + std::to_string(rc.origin.x) + ", " +
                         std::to_string(rc.origin.y) + ")");
            // A new scene for each pair leaves one collider in the world, so a hit can only come
            // from the shape under test.
            physics_fixture f;
            std::vector<vec2> outline;
            collider& c = make_shape(f, sc, outline);
            const ref_hit want = test::ref_ray(outline, rc.origin, rc.direction, 50.0f);
            raycast_hit hit;
            const bool got = f.world().raycast({rc.origin, 0.0f}, {rc.direction, 0.0f}, 50.0f, hit);
            // Hit or miss must agree before any number is compared; a mismatch ends the test here,
            // as the remaining fields would mean nothing.
            ASSERT_EQ(got, want.hit);
            if (!got) continue;
            ++hits;
            EXPECT_EQ(hit.collider.get(), &c);
            EXPECT_NEAR(hit.distance, want.distance, 1e-4f);
            EXPECT_NEAR(hit.point.x, want.point.x, 1e-4f);
            EXPECT_NEAR(hit.point.y, want.point.y, 1e-4f);
            EXPECT_NEAR(hit.normal.x, want.normal.x, 1e-4f);
            EXPECT_NEAR(hit.normal.y, want.normal.y, 1e-4f);
            // The plane has no depth of its own: the point takes the z of the ray's origin, here
            // 0.
            EXPECT_EQ(hit.point.z, 0.0f);
        }
    }
    EXPECT_GE(hits, 10); // the table really exercises hits, not only misses
}

TEST(PhysicsRaycast, KeepsTheClosestOfSeveralAndRespectsTheDistance) {
    physics_fixture f;
    // Created farthest first, so a cast that returned the first collider made, rather than the
    // nearest, would fail.
    auto& far = f.box("far", {8, 0}, {1, 1});
    auto& near = f.box("near", {3, 0}, {1, 1}, 15.0f);
    auto& middle = f.box("middle", {5, 0}, {1, 1});
    raycast_hit hit;
    ASSERT_TRUE(f.world().raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &near);
    ASSERT_TRUE(f.world().raycast({10, 0, 0}, {-1, 0, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &far);
    // The right face of `far` is at 8.5, which is 1.5 from the start at 10.
    EXPECT_NEAR(hit.distance, 1.5f, 1e-5f);
    // x = 4 lies in the gap between the two: `near`, turned by 15 degrees, reaches about 3.61, and
    // `middle` begins at 4.5.
    ASSERT_TRUE(f.world().raycast({4, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &middle);
    EXPECT_NEAR(hit.point.x, 4.5f, 1e-5f);

    EXPECT_FALSE(f.world().raycast({4, 0, 0}, {1, 0, 0}, 0.4f, hit)); // stops short of it
    // A miss also clears the collider left in `hit` by the cast before it.
    EXPECT_FALSE(hit.collider);
    // The ray now ends at 4.6, just past the face at 4.5; with 0.4 it ended at 4.4.
    EXPECT_TRUE(f.world().raycast({4, 0, 0}, {1, 0, 0}, 0.6f, hit));
    EXPECT_FALSE(f.world().raycast({0, 2, 0}, {1, 0, 0}, hit)); // passes above them all
}

TEST(PhysicsRaycast, WorksInThePlaneWhateverTheDirectionsZ) {
    physics_fixture f;
    f.box("wall", {5, 0}, {2, 2});
    raycast_hit hit;
    // Only the x and y of the direction count, so (3, 0, 7) acts as (1, 0). The wall's face is at
    // x = 4, and the start's z of 2.5 is carried over to the hit point.
    ASSERT_TRUE(f.world().raycast({0, 0, 2.5f}, {3, 0, 7}, hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-5f); // measured in the plane
    EXPECT_EQ(hit.point, (vec3{4, 0, 2.5f}));
    EXPECT_EQ(hit.normal, (vec3{-1, 0, 0}));

    EXPECT_FALSE(f.world().raycast({0, 0, 0}, {0, 0, 1}, hit)); // no direction in the plane
    EXPECT_FALSE(f.world().raycast({0, 0, 0}, {0, 0, 0}, hit));
    // A range of zero or less is a miss, not an unlimited ray.
    EXPECT_FALSE(f.world().raycast({0, 0, 0}, {1, 0, 0}, 0.0f, hit));
    EXPECT_FALSE(f.world().raycast({0, 0, 0}, {1, 0, 0}, -5.0f, hit));
    EXPECT_FALSE(f.world().raycast({0, 0, 0}, {-1, 0, 0}, hit)); // behind
    // Like Box2D (and 3D engines), a ray from inside a collider does not see it.
    EXPECT_FALSE(f.world().raycast({5, 0, 0}, {0, 1, 0}, 0.5f, hit));
}

TEST(PhysicsQueries, LayerMasksAndTheDefaultRayLayers) {
    physics_fixture f;
    f.ctx.layers.set_name(8, "Water");
    auto& water = f.box("water", {2, 0}, {1, 1});
    // The layer number is a bit index in the masks below: layer 8 is matched by 1u << 8.
    water.object().set_layer(8);
    auto& wall = f.box("wall", {6, 0}, {1, 1});
    raycast_hit hit;

    ASSERT_TRUE(f.world().raycast({0, 0, 0}, {1, 0, 0}, physics_world::no_limit, ~(1u << 8), hit));
    EXPECT_EQ(hit.collider.get(), &wall);
    ASSERT_TRUE(f.world().raycast({0, 0, 0}, {1, 0, 0}, physics_world::no_limit, 1u << 8, hit));
    EXPECT_EQ(hit.collider.get(), &water);
    // Neither box is on layer 3, so a mask with that bit alone finds nothing.
    EXPECT_FALSE(f.world().raycast({0, 0, 0}, {1, 0, 0}, physics_world::no_limit, 1u << 3, hit));

    // No layer is called "Ignore Raycast" yet: the default sees everything.
    EXPECT_EQ(f.world().default_ray_layers(), physics_world::all_layers);
    ASSERT_TRUE(f.world().raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &water);

    f.ctx.layers.set_name(2, "Ignore Raycast");
    water.object().set_layer(2);
    // The mask changes once the layer gets its name, although it was already asked for above. The
    // lookup goes by name, so a result from before the naming must not be kept.
    EXPECT_EQ(f.world().default_ray_layers(), ~(1u << 2));
    // The overloads without a mask use the default layers, so the ray now passes through the water
    // and reaches the wall. The circle cast and the overlap below must apply the same default.
    ASSERT_TRUE(f.world().raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &wall);
    ASSERT_TRUE(f.world().circle_cast({0, 0, 0}, 0.25f, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &wall);
    EXPECT_EQ(f.world().overlap_circle({2, 0, 0}, 0.1f), nullptr);
    // Asked for by mask, it is seen.
    ASSERT_TRUE(
        f.world().raycast({0, 0, 0}, {1, 0, 0}, physics_world::no_limit, physics_world::all_layers, hit));
    EXPECT_EQ(hit.collider.get(), &water);
    EXPECT_EQ(f.world().overlap_circle({2, 0, 0}, 0.1f, physics_world::all_layers), &water);
}

TEST(PhysicsQueries, DisabledCollidersAndInactiveObjectsAreNeverHit) {
    physics_fixture f;
    scene_object& group = f.object("group", {0, 0});
    // Sits in front of the wall as seen from the origin, so whenever it drops out of the queries
    // the wall becomes the first hit.
    auto& near = f.box("near", {2, 0}, {1, 1}, 0, &group.transform());
    auto& wall = f.box("wall", {6, 0}, {1, 1});
    raycast_hit hit;
    // There is always something to hit in this test, so a miss is itself a failure; the collider
    // returned tells which of the two boxes was met.
    auto first = [&] {
        EXPECT_TRUE(f.world().raycast({0, 0, 0}, {1, 0, 0}, hit));
        return hit.collider.get();
    };
    auto first_circle = [&] {
        EXPECT_TRUE(f.world().circle_cast({0, 0, 0}, 0.3f, {1, 0, 0}, hit));
        return hit.collider.get();
    };
    ASSERT_EQ(first(), &near);

    near.set_enabled(false);
    EXPECT_EQ(first(), &wall);
    EXPECT_EQ(first_circle(), &wall);
    // Checked apart from the casts, because an overlap has no wall behind it to find and must
    // return null.
    EXPECT_EQ(f.world().overlap_circle({2, 0, 0}, 0.2f), nullptr);
    near.set_enabled(true);
    EXPECT_EQ(first(), &near);

    near.object().set_active(false);
    EXPECT_EQ(first(), &wall);
    // Coming back matters as much as leaving: the collider must be found again without a frame in
    // between.
    near.object().set_active(true);
    EXPECT_EQ(first(), &near);

    group.set_active(false); // inactive through a parent
    EXPECT_EQ(first(), &wall);
    EXPECT_EQ(first_circle(), &wall);
    group.set_active(true);
    EXPECT_EQ(first_circle(), &near);

    // After a step the shapes have been through Box2D's own update, so switching one off must also
    // work from that state.
    f.frames(3); // and the same once the world has stepped
    near.set_enabled(false);
    EXPECT_EQ(first(), &wall);
}

TEST(PhysicsQueries, AStaticColliderPlacedByGameCodeIsSeenAtOnceBeforeAnyStep) {
    physics_fixture f;
    raycast_hit hit;
    // A builder places a wall and casts against it straight away: no frame has run.
    scene_object& wall = f.s->create("wall");
    wall.transform().set_position({5, 0, 0});
    auto& box = wall.add_component<box_collider>();
    box.set_size({2, 2});
    ASSERT_TRUE(f.world().raycast({0, 0, 0}, {1, 0, 0}, hit));
    // The centre is at 5 and half the width is 1, so the face is at 4.
    EXPECT_NEAR(hit.distance, 4.0f, 1e-5f);

    // Moved by its transform: seen at the new place, not the old one, at once.
    wall.transform().set_position({0, 7, 0});
    // A hit here would mean the shape was still at its old place.
    EXPECT_FALSE(f.world().raycast({0, 0, 0}, {1, 0, 0}, hit));
    ASSERT_TRUE(f.world().raycast({0, 0, 0}, {0, 1, 0}, hit));
    EXPECT_NEAR(hit.distance, 6.0f, 1e-5f);

    // Moved through a parent, turned, and scaled.
    scene_object& part = f.s->create("part");
    // `part` is still at the origin, so parenting leaves the wall at (0, 7). The moves that follow
    // touch only the parent, and the collider has to notice a change made above its own transform.
    wall.transform().set_parent(&part.transform());
    part.transform().set_position({0, 3, 0});
    ASSERT_TRUE(f.world().raycast({0, 0, 0}, {0, 1, 0}, hit));
    // The wall's centre goes from 7 to 10, so its lower face is at 9.
    EXPECT_NEAR(hit.distance, 9.0f, 1e-5f);
    part.transform().set_local_scale({1, 2, 1});
    ASSERT_TRUE(f.world().raycast({0, 0, 0}, {0, 1, 0}, hit));
    EXPECT_NEAR(hit.distance, 15.0f, 1e-4f); // centre at 3 + 2 * 7, 4 high
    // Local y = 6 is the wall's lower face, 7 - 1. Through the parent it lands at 3 + 2 * 6 = 15,
    // the same as the distance.
    EXPECT_NEAR(hit.point.y, part.transform().transform_point({0, 6, 0}).y, 1e-4f);
    // A turn under an uneven scale skews the box, so only the collider found is checked and not a
    // distance.
    wall.transform().set_local_euler_angles({0, 0, 45});
    ASSERT_TRUE(f.world().circle_cast({0, 0, 0}, 0.5f, {0, 1, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &box);

    // The same inside a frame: a component builds and casts in its update.
    struct builder : component_of<builder> {
        // Stays false until a cast has found the wall at the right distance, and then stops
        // further building.
        bool saw = false;
        void update() override {
            if (saw) return;
            scene_object& o = owner_scene().create("new wall");
            o.transform().set_position({-5, 0, 0});
            o.add_component<box_collider>();
            raycast_hit h;
            // The box keeps its default size. Its near face is expected at x = -4.5, half a unit
            // from its centre at -5.
            saw = owner_scene().system<physics_world>().raycast({0, 0, 0}, {-1, 0, 0}, 10.0f, h) &&
                  std::abs(h.distance - 4.5f) < 1e-5f;
        }
    };
    auto& b = f.s->create("builder").add_component<builder>();
    f.frames(1);
    EXPECT_TRUE(b.saw);
}

TEST(PhysicsQueries, ColliderSizeFollowsTheWorldScale) {
    physics_fixture f;
    scene_object& parent = f.object("parent", {0, 0});
    parent.transform().set_local_scale({2, 2, 1});
    auto& box = f.box("box", {10, 0}, {1, 1}, 0, &parent.transform());
    // The scales multiply along the parent chain: (2 * 1.5, 2 * 1). The 1 by 1 box becomes 3 wide
    // and 2 high, with half extents 1.5 and 1, which the two casts measure from the left and from
    // below.
    box.object().transform().set_local_scale({1.5f, 1, 1}); // world scale (3, 2)
    raycast_hit hit;
    ASSERT_TRUE(f.world().raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.distance, 10.0f - 1.5f, 1e-4f);
    ASSERT_TRUE(f.world().raycast({10, -5, 0}, {0, 1, 0}, hit));
    EXPECT_NEAR(hit.distance, 5.0f - 1.0f, 1e-4f);

    auto& ball = f.circle("ball", {0, 10}, 1.0f);
    ball.set_offset({0.5f, 0});
    ball.object().transform().set_local_scale({3, 2, 1}); // a circle takes the larger scale
    // The offset is scaled per axis, 0.5 * 3 = 1.5, so the ray at x = 1.5 passes through the
    // centre. The radius takes the larger factor and becomes 3.
    ASSERT_TRUE(f.world().raycast({1.5f, 0, 0}, {0, 1, 0}, hit));
    EXPECT_NEAR(hit.distance, 10.0f - 3.0f, 1e-4f);
    ball.object().transform().set_local_scale({0, 0, 1}); // scaled to nothing: no shape, no crash
    EXPECT_FALSE(f.world().raycast({1.5f, 0, 0}, {0, 1, 0}, hit));
    // One frame runs while the collider has no shape, so the step has to cope with that too, and
    // the shape must come back afterwards.
    f.frames(1);
    ball.object().transform().set_local_scale({1, 1, 1});
    // Back at scale 1 the centre is at (0.5, 10) with radius 1, so the lowest point is at y = 9.
    ASSERT_TRUE(f.world().raycast({0.5f, 0, 0}, {0, 1, 0}, hit));
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
}

TEST(PhysicsCircleCast, AgainstRotatedBoxesPolygonsWhereTheReferenceDoes) {
    int hits = 0;
    for (const shape_case& sc : shapes) {
        for (const ray_case& rc : rays) {
            SCOPED_TRACE(std::string(sc.name) + " from (" + std::to_string(rc.origin.x) + ", " +
                         std::to_string(rc.origin.y) + ")");
            physics_fixture f;
            std::vector<vec2> outline;
            collider& c = make_shape(f, sc, outline);
            // The radius is passed to both the reference and the engine, so they sweep the same
            // circle along the same path.
            const float r = 0.4f;
            const ref_hit want = test::ref_circle_cast(outline, rc.origin, rc.direction, r, 50.0f);
            raycast_hit hit;
            const bool got = f.world().circle_cast({rc.origin, 1.0f}, r, {rc.direction, 0.0f}, 50.0f, hit);
            ASSERT_EQ(got, want.hit);
            if (!got) continue;
            ++hits;
            EXPECT_EQ(hit.collider.get(), &c);
            // b2ShapeCast stops within a quarter of Box2D's linear slop.
            EXPECT_NEAR(hit.distance, want.distance, 4e-3f);
            // The contact point is allowed more error than the distance, as a small change in
            // where the sweep stops can shift it along the surface.
            EXPECT_NEAR(hit.point.x, want.point.x, 1e-2f);
            EXPECT_NEAR(hit.point.y, want.point.y, 1e-2f);
            EXPECT_EQ(hit.point.z, 1.0f);
            // The normal is compared only for casts that travelled; a start already touching is
            // reported at distance 0 and skipped here.
            if (want.distance > 0) {
                EXPECT_NEAR(hit.normal.x, want.normal.x, 2e-2f);
                EXPECT_NEAR(hit.normal.y, want.normal.y, 2e-2f);
            }
        }
    }
    EXPECT_GE(hits, 10);
}

TEST(PhysicsCircleCast, AgainstCirclesAndTheClosestOfSeveral) {
    physics_fixture f;
    auto& round = f.circle("round", {6, 0.5f}, 1.0f);
    auto& box = f.box("box", {9, 0}, {1, 4});
    raycast_hit hit;
    ASSERT_TRUE(f.world().circle_cast({0, 0, 0}, 0.5f, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &round);
    // Centres 1.5 apart when they touch: x = 6 - sqrt(1.5^2 - 0.5^2).
    const float x = 6.0f - std::sqrt(1.5f * 1.5f - 0.25f);
    EXPECT_NEAR(hit.distance, x, 4e-3f);
    // The normal points from the struck circle's centre to the moving one, about (-0.943, -0.333).
    // The contact lies one radius along it from (6, 0.5), near (5.057, 0.167).
    const vec2 n = glm::normalize(vec2{x, 0} - vec2{6, 0.5f});
    EXPECT_NEAR(hit.normal.x, n.x, 1e-2f);
    EXPECT_NEAR(hit.normal.y, n.y, 1e-2f);
    EXPECT_NEAR(hit.point.x, 6 + n.x, 1e-2f);
    EXPECT_NEAR(hit.point.y, 0.5f + n.y, 1e-2f);

    // Passing below the circle, the box behind it is the first thing met.
    ASSERT_TRUE(f.world().circle_cast({0, -1.2f, 0}, 0.5f, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &box);
    // At y = -1.2 the centres pass 1.7 apart, more than the 1.5 at which they would touch. The
    // box's face is at 8.5, and the moving circle stops half a unit before it.
    EXPECT_NEAR(hit.distance, 8.0f, 4e-3f);
    EXPECT_NEAR(hit.point.x, 8.5f, 1e-2f);

    EXPECT_FALSE(f.world().circle_cast({0, 3, 0}, 0.5f, {1, 0, 0}, hit));            // above both
    // Contact needs about 4.586 units of travel, so a range of 3 ends early.
    EXPECT_FALSE(f.world().circle_cast({0, 0, 0}, 0.5f, {1, 0, 0}, 3.0f, hit));      // too short
    EXPECT_FALSE(f.world().circle_cast({0, 0, 0}, 0.5f, {-1, 0, 0}, hit));           // away from both
    EXPECT_FALSE(f.world().circle_cast({0, 0, 0}, 0.5f, {0, 0, 1}, hit));            // no plane direction
    // The circle's lowest point is at y = 2.05 and the box's top is at 2, so it clears by 0.05.
    EXPECT_FALSE(f.world().circle_cast({0, 2.55f, 0}, 0.5f, {1, 0, 0}, 20.0f, hit)); // grazes past the box
}

// A cast passes through whatever it starts inside or overlapping and reports
// the next collider along; only a touching start that moves in is blocked.
TEST(PhysicsCircleCast, IgnoresWhatItStartsOverlappingAndFindsTheNext) {
    physics_fixture f;
    auto& box = f.box("box", {0, 0}, {2, 2});       // x, y in [-1, 1]
    auto& round = f.circle("round", {10, 0}, 1.0f); // x in [9, 11]
    auto& floor = f.box("floor", {0, -6}, {30, 2}); // top at y = -5
    // Each row is one cast. A null `want` means a miss, and its `want_distance` is then not read.
    struct cast_case {
        const char* what;
        vec2 from;
        float radius;
        vec2 direction;
        float distance;
        collider* want; // none: a miss
        float want_distance;
    };
    // Distances run from the start to the place where the rims meet. From x = 1.3 the circle at 10
    // is met when the centre reaches 10 - 1 - 0.5 = 8.5, so 7.2. From y = 0.1 the floor stops the
    // centre at -5 + 0.3 = -4.7, so 4.8. For the two tolerance rows, 1.498 overlaps the box by
    // 0.002 and still counts as touching, while 1.49 overlaps by 0.01 and is passed through.
    const cast_case cases[] = {
        {"edge in the box, towards the circle", {1.3f, 0}, 0.5f, {1, 0}, 50, &round, 7.2f},
        {"edge in the box, away from everything", {-1.3f, 0.2f}, 0.5f, {-1, 0}, 50, nullptr, 0},
        {"centre in the box, down to the floor", {0.2f, 0.1f}, 0.3f, {0, -1}, 50, &floor, 4.8f},
        {"in the circle, back to the box", {11.2f, 0}, 0.5f, {-1, 0}, 50, &box, 9.7f},
        {"in the circle, too short for the box", {11.2f, 0}, 0.5f, {-1, 0}, 5, nullptr, 0},
        {"in both the box and the floor", {0, -4.9f}, 0.5f, {1, 0}, 50, nullptr, 0},
        {"touching the box, moving in", {1.5f, 0}, 0.5f, {-1, 0}, 50, &box, 0},
        {"touching the box, moving along it", {1.5f, 0}, 0.5f, {0, 1}, 50, nullptr, 0},
        {"touching the box, moving away", {1.5f, 0}, 0.5f, {1, 0}, 50, &round, 7.0f},
        {"within the tolerance counts as touching", {1.498f, 0}, 0.5f, {-1, 0}, 50, &box, 0},
        {"deeper than the tolerance overlaps", {1.49f, 0}, 0.5f, {-1, 0}, 50, nullptr, 0},
        {"touching the circle, moving in", {11.5f, 0}, 0.5f, {-1, 0}, 50, &round, 0},
    };
    for (const cast_case& c : cases) {
        SCOPED_TRACE(c.what);
        raycast_hit hit;
        const bool got = f.world().circle_cast({c.from, 0}, c.radius, {c.direction, 0}, c.distance, hit);
        // Comparing with the null check first keeps the later lines from reading a collider after
        // a miss.
        ASSERT_EQ(got, c.want != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.collider.get(), c.want);
        EXPECT_NEAR(hit.distance, c.want_distance, 4e-3f);
    }

    // The touching hit reports where and which way the surface faces.
    raycast_hit hit;
    // The start touches the face at x = 1 exactly: 1.5 - 0.5. With no travel there is no path to
    // take the normal from, so it has to come from the surface itself.
    ASSERT_TRUE(f.world().circle_cast({1.5f, 0.2f, 0}, 0.5f, {-1, 0, 0}, hit));
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_NEAR(hit.point.x, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 0.2f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, 1.0f, 1e-4f);

    // A ray behaves the same: from inside the box it sees only what lies beyond.
    ASSERT_TRUE(f.world().raycast({0.2f, 0.1f, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &floor);
    // Measured from the ray's start inside the box, not from where it leaves it: 0.1 down to -5 is
    // 5.1.
    EXPECT_NEAR(hit.distance, 5.1f, 1e-4f);
    ASSERT_TRUE(f.world().raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &round);
    // The round collider's near side is at 10 - 1 = 9.
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
    EXPECT_FALSE(f.world().raycast({0, 0, 0}, {-1, 0, 0}, hit));
}

// Two casts across a corridor from a spot near one wall, as a builder measures
// the corridor's width: each start circle reaches into the wall behind it.
TEST(PhysicsCircleCast, MeasuresACorridorFromASpotNearItsWall) {
    physics_fixture f;
    auto& left = f.box("left", {-3.2f, 0}, {2, 10});  // inner face x = -2.2
    auto& right = f.box("right", {3.2f, 0}, {2, 10}); // inner face x = 2.2
    const vec2 spot{-0.5f, 0.3f};
    raycast_hit one, two;
    // The start circle is centred at x = -1.5 and spans -2.5 to -0.5, so it overlaps the left wall
    // by 0.3. That wall must be ignored, or the cast would end at once on the wrong side. The
    // centre then stops at 1.2, where the rim meets the right wall.
    ASSERT_TRUE(f.world().circle_cast({spot.x - 1, spot.y, 0}, 1.0f, {1, 0, 0}, one));
    // Runs the other way from x = 0.5 and stops with the centre at -1.2, its rim on the left
    // wall's face at -2.2.
    ASSERT_TRUE(f.world().circle_cast({spot.x + 1, spot.y, 0}, 1.0f, {-1, 0, 0}, two));
    EXPECT_EQ(one.collider.get(), &right);
    EXPECT_EQ(two.collider.get(), &left);
    EXPECT_NEAR(one.point.x, 2.2f, 1e-2f);
    EXPECT_NEAR(two.point.x, -2.2f, 1e-2f);
    // Both contacts lie at the height of the spot, so the distance between them is the width
    // straight across: 2.2 + 2.2.
    EXPECT_NEAR(glm::distance(one.point, two.point), 4.4f, 2e-2f);
}

TEST(PhysicsQueries, OverlapCircle) {
    physics_fixture f;
    auto& box = f.box("box", {0, 0}, {2, 2}, 45.0f);
    auto& round = f.circle("round", {5, 0}, 1.0f);
    EXPECT_EQ(f.world().overlap_circle({0, 0, 0}, 0.1f), &box);
    EXPECT_EQ(f.world().overlap_circle({1.6f, 0, 0}, 0.25f), &box); // the corner reaches 1.414
    // The circle reaches left to 1.5, short of the corner at 1.414. The box's bounding square does
    // not matter here, only its real outline.
    EXPECT_EQ(f.world().overlap_circle({1.8f, 0, 0}, 0.3f), nullptr);
    // The left side of `round` is at x = 4. A circle at 3.6 with radius 0.5 reaches 4.1 and
    // overlaps, while one at 3.4 reaches 3.9 and does not.
    EXPECT_EQ(f.world().overlap_circle({3.6f, 0, 0}, 0.5f), &round);
    EXPECT_EQ(f.world().overlap_circle({3.4f, 0, 0}, 0.5f), nullptr);
    EXPECT_EQ(f.world().overlap_circle({5.2f, 0.1f, 0}, 0.0f), &round); // a point
    // The place overlaps `round`, but a mask for layer 4 alone leaves it out.
    EXPECT_EQ(f.world().overlap_circle({5, 0, 0}, 0.5f, 1u << 4), nullptr);
    round.set_enabled(false);
    EXPECT_EQ(f.world().overlap_circle({5, 0, 0}, 0.5f), nullptr);
}

TEST(PhysicsQueries, TriggersAreHitUnlessTurnedOff) {
    physics_fixture f;
    auto& zone = f.box("zone", {2, 0}, {1, 1});
    zone.set_is_trigger(true);
    auto& wall = f.box("wall", {5, 0}, {1, 1});
    raycast_hit hit;
    ASSERT_TRUE(f.world().raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &zone);
    // A setting of the world, not of one call: it changes the ray cast, the circle cast and the
    // overlap below alike.
    f.world().queries_hit_triggers = false;
    ASSERT_TRUE(f.world().raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &wall);
    ASSERT_TRUE(f.world().circle_cast({0, 0, 0}, 0.2f, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &wall);
    EXPECT_EQ(f.world().overlap_circle({2, 0, 0}, 0.1f), nullptr);
}

TEST(PhysicsPolygon, RefusesOutlinesBox2DCannotTakeAndKeepsThePrevious) {
    physics_fixture f;
    auto& p = f.object("poly", {0, 0}).add_component<polygon_collider>();
    // A valid outline to start from, so that a refusal has something to keep.
    ASSERT_TRUE(p.set_points({{0, 0}, {2, 0}, {0, 2}}));
    struct bad {
        const char* what;
        std::vector<vec2> points;
    };
    // Each outline breaks a different rule. The star turns the same way at each corner but goes
    // round twice, so checking the turns alone would let it through. Nine points is one more than
    // Box2D allows. The row with three points in a line is convex, yet its middle point adds no
    // corner. Comparisons with not-a-number are false, so it can slip past a plain range test.
    const std::vector<bad> cases = {
        {"concave arrow", {{0, 0}, {2, 1}, {0, 2}, {0.5f, 1}}},
        {"star", {{0, 1}, {0.59f, -0.81f}, {-0.95f, 0.31f}, {0.95f, 0.31f}, {-0.59f, -0.81f}}},
        {"nine points",
         {{1, 0},
          {0.77f, 0.64f},
          {0.17f, 0.98f},
          {-0.5f, 0.87f},
          {-0.94f, 0.34f},
          {-0.94f, -0.34f},
          {-0.5f, -0.87f},
          {0.17f, -0.98f},
          {0.77f, -0.64f}}},
        {"two points", {{0, 0}, {1, 0}}},
        {"three in a line", {{0, 0}, {1, 0}, {2, 0}, {1, 1}}},
        {"repeated point", {{0, 0}, {1, 0}, {1, 0}, {0, 1}}},
        {"flat", {{0, 0}, {1, 0}, {2, 0}}},
        {"not a number", {{0, 0}, {1, 0}, {0, std::nanf("")}}},
    };
    for (const bad& b : cases) {
        SCOPED_TRACE(b.what);
        // The static check must reject the outline as well as set_points; a non-null result is its
        // refusal.
        EXPECT_NE(polygon_collider::check_outline(b.points), nullptr);
        EXPECT_FALSE(p.set_points(std::span<const vec2>(b.points)));
        EXPECT_EQ(p.points().size(), 3u);
    }
    // Both windings are fine; eight points is the limit.
    EXPECT_TRUE(p.set_points({{0, 0}, {0, 2}, {2, 0}}));
    raycast_hit hit;
    ASSERT_TRUE(f.world().raycast({0.5f, -3, 0}, {0, 1, 0}, hit));
    // The triangle's lower edge lies on y = 0, three units above the start. This shows that the
    // clockwise outline produced a working shape and was not merely accepted.
    EXPECT_NEAR(hit.distance, 3.0f, 1e-5f);
    EXPECT_TRUE(p.set_points(
        {{1, 0}, {0.7f, 0.7f}, {0, 1}, {-0.7f, 0.7f}, {-1, 0}, {-0.7f, -0.7f}, {0, -1}, {0.7f, -0.7f}}));
    ASSERT_TRUE(f.world().raycast({-3, 0, 0}, {1, 0, 0}, hit));
    // The ray meets the octagon at its leftmost corner, x = -1, two units from the start.
    EXPECT_NEAR(hit.distance, 2.0f, 1e-5f);
}

// A piece taken off a body (a cargo let go, a dome set free) or put on one is
// where a cast looks for it at once, before any step notices the new parent.
TEST(PhysicsQueries, AColliderMovedBetweenBodiesIsSeenWhereItIsBeforeAnyStep) {
    physics_fixture f;
    scene_object& boat = f.object("boat", {-4, 3}, 30);
    auto& rb = boat.add_component<rigid_body>();
    // Without gravity the boat stays at (-4, 3) through the frame below, so the positions worked
    // out later still hold.
    rb.set_use_gravity(false);
    scene_object& cargo = f.object("cargo", {2, 0}, 0, &boat.transform());
    auto& box = cargo.add_component<box_collider>();
    f.frames(1);
    // The collider belongs to the body on its parent, as it has none of its own.
    ASSERT_EQ(box.attached_body(), &rb);

    // Off the boat and somewhere else in the same breath.
    ASSERT_TRUE(cargo.transform().set_parent(nullptr));
    // Two changes with no frame between them: the collider loses its body and also moves. The cast
    // must take both into account, or it would look for the cargo relative to the boat.
    cargo.transform().set_position({10, 5, 0});
    raycast_hit hit;
    ASSERT_TRUE(f.world().raycast({10, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &box);
    // The cargo was created with a world angle of 0, so its top is flat at y = 5.5, and 10 - 5.5 =
    // 4.5.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_EQ(box.attached_body(), nullptr);
    EXPECT_FALSE(f.world().raycast({-4, -5, 0}, {0, 1, 0}, hit)); // nothing left on the boat

    // And back under the boat, hanging straight below it.
    ASSERT_TRUE(cargo.transform().set_parent(&boat.transform(), false));
    // Set in world space to cancel the boat's 30 degrees, so the box hangs upright. Its lower face
    // is then at y = 1 - 0.5, which is 5.5 above the start of the next cast.
    cargo.transform().set_rotation(engine::quat{1, 0, 0, 0});
    cargo.transform().set_position({-4, 1, 0});
    ASSERT_TRUE(f.world().raycast({-4, -5, 0}, {0, 1, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &box);
    EXPECT_NEAR(hit.distance, 5.5f, 1e-4f);
    EXPECT_EQ(box.attached_body(), &rb);
    // The place it left must be empty too; a static copy remaining there would be hit.
    EXPECT_FALSE(f.world().raycast({10, 10, 0}, {0, -1, 0}, hit));
}
