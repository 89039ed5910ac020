#include "physics_fixture.h"

#include <gtest/gtest.h>
#include <limits>

using namespace engine;
using test::fixed_driver;
using test::physics_fixture;

namespace {

constexpr float dt = 1.0f / 60.0f;

} // namespace

TEST(PhysicsBody, GravityPullsADynamicBodyAndTheFlagTurnsItOff) {
    physics_fixture f;
    auto& falling = f.falling_box("falling", {0, 10});
    auto& floating = f.falling_box("floating", {5, 10});
    floating.set_use_gravity(false);
    EXPECT_EQ(f.world().gravity(), (vec2{0, -9.81f}));
    f.frames(60);
    // Box2D integrates velocity first: after n steps y drops by g dt^2 n(n+1)/2.
    EXPECT_NEAR(falling.velocity().y, -9.81f, 1e-3f);
    EXPECT_NEAR(falling.position().y, 10.0f - 9.81f * dt * dt * 60 * 61 / 2, 1e-3f);
    EXPECT_EQ(falling.transform().position().y, falling.position().y); // written back
    EXPECT_EQ(floating.position(), (vec3{5, 10, 0}));
    EXPECT_EQ(floating.velocity(), vec3{0.0f});

    floating.set_use_gravity(true);
    f.world().set_gravity({2, 0});
    f.frames(30);
    EXPECT_NEAR(floating.velocity().x, 1.0f, 1e-3f);
    EXPECT_NEAR(floating.position().y, 10.0f, 1e-5f);
}

TEST(PhysicsBody, WritesItsPoseBackToTheTransformKeepingZ) {
    physics_fixture f;
    scene_object& o = f.object("spinner", {0, 0});
    o.transform().set_position({0, 0, 3});
    auto& rb = o.add_component<rigid_body>();
    o.add_component<circle_collider>();
    rb.set_use_gravity(false);
    rb.set_angular_drag(0);
    rb.set_velocity({2, 0, 5}); // z is dropped: bodies live in the plane
    rb.set_angular_velocity(1.0f);
    f.frames(30);
    EXPECT_NEAR(o.transform().position().x, 1.0f, 1e-5f);
    EXPECT_EQ(o.transform().position().z, 3.0f);
    EXPECT_EQ(rb.velocity(), (vec3{2, 0, 0}));
    EXPECT_NEAR(rb.rotation(), glm::degrees(0.5f), 1e-3f);
    EXPECT_NEAR(o.transform().euler_angles().z, glm::degrees(0.5f), 1e-3f);
    EXPECT_EQ(rb.position().z, 3.0f);

    // Past a half turn the body's angle keeps counting; the transform's Euler
    // z is the same angle modulo 360.
    rb.set_angular_velocity(6.0f);
    f.frames(40);
    EXPECT_NEAR(rb.rotation(), glm::degrees(0.5f + 4.0f), 1e-2f);
    EXPECT_NEAR(o.transform().euler_angles().z, std::fmod(glm::degrees(4.5f), 360.0f), 1e-2f);
}

TEST(PhysicsBody, TeleportsThroughTheTransformOrThePositionSetter) {
    physics_fixture f;
    auto& rb = f.falling_box("box", {0, 10});
    f.frames(10);
    const float vy = rb.velocity().y;

    // Game code moves the transform: the body continues from there, keeping its velocity.
    rb.transform().set_position({20, 30, 0});
    f.frames(1);
    EXPECT_NEAR(rb.position().x, 20.0f, 1e-5f);
    EXPECT_NEAR(rb.position().y, 30.0f + (vy - 9.81f * dt) * dt, 1e-4f);
    EXPECT_NEAR(rb.velocity().y, vy - 9.81f * dt, 1e-4f);

    // Through the body: the transform follows at once, and casts see it there.
    rb.set_position({-5, 3, 0});
    EXPECT_EQ(rb.transform().position(), (vec3{-5, 3, 0}));
    raycast_hit hit;
    ASSERT_TRUE(f.world().raycast({-10, 3, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider->attached_body(), &rb);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
    rb.set_rotation(90);
    EXPECT_NEAR(rb.transform().euler_angles().z, 90.0f, 1e-3f);
    // Turning through the transform is a teleport too.
    rb.transform().set_euler_angles({0, 0, 30});
    f.frames(1);
    EXPECT_NEAR(rb.rotation(), 30.0f, 1e-3f);
    EXPECT_NEAR(rb.position().x, -5.0f, 1e-5f);
}

// A transform moved by game code (the world's shift) and then a pose set on
// the body before the next step: the move must survive the setter. Reading
// the body in between sees where it was moved to.
TEST(PhysicsBody, AMoveThroughTheTransformSurvivesAPoseSetBeforeTheStep) {
    struct setter {
        const char* name;
        std::function<void(engine::rigid_body&)> set;
    };
    const setter setters[] = {
        {"rotation in degrees", [](engine::rigid_body& rb) { rb.set_rotation(15.0f); }},
        {"rotation as a quaternion",
         [](engine::rigid_body& rb) { rb.set_rotation(glm::angleAxis(0.3f, vec3{0, 0, 1})); }},
        {"position, keeping x", [](engine::rigid_body& rb) { rb.set_position({1.0f, rb.position().y, 0}); }},
    };
    for (const setter& c : setters) {
        physics_fixture f;
        auto& rb = f.falling_box("box", {1, 40});
        f.frames(5);
        rb.transform().set_position({1, 10, 0});
        EXPECT_NEAR(rb.position().y, 10.0f, 1e-5f) << c.name;
        c.set(rb);
        f.frames(1);
        EXPECT_LT(rb.position().y, 10.5f) << c.name << ": the body went back up";
        EXPECT_LT(rb.transform().position().y, 10.5f) << c.name;
    }
}

TEST(PhysicsBody, AngularVelocityIsClampedToItsMaximum) {
    physics_fixture f;
    auto& rb = f.falling_box("spinner", {0, 0});
    rb.set_use_gravity(false);
    EXPECT_EQ(rb.max_angular_velocity(), 7.0f);
    rb.set_angular_velocity(100);
    EXPECT_EQ(rb.angular_velocity(), 7.0f);
    rb.set_angular_velocity(-100);
    EXPECT_EQ(rb.angular_velocity(), -7.0f);
    for (int i = 0; i < 30; ++i) {
        rb.add_torque(500);
        f.frames(1);
        EXPECT_LE(rb.angular_velocity(), 7.0f);
    }
    EXPECT_NEAR(rb.angular_velocity(), 7.0f, 1e-4f);
    rb.set_max_angular_velocity(2);
    EXPECT_EQ(rb.angular_velocity(), 2.0f);
    rb.add_impulse({0, 0, 0});
    rb.add_torque(500);
    f.frames(1);
    EXPECT_EQ(rb.angular_velocity(), 2.0f);
}

TEST(PhysicsBody, KinematicMovedByPositionEndsExactlyOnTargetAndPushes) {
    physics_fixture f;
    scene_object& paddle = f.object("paddle", {0, 0});
    auto& kin = paddle.add_component<rigid_body>();
    kin.set_is_kinematic(true);
    paddle.add_component<box_collider>().set_size({0.5f, 2});
    auto& ball = f.falling_box("ball", {1.2f, 0});
    ball.set_use_gravity(false);

    vec3 target{0, 0, 0};
    int steps = 0;
    paddle.add_component<fixed_driver>().step = [&] {
        target.x += 0.05f; // 3 m/s
        target.y = 0.01f * static_cast<float>(steps++);
        kin.move_position(target);
    };
    for (int i = 0; i < 60; ++i) {
        f.frames(1);
        ASSERT_EQ(kin.position().x, target.x);
        ASSERT_EQ(kin.position().y, target.y);
        ASSERT_EQ(paddle.transform().position().x, target.x);
    }
    EXPECT_EQ(kin.velocity(), vec3{0.0f}); // its own velocity is back after each move
    // The box was pushed ahead of the paddle, not passed through.
    EXPECT_GT(ball.position().x, target.x + 0.25f + 0.5f - 0.03f);
    EXPECT_GT(ball.velocity().x, 2.5f);
}

TEST(PhysicsBody, KinematicPlatformCarriesABodyStandingOnIt) {
    physics_fixture f;
    scene_object& platform = f.object("platform", {0, 0});
    auto& kin = platform.add_component<rigid_body>();
    kin.set_is_kinematic(true);
    platform.add_component<box_collider>().set_size({6, 0.5f});
    auto& rider = f.falling_box("rider", {0, 0.76f});
    f.frames(30); // settle
    const float start_rider = rider.position().x;
    vec3 target = kin.position();
    platform.add_component<fixed_driver>().step = [&] {
        target.x += 1.0f * dt;
        kin.move_position(target);
    };
    f.frames(120);
    EXPECT_NEAR(kin.position().x, 2.0f, 1e-4f);
    // Friction (0.4) brings the rider up to the platform's 1 m/s in about a
    // quarter second, so it trails by about v^2 / (2 mu g) = 0.13 m, then rides along.
    EXPECT_NEAR(rider.velocity().x, 1.0f, 0.02f);
    EXPECT_NEAR(rider.position().x - start_rider, 2.0f - 1.0f / (2 * 0.4f * 9.81f), 0.03f);
    EXPECT_NEAR(rider.position().y, 0.75f, 0.03f);

    // Turning by rotation works the same way.
    platform.get_component<fixed_driver>()->step = [&] { kin.move_rotation(kin.rotation() + 1.0f); };
    f.frames(10);
    EXPECT_NEAR(kin.rotation(), 10.0f, 1e-3f);
    EXPECT_NEAR(platform.transform().euler_angles().z, 10.0f, 1e-3f);
}

TEST(PhysicsBody, KinematicFlagAndMassAndDragAtRunTime) {
    physics_fixture f;
    auto& rb = f.falling_box("box", {0, 0}, {2, 3});
    rb.set_is_kinematic(true);
    f.frames(30);
    EXPECT_EQ(rb.position(), vec3{0.0f}); // a kinematic body ignores gravity
    rb.set_is_kinematic(false);
    f.frames(1);
    EXPECT_LT(rb.velocity().y, 0.0f);

    rb.set_use_gravity(false);
    rb.set_velocity({0, 0, 0});
    rb.set_mass(4);
    EXPECT_FLOAT_EQ(engine::box2d_access::body(rb)->GetMass(), 4.0f); // whatever the collider's area
    rb.add_impulse({2, 0, 0});
    EXPECT_FLOAT_EQ(rb.velocity().x, 0.5f);

    rb.set_drag(3);
    f.frames(10);
    EXPECT_NEAR(rb.velocity().x, 0.5f / std::pow(1.0f + 3.0f * dt, 10.0f), 1e-5f);

    // A body with no collider still has the designer's mass.
    auto& bare = f.object("bare", {5, 0}).add_component<rigid_body>();
    bare.set_mass(2);
    EXPECT_FLOAT_EQ(engine::box2d_access::body(bare)->GetMass(), 2.0f);
    bare.set_use_gravity(false);
    bare.add_force({4, 0, 0});
    f.frames(1);
    EXPECT_NEAR(bare.velocity().x, 2.0f * dt, 1e-6f);
}

TEST(PhysicsBody, CollidersOnChildrenAreFixturesOfTheBody) {
    physics_fixture f;
    f.box("floor", {0, -0.5f}, {20, 1});
    scene_object& boat = f.object("boat", {0, 3});
    auto& rb = boat.add_component<rigid_body>();
    auto& hull = boat.add_component<circle_collider>();
    hull.set_radius(0.5f);
    auto& keel = f.box("keel", {2, 3}, {1, 1}, 0, &boat.transform());
    auto& plank = f.box("plank", {0, 4}, {1, 0.2f}, 0, &keel.object().transform()); // grandchild
    EXPECT_EQ(hull.attached_body(), &rb);
    EXPECT_EQ(keel.attached_body(), &rb);
    EXPECT_EQ(plank.attached_body(), &rb);
    EXPECT_EQ(engine::box2d_access::fixture(keel)->GetBody(), engine::box2d_access::body(rb));

    rb.set_rotation(0);
    rb.set_angular_drag(100); // keep it upright enough to read
    f.frames(120);
    // The child's box reaches lowest: it came to rest on the floor.
    raycast_hit hit;
    ASSERT_TRUE(f.world().raycast({2, -0.1f, 0}, {0, 1, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &keel);
    EXPECT_NEAR(keel.transform().position().y, 0.5f, 0.2f);

    // A rigid body added later takes the static colliders below it.
    scene_object& crate = f.object("crate", {10, 5});
    auto& lid = f.box("lid", {10, 6}, {1, 1}, 0, &crate.transform());
    EXPECT_EQ(lid.attached_body(), nullptr);
    auto& crate_body = crate.add_component<rigid_body>();
    EXPECT_EQ(lid.attached_body(), &crate_body);
    // ...and gives them back when it goes.
    f.s->destroy(crate_body);
    f.frames(1);
    EXPECT_EQ(lid.attached_body(), nullptr);
    ASSERT_TRUE(f.world().raycast({10, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider.get(), &lid);

    // Re-parenting a collider under a body makes it one of that body's fixtures.
    lid.object().transform().set_parent(&boat.transform());
    f.frames(1);
    EXPECT_EQ(lid.attached_body(), &rb);
}

TEST(PhysicsBody, DisablingTheFloorLetsASleepingBodyFall) {
    physics_fixture f;
    auto& floor = f.box("floor", {0, -0.5f}, {10, 1});
    auto& rb = f.falling_box("box", {0, 0.5f});
    f.frames(120);
    EXPECT_TRUE(rb.is_sleeping()); // asleep on the floor
    const std::size_t fixtures = f.world().fixture_count();

    floor.set_enabled(false);
    EXPECT_EQ(f.world().fixture_count(), fixtures - 1);
    f.frames(30);
    EXPECT_LT(rb.position().y, -0.5f);

    // A static collider moved under a sleeping body wakes it too.
    floor.set_enabled(true);
    rb.set_position({0, 0.5f, 0});
    rb.set_velocity({0, 0, 0});
    f.frames(120);
    ASSERT_TRUE(rb.is_sleeping());
    floor.transform().set_position({0, -3, 0});
    f.frames(30);
    EXPECT_LT(rb.position().y, 0.0f);

    // Deactivating or destroying objects takes their bodies out.
    const std::size_t bodies = f.world().body_count();
    rb.object().set_active(false);
    EXPECT_EQ(f.world().body_count(), bodies - 1);
    rb.object().set_active(true);
    EXPECT_EQ(f.world().body_count(), bodies);
    EXPECT_EQ(rb.velocity(), vec3{0.0f}); // a body starts afresh
    f.s->destroy(rb.object());
    f.s->destroy(floor.object());
    f.frames(1);
    EXPECT_EQ(f.world().body_count(), bodies - 2);
}

TEST(PhysicsBody, TheLayerMatrixDecidesWhatCollides) {
    physics_fixture f;
    f.ctx.layers.set_name(8, "Ghost");
    f.ctx.layers.set_collides(8, 0, false);
    f.box("floor", {0, -0.5f}, {20, 1});
    auto& solid = f.falling_box("solid", {-3, 2});
    auto& ghost = f.falling_box("ghost", {3, 2});
    ghost.object().set_layer(8);
    auto& solid_log = solid.object().add_component<test::contact_log>();
    auto& ghost_log = ghost.object().add_component<test::contact_log>();
    f.frames(90);
    EXPECT_NEAR(solid.position().y, 0.5f, 0.03f);
    EXPECT_LT(ghost.position().y, -2.0f);
    EXPECT_EQ(solid_log.hits.size(), 1u);
    EXPECT_TRUE(ghost_log.hits.empty());

    // A resting body moved to the ghost layer drops through.
    auto& rester = f.falling_box("rester", {8, 0.5f});
    f.frames(60);
    ASSERT_NEAR(rester.position().y, 0.5f, 0.03f);
    rester.object().set_layer(8);
    f.frames(30);
    EXPECT_LT(rester.position().y, 0.0f);

    // The matrix may change at run time: the resting body now drops through.
    ASSERT_NEAR(solid.position().y, 0.5f, 0.03f);
    f.ctx.layers.set_collides(0, 0, false);
    f.frames(30);
    EXPECT_LT(solid.position().y, 0.0f);
}

// A dome or a pickup caught while falling is made kinematic to sit where game
// code puts it: it must not drift on with the speed it fell at.
TEST(PhysicsBody, MakingAFallingBodyKinematicStopsItWhereItIs) {
    physics_fixture f;
    auto& rb = f.falling_box("dome", {0, 10});
    rb.set_angular_velocity(2.0f);
    f.frames(30);
    ASSERT_LT(rb.velocity().y, -3.0f);
    rb.set_is_kinematic(true);
    EXPECT_EQ(rb.velocity(), vec3{0.0f});
    EXPECT_EQ(rb.angular_velocity(), 0.0f);
    const vec3 held = rb.position();
    const float turned = rb.rotation();
    f.frames(30);
    EXPECT_EQ(rb.position(), held);
    EXPECT_EQ(rb.rotation(), turned);
    // A velocity given afterwards moves it, and gravity still does not.
    rb.set_velocity({1, 0, 0});
    f.frames(60);
    EXPECT_NEAR(rb.position().x, held.x + 1.0f, 1e-4f);
    EXPECT_NEAR(rb.position().y, held.y, 1e-6f);
    // Free again, it falls from rest with what it was last given.
    rb.set_is_kinematic(false);
    f.frames(1);
    EXPECT_LT(rb.velocity().y, 0.0f);

    // The same while the body is out of the world: it comes back at rest.
    rb.set_enabled(false);
    rb.set_velocity({0, -5, 0});
    rb.set_is_kinematic(true);
    rb.set_enabled(true);
    EXPECT_EQ(rb.velocity(), vec3{0.0f});
    const vec3 back = rb.position();
    f.frames(10);
    EXPECT_EQ(rb.position(), back);
}

TEST(PhysicsBody, SetPositionSetsTheDepthAndTheStepKeepsIt) {
    physics_fixture f;
    auto& rb = f.falling_box("dome", {0, 0});
    rb.set_use_gravity(false);
    rb.object().transform().set_position({0, 0, 3});
    rb.set_position({1, 2, 0.25f});
    EXPECT_EQ(rb.object().transform().position(), (vec3{1, 2, 0.25f}));
    EXPECT_EQ(rb.position(), (vec3{1, 2, 0.25f}));
    rb.set_velocity({0, 1, 0});
    f.frames(60);
    EXPECT_NEAR(rb.position().y, 3.0f, 1e-4f);
    EXPECT_EQ(rb.position().z, 0.25f);
    EXPECT_EQ(rb.object().transform().position().z, 0.25f);
    // Back into the plane, as a border puts the boat back at z = 0.
    rb.set_position({2, rb.position().y, 0});
    EXPECT_EQ(rb.object().transform().position().z, 0.0f);
    EXPECT_EQ(rb.position().x, 2.0f);
}

TEST(PhysicsBody, ASleepingBodyWakesWhenAsked) {
    physics_fixture f;
    f.box("floor", {0, -0.5f}, {10, 1});
    auto& rb = f.falling_box("box", {0, 0.5f});
    EXPECT_FALSE(rb.is_sleeping());
    f.frames(120);
    ASSERT_TRUE(rb.is_sleeping());
    rb.wake_up();
    EXPECT_FALSE(rb.is_sleeping());
    f.frames(120);
    ASSERT_TRUE(rb.is_sleeping());
    rb.set_enabled(false);
    EXPECT_FALSE(rb.is_sleeping()); // out of the world, it is not asleep in it
    rb.set_enabled(true);
    EXPECT_FALSE(rb.is_sleeping()); // and it comes back awake
}

TEST(PhysicsBody, NonFiniteNumbersFromGameCodeAreRefused) {
    physics_fixture f;
    f.box("floor", {0, -0.5f}, {10, 1});
    auto& rb = f.falling_box("box", {0, 3});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    rb.set_position({nan, 1, 0});
    rb.set_velocity({0, inf, 0});
    rb.set_angular_velocity(nan);
    rb.set_rotation(inf);
    rb.move_position({nan, 0, 0});
    rb.move_rotation(nan);
    rb.add_force({inf, 0, 0});
    rb.add_impulse({0, nan, 0});
    rb.add_torque(inf);
    f.frames(120);
    EXPECT_NEAR(rb.position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(rb.position().y, 0.5f, 0.02f); // fell and landed as if nothing was asked
    EXPECT_TRUE(std::isfinite(rb.rotation()));
    raycast_hit hit;
    ASSERT_TRUE(f.world().raycast({0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->object().name(), "box");
}

namespace {
float plane_angle(engine::quat q) {
    return std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
}
} // namespace

// The boat eases its body's rotation back upright as quaternions ease.
TEST(PhysicsBody, RotationAsAQuaternionEasesAndKeepsTheUnwrappedAngle) {
    physics_fixture f;
    auto& rb = f.falling_box("boat", {0, 0});
    rb.set_use_gravity(false);
    rb.set_angular_drag(0);
    rb.set_rotation(glm::angleAxis(glm::radians(30.0f), vec3{0, 0, 1}));
    EXPECT_NEAR(rb.rotation(), 30.0f, 1e-4f);
    EXPECT_NEAR(rb.object().transform().euler_angles().z, 30.0f, 1e-4f);

    // Halfway towards upright, by a normalised blend.
    const quat upright{1, 0, 0, 0};
    quat q = rb.orientation();
    rb.set_rotation(glm::normalize(q + (upright - q) * 0.5f));
    EXPECT_NEAR(rb.rotation(), 15.0f, 1e-3f);

    // Past a whole turn the body's own angle is kept, not wrapped back.
    rb.set_angular_velocity(6.0f);
    f.frames(90);
    const float turned = rb.rotation();
    ASSERT_GT(turned, 360.0f);
    const quat now = rb.orientation();
    EXPECT_NEAR(plane_angle(now), std::remainder(glm::radians(turned), 2 * glm::pi<float>()), 1e-3f);
    rb.set_rotation(now);
    EXPECT_NEAR(rb.rotation(), turned, 1e-2f);
    EXPECT_NEAR(rb.angular_velocity(), 6.0f, 1e-4f); // a teleport keeps the spin

    // A tilt about x that game code gave the transform stays in the quaternion.
    rb.set_angular_velocity(0);
    rb.object().transform().set_euler_angles({20, 0, 40});
    f.frames(1);
    const vec3 e = engine::transform::euler_from_quat(rb.orientation());
    EXPECT_NEAR(e.x, 20.0f, 1e-2f);
    EXPECT_NEAR(e.z, 40.0f, 1e-2f);

    // Out of the world the transform answers.
    rb.set_enabled(false);
    rb.set_rotation(glm::angleAxis(glm::radians(-50.0f), vec3{0, 0, 1}));
    EXPECT_NEAR(rb.object().transform().euler_angles().z, 310.0f, 1e-2f);
    rb.set_enabled(true);
    EXPECT_NEAR(std::remainder(rb.rotation(), 360.0f), -50.0f, 1e-2f);
}
