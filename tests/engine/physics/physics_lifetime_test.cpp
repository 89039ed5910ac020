#include "physics_fixture.h"

#include <gtest/gtest.h>

using namespace engine;
using test::physics_fixture;

TEST(PhysicsLifetime, TemplatesCopyTheDesignersFieldsAndEachCopyHasItsOwnBody) {
    physics_fixture f;
    scene_object& coin = f.s->create_template("coin");
    auto& rb = coin.add_component<rigid_body>();
    rb.set_is_kinematic(true);
    rb.set_mass(3);
    rb.set_drag(0.5f);
    rb.set_max_angular_velocity(2);
    auto& c = coin.add_component<circle_collider>();
    c.set_radius(0.3f);
    c.set_is_trigger(true);
    c.set_bounciness(0.7f);
    c.set_offset({0.1f, 0});
    scene_object& hat = f.s->create_template("hat", &coin.transform());
    hat.transform().set_local_position({0, 1, 0});
    hat.add_component<polygon_collider>().set_points({{-0.5f, 0}, {0.5f, 0}, {0, 0.5f}});
    EXPECT_EQ(f.s->find_system<physics_world>(), nullptr); // templates never wake

    std::vector<scene_object*> copies;
    for (int i = 0; i < 3; ++i) {
        scene_object& o = f.s->instantiate(coin);
        o.transform().set_position({static_cast<float>(i) * 5, 0, 0});
        copies.push_back(&o);
    }
    physics_world& w = f.world();
    EXPECT_EQ(w.body_count(), 3u);
    EXPECT_EQ(w.fixture_count(), 6u);
    for (scene_object* o : copies) {
        auto* body = o->get_component<rigid_body>();
        auto* ball = o->get_component<circle_collider>();
        ASSERT_TRUE(body && ball);
        EXPECT_TRUE(body->is_kinematic());
        EXPECT_EQ(body->mass(), 3.0f);
        EXPECT_EQ(body->drag(), 0.5f);
        EXPECT_EQ(body->max_angular_velocity(), 2.0f);
        EXPECT_EQ(ball->radius(), 0.3f);
        EXPECT_TRUE(ball->is_trigger());
        EXPECT_EQ(ball->bounciness(), 0.7f);
        EXPECT_EQ(ball->offset(), (vec2{0.1f, 0}));
        EXPECT_EQ(ball->attached_body(), body);
        auto* hat_poly = o->transform().child(0)->object().get_component<polygon_collider>();
        ASSERT_TRUE(hat_poly);
        EXPECT_EQ(hat_poly->points().size(), 3u);
        EXPECT_EQ(hat_poly->attached_body(), body);
        EXPECT_NE(box2d_access::body(*body), nullptr);
    }
    // The copy moved after instantiation is where casts find it.
    raycast_hit hit;
    ASSERT_TRUE(w.raycast({10, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->object().name(), "hat");
    EXPECT_NEAR(hit.distance, 3.5f, 1e-4f);
}

TEST(PhysicsLifetime, UnloadingTheSceneFreesEverythingInTheRightOrder) {
    test::core_fixture f;
    f.ctx.register_scene("a", [](scene& s) {
        s.create("floor").add_component<box_collider>().set_size({10, 1});
        for (int i = 0; i < 5; ++i) {
            scene_object& o = s.create("box");
            o.transform().set_position({static_cast<float>(i) - 2, 2, 0});
            o.add_component<rigid_body>();
            o.add_component<box_collider>().set_size({0.5f, 0.5f});
            scene_object& child = s.create("child", &o.transform());
            child.add_component<circle_collider>().set_radius(0.2f);
        }
    });
    f.ctx.register_scene("b", [](scene& s) { s.create("empty"); });
    ASSERT_TRUE(f.ctx.load_scene("a"));
    f.frames(60); // contacts exist now
    EXPECT_EQ(f.ctx.current_scene()->find_system<physics_world>()->body_count(), 6u);
    ASSERT_TRUE(f.ctx.load_scene("b")); // objects go first, then the world
    EXPECT_EQ(f.ctx.current_scene()->find_system<physics_world>(), nullptr);
    ASSERT_TRUE(f.ctx.load_scene("a"));
    f.frames(5);
    EXPECT_EQ(f.ctx.current_scene()->find_system<physics_world>()->body_count(), 6u);
}

TEST(PhysicsLifetime, DestroyingCollidersAndBodiesMidFlight) {
    physics_fixture f;
    f.box("floor", {0, -0.5f}, {20, 1});
    std::vector<rigid_body*> bodies;
    for (int i = 0; i < 8; ++i)
        bodies.push_back(&f.falling_box("b", {static_cast<float>(i) * 2 - 8, 1}));
    f.frames(20);
    // Take out a body component alone: its collider turns static where it is.
    auto* lone = bodies[0];
    box_collider* lone_box = lone->object().get_component<box_collider>();
    f.s->destroy(*lone);
    f.s->destroy(*bodies[1]->object().get_component<box_collider>()); // a body left with no collider
    f.s->destroy(bodies[2]->object());
    bodies[3]->set_enabled(false); // its collider waits for the body, it does not turn static
    f.frames(60);
    EXPECT_EQ(lone_box->attached_body(), nullptr);
    raycast_hit hit;
    ASSERT_TRUE(f.world().raycast({-8, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider.get(), lone_box);
    EXPECT_LT(bodies[1]->position().y, -1.0f);                          // nothing holds it up any more
    EXPECT_FALSE(f.world().raycast({-2, 5, 0}, {0, -1, 0}, 4.9f, hit)); // the disabled body's collider is out
    bodies[3]->set_enabled(true);
    ASSERT_TRUE(f.world().raycast({-2, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->attached_body(), bodies[3]);
}

// Destroys wait for the frame's end, yet the physics step after a fixed update
// (or after the contact handlers of an earlier step of the same frame) must
// not meet what game code already destroyed.
TEST(PhysicsLifetime, WhatAFixedUpdateDestroysIsGoneFromTheNextStep) {
    physics_fixture f;
    f.box("floor", {0, -0.5f}, {20, 1});
    auto& low = f.falling_box("low", {-3, 0.5f});
    auto& high = f.falling_box("high", {-3, 1.5f});
    auto& lone = f.falling_box("lone", {3, 0.5f});
    auto& shelf = f.box("shelf", {6, -0.5f}, {2, 1});
    shelf.object().transform().set_position({6, 2, 0});
    auto& rider = f.falling_box("rider", {6, 3});
    f.frames(120); // everything at rest
    ASSERT_NEAR(high.position().y, 1.5f, 0.03f);
    ASSERT_NEAR(rider.position().y, 3.0f, 0.03f);

    // Before the step: the lower box (a body with its collider) and the shelf
    // (a static collider) go, and the lone box loses its body component only.
    box_collider* lone_box = lone.object().get_component<box_collider>();
    bool done = false;
    f.object("driver", {0, 0}).add_component<test::fixed_driver>().step = [&] {
        if (done) return;
        done = true;
        f.s->destroy(low.object());
        f.s->destroy(shelf.object());
        f.s->destroy(lone);
    };
    f.frames(1);
    // The upper box and the rider fell freely through that very step.
    EXPECT_NEAR(high.velocity().y, -9.81f / 60.0f, 1e-3f);
    EXPECT_NEAR(rider.velocity().y, -9.81f / 60.0f, 1e-3f);
    // The body-less collider is static at once, where the box stood.
    EXPECT_EQ(lone_box->attached_body(), nullptr);
    raycast_hit hit;
    ASSERT_TRUE(f.world().raycast({3, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider.get(), lone_box);
    EXPECT_NEAR(hit.distance, 4.0f, 0.03f);
    f.frames(60);
    EXPECT_NEAR(high.position().y, 0.5f, 0.03f); // on the floor now
    EXPECT_EQ(lone_box->attached_body(), nullptr);
}
