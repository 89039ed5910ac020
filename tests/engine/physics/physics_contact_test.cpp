#include "physics_fixture.h"

#include <gtest/gtest.h>

using namespace engine;
using test::contact_log;
using test::fixed_driver;
using test::physics_fixture;

TEST(PhysicsContacts, ADroppedBodyHearsOnceAtFirstTouchWithTheImpact) {
    physics_fixture f;
    auto& floor = f.box("floor", {0, -0.5f}, {10, 1}); // top face at y = 0
    auto& floor_log = floor.object().add_component<contact_log>();
    auto& rb = f.falling_box("box", {0, 3}); // bottom 2.5 above the floor
    auto& box_log = rb.object().add_component<contact_log>();
    // The velocity just before each step, to compare with the impact.
    float last_vy = 0, vy_before_touch = 0;
    rb.object().add_component<fixed_driver>().step = [&] { last_vy = rb.velocity().y; };
    box_log.react = [&](const collision&) { vy_before_touch = last_vy; };
    int touch_frame = -1;
    for (int i = 0; i < 180; ++i) {
        f.frames(1);
        if (touch_frame < 0 && !box_log.hits.empty()) touch_frame = i;
    }
    ASSERT_EQ(box_log.hits.size(), 1u); // once, not again while it rests
    ASSERT_EQ(floor_log.hits.size(), 1u);
    EXPECT_FALSE(box_log.world_was_locked); // delivered after the step
    const collision& c = box_log.hits[0];
    EXPECT_EQ(c.other.get(), &floor);
    EXPECT_EQ(c.body.get(), &rb);
    EXPECT_EQ(c.other_body.get(), nullptr);
    EXPECT_FALSE(c.is_trigger);
    ASSERT_EQ(c.point_count, 2);
    for (int i = 0; i < c.point_count; ++i) {
        EXPECT_NEAR(c.point(i).y, 0.0f, 0.03f); // on the top face
        EXPECT_LE(std::abs(c.point(i).x), 0.51f);
        EXPECT_EQ(c.point(i).z, 0.0f);
    }
    EXPECT_NEAR(c.normal.x, 0.0f, 1e-4f);
    EXPECT_NEAR(c.normal.y, 1.0f, 1e-4f); // from the floor towards the box
    // Falling 2.5 m: about sqrt(2 g h) = 7 m/s, downwards, as it was moving.
    const float impact = std::sqrt(2.0f * 9.81f * 2.5f);
    EXPECT_NEAR(glm::length(c.relative_velocity), impact, 0.25f);
    EXPECT_NEAR(c.relative_velocity.y, -glm::length(c.relative_velocity), 1e-3f);
    EXPECT_NEAR(c.relative_velocity.y, vy_before_touch, 9.81f / 60.0f + 1e-3f);
    EXPECT_EQ(c.relative_velocity.z, 0.0f);
    EXPECT_NEAR(rb.velocity().y, 0.0f, 0.5f); // by now it has stopped

    // The floor's side mirrors it.
    const collision& g = floor_log.hits[0];
    EXPECT_EQ(g.other.get(), rb.object().get_component<box_collider>());
    EXPECT_EQ(g.other_body.get(), &rb);
    EXPECT_EQ(g.normal, -c.normal);
    EXPECT_EQ(g.relative_velocity, -c.relative_velocity);
    EXPECT_GT(touch_frame, 20);
}

TEST(PhysicsContacts, HandlersMayDestroyAndDeactivateObjectsSafely) {
    physics_fixture f;
    auto& floor = f.box("floor", {0, -0.5f}, {10, 1});
    auto& floor_log = floor.object().add_component<contact_log>();
    // Two boxes land in the same step. The first to hear of it takes the floor
    // away and destroys itself; the other contact then involves an inactive
    // collider and is not delivered.
    int heard = 0;
    for (const char* name : {"a", "b"}) {
        auto& rb = f.falling_box(name, {name[0] == 'a' ? -2.0f : 2.0f, 1});
        scene_object& self = rb.object();
        self.add_component<contact_log>().react = [&f, &floor, &self, &heard](const collision& c) {
            ++heard;
            EXPECT_EQ(c.other.get(), &floor);
            floor.object().set_active(false);
            f.s->destroy(self);
        };
    }
    f.frames(60);
    EXPECT_EQ(heard, 1);
    // Box2D decides which side of a pair comes first; the floor hears at most
    // of the first contact, never of the one after it was deactivated.
    EXPECT_LE(floor_log.hits.size(), 1u);
    EXPECT_FALSE(floor.object().active_self());
    // One box is gone; the other fell on through where the floor was.
    scene_object* a = f.s->find("a");
    scene_object* b = f.s->find("b");
    ASSERT_TRUE((a == nullptr) != (b == nullptr));
    EXPECT_LT((a ? a : b)->transform().position().y, -1.0f);
}

TEST(PhysicsContacts, CollidersOnChildrenReportToTheBodysObjectToo) {
    physics_fixture f;
    f.box("floor", {0, -0.5f}, {10, 1});
    scene_object& boat = f.object("boat", {0, 2});
    boat.add_component<rigid_body>();
    auto& boat_log = boat.add_component<contact_log>();
    auto& keel = f.box("keel", {0, 1.5f}, {2, 0.5f}, 0, &boat.transform());
    auto& keel_log = keel.object().add_component<contact_log>();
    f.frames(60);
    ASSERT_EQ(boat_log.hits.size(), 1u);
    ASSERT_EQ(keel_log.hits.size(), 1u);
    EXPECT_EQ(boat_log.hits[0].collider.get(), &keel);
    EXPECT_EQ(boat_log.hits[0].body->object().name(), "boat");
}

TEST(PhysicsContacts, TriggersReportOverlapsAndStopNothing) {
    physics_fixture f;
    auto& zone = f.box("zone", {0, 0}, {4, 1});
    zone.set_is_trigger(true);
    auto& zone_log = zone.object().add_component<contact_log>();
    scene_object& coin = f.object("coin", {0, 3});
    auto& rb = coin.add_component<rigid_body>();
    coin.add_component<circle_collider>().set_radius(0.25f);
    auto& coin_log = coin.add_component<contact_log>();
    f.frames(90);
    ASSERT_EQ(zone_log.hits.size(), 1u);
    ASSERT_EQ(coin_log.hits.size(), 1u);
    EXPECT_TRUE(coin_log.hits[0].is_trigger);
    EXPECT_EQ(coin_log.hits[0].point_count, 0);
    EXPECT_EQ(coin_log.hits[0].other.get(), &zone);
    EXPECT_LT(coin_log.hits[0].relative_velocity.y, -5.0f);
    EXPECT_LT(rb.position().y, -5.0f); // fell straight through
}

TEST(PhysicsContacts, DisabledComponentsAndInactiveSidesHearNothing) {
    physics_fixture f;
    f.box("floor", {0, -0.5f}, {10, 1});
    auto& rb = f.falling_box("box", {0, 1});
    auto& quiet = rb.object().add_component<contact_log>();
    auto& loud = rb.object().add_component<contact_log>();
    quiet.set_enabled(false);
    f.frames(60);
    EXPECT_TRUE(quiet.hits.empty());
    EXPECT_EQ(loud.hits.size(), 1u);
}

namespace {

// A box dropped flat across the seam of two floor slabs touches both in the
// same step. It carries two listeners; the first may react to its first
// contact. What they hear is kept here, since the box may be destroyed.
struct seam_landing {
    physics_fixture f;
    box_collider* slabs[2] = {};
    contact_log* slab_logs[2] = {};
    rigid_body* rb = nullptr;
    box_collider* box = nullptr;
    std::vector<collision> first, second;
    std::function<void()> react;

    seam_landing() {
        for (int i = 0; i < 2; ++i) {
            slabs[i] = &f.box(i == 0 ? "left" : "right", {i == 0 ? -1.0f : 1.0f, -0.5f}, {2, 1});
            slab_logs[i] = &slabs[i]->object().add_component<contact_log>();
        }
        rb = &f.falling_box("box", {0, 1}, {1.2f, 0.5f});
        box = rb->object().get_component<box_collider>();
        rb->object().add_component<contact_log>().react = [this](const collision& c) {
            first.push_back(c);
            if (first.size() == 1 && react) react();
        };
        rb->object().add_component<contact_log>().react = [this](const collision& c) { second.push_back(c); };
    }
    // Runs frames until the box first hears of the floor.
    void land() {
        for (int i = 0; i < 120 && first.empty(); ++i)
            f.frames(1);
    }
};

} // namespace

TEST(PhysicsContacts, BothSlabsOfTheSeamAreHeardInOneStep) {
    seam_landing l;
    l.land();
    ASSERT_EQ(l.first.size(), 2u);
    EXPECT_NE(l.first[0].other.get(), l.first[1].other.get());
    EXPECT_EQ(l.first[0].collider.get(), l.box);
    EXPECT_EQ(l.second.size(), 2u);
    EXPECT_EQ(l.slab_logs[0]->hits.size(), 1u);
    EXPECT_EQ(l.slab_logs[1]->hits.size(), 1u);
}

// Whatever takes the box's collider out of the world in a handler, even for a
// moment, the rest of that step's contacts of it are stale: no listener on
// either side hears them, nor the box's second listener the one being handled.
TEST(PhysicsContacts, AColliderTakenOutByAnEarlierHandlerHearsNothingMoreFromThatStep) {
    struct reaction {
        const char* what;
        std::function<void(seam_landing&)> act;
    };
    const reaction reactions[] = {
        {"collider disabled", [](seam_landing& l) { l.box->set_enabled(false); }},
        {"collider disabled and enabled again",
         [](seam_landing& l) {
             l.box->set_enabled(false);
             l.box->set_enabled(true);
         }},
        {"object deactivated", [](seam_landing& l) { l.rb->object().set_active(false); }},
        {"object deactivated and activated again",
         [](seam_landing& l) {
             l.rb->object().set_active(false);
             l.rb->object().set_active(true);
         }},
        {"object destroyed", [](seam_landing& l) { l.f.s->destroy(l.rb->object()); }},
        {"collider destroyed", [](seam_landing& l) { l.f.s->destroy(*l.box); }},
        {"body disabled", [](seam_landing& l) { l.rb->set_enabled(false); }},
        {"body disabled and enabled again",
         [](seam_landing& l) {
             l.rb->set_enabled(false);
             l.rb->set_enabled(true);
         }},
    };
    for (const reaction& r : reactions) {
        SCOPED_TRACE(r.what);
        seam_landing l;
        l.react = [&l, &r] { r.act(l); };
        l.land();
        EXPECT_EQ(l.first.size(), 1u);
        EXPECT_TRUE(l.second.empty());
        if (l.first.empty()) continue;
        // The slab the box heard of may have heard first; the other hears nothing.
        const collider* heard = l.first[0].other.get();
        for (int i = 0; i < 2; ++i) {
            if (l.slabs[i] == heard)
                EXPECT_LE(l.slab_logs[i]->hits.size(), 1u);
            else
                EXPECT_TRUE(l.slab_logs[i]->hits.empty());
        }
    }
}
