// A steady-state frame must not touch the heap. This executable replaces the
// global allocation functions with counting ones and runs the real game scene
// plus a crowd of ticking components with running tasks, and a physics scene.
#include "content/autopilot/autopilot.h"
#include "content/game_scene.h"
#include "engine/anim/animation_player.h"
#include "engine/anim/spring_bone_chain.h"
#include "engine/core/component.h"
#include "engine/core/context.h"
#include "engine/core/interpolated_pose.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/text_label.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_focus_scope.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/cat_items.h"
#include "game/ui/hidebl_btn.h"
#include "game/ui/item.h"
#include "game/ui/lable_controller.h"
#include "game/ui/reset_jiggle_bones.h"
#include "game/ui/twik.h"
#include "game/ui/twik_color.h"
#include "game/ui/twik_move.h"
#include "game/ui/twik_rot.h"
#include "game/ui/twik_scale.h"
#include "game/vessel/cat_controller.h"
#include "game/vessel/grab_target.h"
#include "game/world/npc_eye.h"
#include "game/world/particle_decor.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<long> g_allocations{0};
}

// Every operator new below takes its block from malloc, so handing it to free
// is the matching release; GCC only sees the names once it has inlined them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept {
    return operator new(size, t);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

class busy : public engine::component_of<busy> {
public:
    int ticks = 0;
    void start() override {
        start_task(waiter());
        start_task(end_waiter());
    }
    void update() override {
        ++ticks;
        transform().set_local_position({static_cast<float>(ticks % 7), 0, 0});
    }

private:
    engine::task waiter() {
        for (;;) {
            co_await engine::seconds(0.05);
            co_await engine::frames(2);
        }
    }
    engine::task end_waiter() {
        for (;;)
            co_await engine::end_of_frame();
    }
};

TEST(FrameAllocation, SteadyStateFramesOfTheGameSceneAllocateNothing) {
    engine::context ctx(engine::preference_store::open_in_memory());
    content::register_scenes(ctx);
    ctx.register_scene("game+crowd", [](engine::scene& s) {
        content::build_game_scene(s);
        for (int i = 0; i < 200; ++i)
            s.create("busy").add_component<busy>();
        // Swinging tails on moving roots, listed with the world controller.
        for (int i = 0; i < 20; ++i) {
            engine::scene_object& root = s.create("tailed");
            root.add_component<busy>();
            auto& springs = root.add_component<engine::spring_bone_chain>();
            engine::spring_bone_chain::chain c;
            c.bones.emplace_back().target = &root.transform();
            engine::transform* parent = &root.transform();
            for (int k = 0; k < 3; ++k) {
                engine::scene_object& bone = s.create("tail", parent);
                bone.transform().set_local_position({0.0f, 0.4f, 0.0f});
                c.bones.emplace_back().target = &bone.transform();
                parent = &bone.transform();
            }
            springs.chains.push_back(c);
            root.add_component<game::reset_jiggle_bones>();
        }
    });
    ASSERT_TRUE(ctx.load_scene("game+crowd"));
    for (int i = 0; i < 120; ++i)
        ctx.run_frame(1.0 / 60);

    long before = g_allocations.load();
    for (int i = 0; i < 300; ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_EQ(g_allocations.load() - before, 0);

    // The counter itself works: a deliberate allocation is seen.
    before = g_allocations.load();
    int* volatile probe = new int(1); // volatile: the pair may not be optimised away
    delete probe;
    EXPECT_EQ(g_allocations.load() - before, 1);
}

// Blinking eyes, the decor's renewals and culls and a change of garbage look
// on a laid-out course: all of it works in place.
TEST(FrameAllocation, AmbientDecorAllocatesNothing) {
    static engine::material eye_looks[8];
    engine::context ctx(engine::preference_store::open_in_memory());
    content::register_scenes(ctx);
    ctx.register_scene("game+eyes", [](engine::scene& s) {
        content::build_game_scene(s);
        for (int i = 0; i < 40; ++i) {
            auto& eye = s.create("eye").add_component<game::npc_eye>();
            eye.eyemat = &eye_looks[i % 8];
            eye.close_pos = {0.5f, 0.0f};
        }
    });
    ASSERT_TRUE(ctx.load_scene("game+eyes"));
    for (int i = 0; i < 120; ++i)
        ctx.run_frame(1.0 / 60);
    game::G* g = game::G::AME.get();
    ASSERT_TRUE(g && g->WORLD && g->PL);
    ASSERT_FALSE(g->WORLD->particle_decors.empty());

    const long before = g_allocations.load();
    for (int i = 0; i < 300; ++i) {
        for (const auto& decor : g->WORLD->particle_decors) {
            decor->relife();
            decor->check_y();
        }
        if (i % 50 == 0) g->PL->next_garbage();
        ctx.run_frame(1.0 / 60);
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
}

// The course as play has it: two parts laid out, then parts moved on top one
// after the other, each laid out over its thirty frames. A move itself
// allocates a few times (the level-reached event with its text parameters);
// the frames of the layout that follows and those between moves allocate
// nothing.
TEST(FrameAllocation, FramesBetweenPartMovesOfALaidOutCourseAllocateNothing) {
    engine::context ctx(engine::preference_store::open_in_memory());
    // A gift parcel's burst saves and may start an atmosphere blend in a
    // frame of its own; those have their own test below.
    ctx.prefs().set_int("last_parcel_lvl", 1000000);
    content::register_scenes(ctx);
    ASSERT_TRUE(ctx.load_scene("game"));
    // The player's level start waits for every other first-frame step, and
    // its restart mode (no level reports) lasts a second.
    for (int i = 0; i < 70; ++i)
        ctx.run_frame(1.0 / 60);
    game::G* g = game::G::AME.get();
    ASSERT_TRUE(g && g->WORLD && g->PL);
    game::world_controller& world = *g->WORLD;
    ASSERT_EQ(world.parts.size(), 2u);
    for (const auto& part : world.parts) {
        ASSERT_TRUE(part);
        EXPECT_FALSE(part->walls.empty());
        EXPECT_FALSE(part->coins.empty());
    }
    // One move first: the first level reached also opens the analytics service.
    world.add_part(false);
    for (int i = 0; i < 120; ++i)
        ctx.run_frame(1.0 / 60);

    for (int move = 0; move < 8; ++move) {
        SCOPED_TRACE("move " + std::to_string(move + 1));
        const int id = world.parts[0]->ID;
        long before = g_allocations.load();
        world.add_part(false);
        ctx.run_frame(1.0 / 60); // the move, at the end of the frame
        const long at_move = g_allocations.load() - before;
        // The level-reached event and its parameters, now and then a longer
        // list of kept events; the move's task frames come from the pool.
        EXPECT_LE(at_move, 4);
        ASSERT_EQ(world.parts[1]->ID, id + 2);

        // The layout of the part on top, spread over the next thirty frames.
        before = g_allocations.load();
        for (int i = 0; i < 40; ++i)
            ctx.run_frame(1.0 / 60);
        EXPECT_EQ(g_allocations.load() - before, 0) << "while the new part was laid out";
        EXPECT_FALSE(world.parts[1]->walls.empty());
        EXPECT_FALSE(world.parts[1]->coins.empty());

        before = g_allocations.load();
        for (int i = 0; i < 60; ++i)
            ctx.run_frame(1.0 / 60);
        EXPECT_EQ(g_allocations.load() - before, 0) << "between moves";
    }
}

// Starts fresh tasks every frame: one that waits and then awaits a step of its
// own, one that awaits a step finishing at once, like tweens and dialogs do.
class task_starter : public engine::component_of<task_starter> {
public:
    int finished = 0;
    void update() override {
        start_task(chain());
        start_task(quick());
    }

private:
    engine::task step(double s) {
        co_await engine::seconds(s);
        co_await engine::end_of_frame();
    }
    engine::task nothing_to_wait_for() { co_return; }
    engine::task chain() {
        co_await engine::frames(1);
        co_await step(0.02);
        ++finished;
    }
    engine::task quick() {
        co_await nothing_to_wait_for();
        ++finished;
    }
};

TEST(FrameAllocation, StartingAndFinishingTasksInSteadyFramesAllocatesNothing) {
    engine::context ctx(engine::preference_store::open_in_memory());
    task_starter* starters[20] = {};
    ctx.register_scene("starters", [&](engine::scene& s) {
        for (auto*& st : starters)
            st = &s.create("starter").add_component<task_starter>();
    });
    ASSERT_TRUE(ctx.load_scene("starters"));
    for (int i = 0; i < 60; ++i)
        ctx.run_frame(1.0 / 60);

    const int finished_before = starters[0]->finished;
    long before = g_allocations.load();
    for (int i = 0; i < 300; ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_EQ(starters[0]->finished - finished_before, 600); // every task really ran to its end
}

// Physics: static pieces, bodies that keep landing and being dropped again, a
// kinematic platform moved by position, contacts heard and casts made every frame.
class physics_user : public engine::component_of<physics_user> {
public:
    engine::rigid_body* platform = nullptr;
    std::vector<engine::rigid_body*> drops; // filled while building
    int contacts = 0;
    int hits = 0;
    int frame = 0;
    float clock = 0;

    void fixed_update() override {
        clock += ctx().time.delta_time;
        platform->move_position({2.0f * std::sin(clock), -2.0f, 0.0f});
    }
    void update() override {
        engine::physics_world& w = owner_scene().system<engine::physics_world>();
        engine::raycast_hit hit;
        for (int i = 0; i < 20; ++i) {
            const float a = 0.2f * static_cast<float>(i);
            hits += w.raycast({0, 0, 0}, {std::cos(a), std::sin(a), 0}, hit);
        }
        for (int i = 0; i < 5; ++i)
            hits += w.circle_cast({-6, static_cast<float>(i), 0}, 0.3f, {1, 0, 0}, hit);
        hits += w.overlap_circle({0, 3, 0}, 1.0f) != nullptr;
        // Every few frames one body goes back to the top, so contacts keep beginning.
        ++frame;
        engine::rigid_body& b = *drops[static_cast<std::size_t>(frame) % drops.size()];
        if (frame % 4 == 0) b.set_position({static_cast<float>(frame % 9) - 4.0f, 12.0f, 0.0f});
    }
};

class contact_counter : public engine::component_of<contact_counter> {
public:
    int* count = nullptr;
    void on_collision(const engine::collision&) override { ++*count; }
};

TEST(FrameAllocation, SteadyStatePhysicsStepsContactsAndQueriesAllocateNothing) {
    engine::context ctx(engine::preference_store::open_in_memory());
    physics_user* user = nullptr;
    ctx.register_scene("physics", [&](engine::scene& s) {
        user = &s.create("user").add_component<physics_user>();
        engine::scene_object& floor = s.create("floor");
        floor.transform().set_position({0, -4, 0});
        floor.add_component<engine::box_collider>().set_size({16, 1});
        for (int i = 0; i < 60; ++i) {
            engine::scene_object& o = s.create("piece");
            const float fi = static_cast<float>(i);
            o.transform().set_position({-7.0f + std::fmod(fi * 2.3f, 14.0f), -3.0f + 0.25f * fi, 0});
            o.transform().set_euler_angles({0, 0, 17.0f * fi});
            if (i % 2)
                o.add_component<engine::box_collider>().set_size({1.2f, 0.3f});
            else
                o.add_component<engine::circle_collider>().set_radius(0.3f);
        }
        engine::scene_object& plat = s.create("platform");
        user->platform = &plat.add_component<engine::rigid_body>();
        user->platform->set_is_kinematic(true);
        plat.add_component<engine::box_collider>().set_size({3, 0.4f});
        for (int i = 0; i < 30; ++i) {
            engine::scene_object& o = s.create("body");
            o.transform().set_position(
                {static_cast<float>(i % 10) - 5.0f, 4.0f + static_cast<float>(i / 10), 0});
            auto& rb = o.add_component<engine::rigid_body>();
            if (i % 2)
                o.add_component<engine::circle_collider>().set_radius(0.25f);
            else
                o.add_component<engine::box_collider>().set_size({0.5f, 0.5f});
            o.add_component<contact_counter>().count = &user->contacts;
            user->drops.push_back(&rb);
        }
    });
    ASSERT_TRUE(ctx.load_scene("physics"));
    for (int i = 0; i < 600; ++i)
        ctx.run_frame(1.0 / 60);

    const int contacts_before = user->contacts;
    const int hits_before = user->hits;
    long before = g_allocations.load();
    for (int i = 0; i < 300; ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_GT(user->contacts - contacts_before, 50); // the frames really had contacts
    EXPECT_GT(user->hits - hits_before, 1000);
}

// Drawing frames: the drawn poses of bodies and of marked transforms are
// swapped in and out around every render, at display rates that put zero, one
// or two steps in a frame, with bodies and markers switched on and off.
class rig_follower : public engine::component_of<rig_follower> {
public:
    engine::transform* target = nullptr;
    void fixed_update() override { transform().set_position(target->position() + engine::vec3{0, 1, -9}); }
};

TEST(FrameAllocation, SteadyDrawingFramesWithInterpolatedPosesAllocateNothing) {
    engine::context ctx(engine::preference_store::open_in_memory());
    std::vector<engine::rigid_body*> bodies;
    std::vector<engine::interpolated_pose*> markers;
    ctx.register_scene("drawn", [&](engine::scene& s) {
        for (int i = 0; i < 40; ++i) {
            engine::scene_object& o = s.create("body");
            o.transform().set_position({static_cast<float>(i % 8), static_cast<float>(i / 8), 0});
            auto& rb = o.add_component<engine::rigid_body>();
            rb.set_use_gravity(false);
            rb.set_velocity({0.5f, 1.0f, 0});
            bodies.push_back(&rb);
            engine::scene_object& rig = s.create("rig");
            markers.push_back(&rig.add_component<engine::interpolated_pose>());
            rig.add_component<rig_follower>().target = &o.transform();
            s.create("eye", &rig.transform());
        }
    });
    ASSERT_TRUE(ctx.load_scene("drawn"));
    float seen = 0;
    const std::function<void()> render = [&] { seen += markers.front()->transform().position().y; };
    const double rates[] = {1.0 / 144, 1.0 / 75, 1.0 / 60, 1.0 / 30};
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ctx.run_frame(rates[i % 4], render);
            if (i % 10 == 0) {
                markers[static_cast<std::size_t>(i) % markers.size()]->set_enabled(i % 20 != 0);
                bodies[static_cast<std::size_t>(i) % bodies.size()]->set_enabled(i % 20 != 0);
            }
        }
    };
    frames(120);
    long before = g_allocations.load();
    frames(300);
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_NE(seen, 0.0f);
}

// Interface motion: looping tweens on every kind of target, buttons sliding
// in and out as they are switched, drivers restarted by re-enabling and by
// writing their phase, and the title label fading.
TEST(FrameAllocation, SteadyTweensSlidingButtonsAndTheTitleFadeAllocateNothing) {
    engine::context ctx(engine::preference_store::open_in_memory());
    engine::material title("title", engine::shader_kind::text, engine::blend_mode::alpha);
    engine::material tint("tint");
    std::vector<game::twik*> drivers;
    std::vector<engine::ui_button*> buttons;
    game::lable_controller* label = nullptr;
    int ends = 0;
    ctx.register_scene("tweens", [&](engine::scene& s) {
        for (int i = 0; i < 20; ++i) {
            engine::scene_object& o = s.create("pulse");
            auto& tw = o.add_component<game::twik>();
            tw.speed = 3;
            tw.loop = i % 2 == 0;
            tw.ev_on_end.add([&ends] { ++ends; });
            o.add_component<engine::ui_image>();
            o.add_component<engine::ui_text>();
            s.create("label", &o.transform()).add_component<engine::text_label>();
            s.create("mesh", &o.transform()).add_component<engine::mesh_renderer>().material = &tint;
            auto& c = o.add_component<game::twik_color>();
            c.affect_child = true;
            c.Gradient = engine::gradient::between({1, 0, 0, 1}, {0, 0, 1, 0});
            auto& mv = o.add_component<game::twik_move>();
            mv.Xmove = engine::curve::linear(0, 0, 1, 2);
            mv.Ymove = engine::curve::ease_in_out(0, 0, 1, 1);
            o.add_component<game::twik_rot>().angle = engine::curve::linear(0, 0, 1, 90);
            auto& sc = o.add_component<game::twik_scale>();
            sc.Xscale = engine::curve::linear(0, 0, 1, 0.5f);
            sc.scale_Y_by_X = sc.scale_Z_by_X = true;
            drivers.push_back(&tw);

            engine::scene_object& b = s.create("button");
            auto& btn = b.add_component<engine::ui_button>();
            auto& hb = b.add_component<game::hidebl_btn>();
            hb.TR = &b.transform();
            hb.BTN = &btn;
            hb.hideoffset = {0, -300, 0};
            hb.AC = engine::curve::ease_in_out(0, 0, 1, 1);
            buttons.push_back(&btn);
        }
        engine::scene_object& l = s.create("LABLE");
        label = &l.add_component<game::lable_controller>();
        label->TR = &l.transform();
        label->MAT = &title;
        label->AC = engine::curve::linear(0, 0, 1, 1);
    });
    ASSERT_TRUE(ctx.load_scene("tweens"));
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ctx.run_frame(1.0 / 60);
            const std::size_t k = static_cast<std::size_t>(i) % drivers.size();
            if (i % 7 == 0) buttons[k]->set_enabled(!buttons[k]->enabled());
            if (i % 11 == 0) {
                drivers[k]->set_enabled(false);
                drivers[k]->set_enabled(true);
            }
            if (i % 13 == 0) drivers[(k + 1) % drivers.size()]->phase = 0;
        }
    };
    frames(120);
    const int ends_before = ends;
    long before = g_allocations.load();
    frames(300);
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_GT(ends - ends_before, 100);
    EXPECT_TRUE(label->object().active_self());
}

} // namespace

namespace {

// Animation: players looping, cross-fading back and forth, stopping and
// starting again, with events and material tracks, every frame.
class anim_driver : public engine::component_of<anim_driver> {
public:
    engine::animation_player* player = nullptr;
    int frame = 0;
    void update() override {
        ++frame;
        if (frame % 20 == 0) player->cross_fade(frame % 40 == 0 ? "bob" : "spin", 0.2f);
        if (frame % 90 == 0) {
            player->stop();
            player->play("bob");
        }
    }
};

} // namespace

TEST(FrameAllocation, SteadyFramesOfAnimationPlayersAllocateNothing) {
    engine::context ctx(engine::preference_store::open_in_memory());
    engine::material glow("glow", engine::shader_kind::unlit);
    int events = 0;
    auto bob = std::make_shared<engine::animation_clip>("bob", 0.5f, engine::wrap_mode::loop);
    bob->animate("arm", engine::anim_property::local_position_y, engine::curve::ease_in_out(0, 0, 0.5f, 1));
    bob->animate_material(glow, "_Fade", engine::anim_property::material_float,
                          engine::curve::linear(0, 0, 0.5f, 1));
    bob->add_event(0.25f, "tick", [&](engine::animation_player&) { ++events; });
    auto spin = std::make_shared<engine::animation_clip>("spin", 1.0f, engine::wrap_mode::loop);
    spin->animate("arm", engine::anim_property::local_euler_z, engine::curve::linear(0, 0, 1, 360));
    spin->animate_material(glow, "_TintColor", engine::anim_property::material_color_a,
                           engine::curve::constant(0.5f));
    spin->animate_material(glow, "_MainTex", engine::anim_property::main_texture_offset_x,
                           engine::curve::linear(0, 0, 1, 1));
    ctx.register_scene("animated", [&](engine::scene& s) {
        for (int i = 0; i < 20; ++i) {
            engine::scene_object& o = s.create("animated");
            s.create("arm", &o.transform());
            auto& p = o.add_component<engine::animation_player>();
            p.add_clip(bob);
            p.add_clip(spin);
            p.default_clip = bob->name;
            o.add_component<anim_driver>().player = &p;
        }
    });
    ASSERT_TRUE(ctx.load_scene("animated"));
    for (int i = 0; i < 200; ++i)
        ctx.run_frame(1.0 / 60);

    const int events_before = events;
    long before = g_allocations.load();
    for (int i = 0; i < 300; ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_GT(events - events_before, 100); // the players really ran
}

// The vessel flying with pushes while the claw holds a stuck cargo and the
// arrow points at the garbage, then the wreck floating out after the break.
class vessel_pusher : public engine::component_of<vessel_pusher> {
public:
    game::cat_controller* cat = nullptr;
    int ticks = 0;
    void update() override {
        if (++ticks % 9 == 0) cat->add_force(ticks % 2 ? 1.0f : -1.0f);
    }
};

TEST(FrameAllocation, SteadyFramesOfTheVesselAllocateNothing) {
    engine::context ctx(engine::preference_store::open_in_memory());
    game::cat_controller* cat = nullptr;
    game::grab_target* cargo = nullptr;
    ctx.register_scene("vessel", [&](engine::scene& s) {
        engine::scene_object& GAME = s.create("GAME");
        auto& g = GAME.add_component<game::G>();
        auto& pl = GAME.add_component<game::player>();
        pl.set_enabled(false);
        g.PL = &pl;
        engine::scene_object& cam = s.create("camera");
        g.cam_t = &cam.transform();

        engine::scene_object& world_go = s.create("WORLD");
        auto& world = world_go.add_component<game::world_controller>();
        world.set_enabled(false);
        engine::scene_object& part_go = s.create("part");
        part_go.set_active(false);
        auto& part = part_go.add_component<game::world_part>();
        part.garbage_count = 1;
        part.garbage.push_back(&s.create("garbage").transform());
        part.garbage.back()->set_position({1, 40, 0});
        world.parts.push_back(&part);
        g.WORLD = &world;

        engine::scene_object& v = s.create("cat");
        v.transform().set_position({0, 1, 0});
        auto& rb = v.add_component<engine::rigid_body>();
        v.add_component<engine::circle_collider>().set_radius(0.45f);
        auto& items = v.add_component<game::cat_items>();
        cat = &v.add_component<game::cat_controller>();
        engine::scene_object& boat_go = s.create("boat", &v.transform());
        auto& boat = boat_go.add_component<game::item>();
        engine::scene_object& glass = s.create("glass", &boat_go.transform());
        auto& dome = glass.add_component<engine::rigid_body>();
        dome.set_is_kinematic(true);
        dome.set_use_gravity(false);
        auto& dome_col = glass.add_component<engine::circle_collider>();
        dome_col.set_enabled(false);
        boat.glassTR = &glass.transform();
        boat.glassRB = &dome;
        boat.glassCOL = &dome_col;
        boat.broken_glassGO = &s.create("crack", &glass.transform());
        boat.broken_glassGO->set_active(false);
        boat.broken_glassTR = &boat.broken_glassGO->transform();
        items.boat = &boat;
        engine::scene_object& figure = s.create("figure", &v.transform());
        engine::scene_object& gripper = s.create("gripper", &v.transform());
        gripper.set_active(false);
        engine::scene_object& cargo_col = s.create("cargo_col", &v.transform());
        auto& cc = cargo_col.add_component<engine::circle_collider>();
        cc.set_enabled(false);

        engine::scene_object& trash = s.create("trash");
        trash.set_active(false);
        trash.transform().set_position({0.3f, 0.2f, 0});
        auto& trb = trash.add_component<engine::rigid_body>();
        trb.set_is_kinematic(true);
        auto& tcol = trash.add_component<engine::circle_collider>();
        tcol.set_is_trigger(true);
        cargo = &trash.add_component<game::grab_target>();
        cargo->set_enabled(false);
        cargo->RB = &trb;
        cargo->TR = &trash.transform();
        cargo->COL = &tcol;
        trash.set_active(true);

        cat->RB = &rb;
        cat->TR = &v.transform();
        cat->CAM = &cam.transform();
        cat->ITEMS = &items;
        cat->catTR = &figure.transform();
        cat->gripperGO = &gripper;
        cat->gripperTR = &s.create("claw", &gripper.transform()).transform();
        cat->gripper_ropeTR = &s.create("rope", &gripper.transform()).transform();
        cat->gripperLength = engine::curve::linear(0, 0.5f, 1, 1.5f);
        cat->CARGO_COL = &cc;
        cat->arrowTR = &s.create("arrow", &v.transform()).transform();
        cat->arrowSC = engine::curve::linear(0, 0, 1, 1);
        for (const char* name : {"jet_right", "jet_left"}) {
            auto& e = s.create(name, &v.transform()).add_component<engine::particle_emitter>();
            e.start_lifetime = {0.2f, 0.2f};
            cat->PS.push_back(&e);
        }
        cat->PStime = {0, 0};
        g.catTR = &v.transform();
        g.catS = cat;
        s.create("pusher").add_component<vessel_pusher>().cat = cat;
    });
    ASSERT_TRUE(ctx.load_scene("vessel"));
    cat->CARGO = cargo;
    cat->show_gripper();
    for (int i = 0; i < 30; ++i)
        ctx.run_frame(1.0 / 60);
    ASSERT_FALSE(cargo->COL->enabled()) << "the claw closed on it";
    cargo->stack = 1000000;
    for (int i = 0; i < 120; ++i)
        ctx.run_frame(1.0 / 60);

    long before = g_allocations.load();
    for (int i = 0; i < 300; ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_EQ(g_allocations.load() - before, 0) << "pushing with a stuck cargo";
    EXPECT_LT(cargo->stack, 1000000 - 20); // the pushes really pulled

    cat->CARGO = nullptr;
    for (int i = 0; i < 30; ++i)
        ctx.run_frame(1.0 / 60);
    before = g_allocations.load();
    for (int i = 0; i < 120; ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_EQ(g_allocations.load() - before, 0) << "flying with the arrow out";
    EXPECT_EQ(cat->arrowPHASE, 1.0f);

    cat->add_hit();
    cat->add_hit();
    ASSERT_FALSE(cat->alive());
    for (int i = 0; i < 10; ++i)
        ctx.run_frame(1.0 / 60);
    before = g_allocations.load();
    for (int i = 0; i < 120; ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_EQ(g_allocations.load() - before, 0) << "the wreck floating out";
}

// Play as the autopilot flies it: pushes, the claw reaching, catching and
// carrying, the machine swallowing, coins taken, the arrow out. Frames well
// away from a part move (which builds a part and lays it out over the next
// frames) and from a wreck (its analytics event, the restart) allocate
// nothing, the bot's own planning included.
TEST(FrameAllocation, SteadyPlayWithTheAutopilotFlyingAllocatesNothing) {
    engine::context ctx(engine::preference_store::open_in_memory());
    ctx.headless = true;
    ctx.audio_disabled = true;
    content::autopilot::options o;
    o.play = true;
    o.start_level = 2; // garbage and its machine on the first level
    // Level 3's gift parcel saves at its burst; parcels have their own test.
    ctx.prefs().set_int("last_parcel_lvl", 1000000);
    content::autopilot::autopilot bot(o);
    bot.begin(ctx);
    ctx.set_input_source(&bot);
    content::register_scenes(ctx);
    ASSERT_TRUE(ctx.load_scene("game"));
    for (int i = 0; i < 120; ++i)
        ctx.run_frame(1.0 / 60);
    game::G* g = game::G::AME.get();
    ASSERT_TRUE(g && g->PL && g->catS);

    int last_level = g->PL->cur_lvl, since_move = 0, steady = 0, pushes = 0;
    long allocated_in_steady = 0;
    bool carried = false;
    for (int i = 0; i < 1500; ++i) {
        const long before = g_allocations.load();
        const float vy = g->catS->RB->velocity().y;
        ctx.run_frame(1.0 / 60);
        const long made = g_allocations.load() - before;
        if (g->catS->RB->velocity().y > vy + 2) ++pushes;
        if (g->catS->CARGO_COL && g->catS->CARGO_COL->enabled()) carried = true;
        if (g->PL->cur_lvl != last_level || !g->catS->alive()) {
            last_level = g->PL->cur_lvl;
            since_move = 0;
            continue;
        }
        // A part move lays the new part out over the following frames.
        if (++since_move < 150) continue;
        ++steady;
        allocated_in_steady += made;
    }
    EXPECT_GT(steady, 400) << "too little steady play to judge";
    EXPECT_GT(pushes, 10);
    EXPECT_TRUE(carried) << "the claw never held anything";
    EXPECT_EQ(allocated_in_steady, 0);
}

namespace {

// Keys for the UI's focus, a different one each frame, and now and then a tap.
class focus_keys : public engine::input_source {
public:
    void poll(engine::input_state& in, std::int64_t frame) override {
        static constexpr engine::key cycle[] = {engine::key::tab,   engine::key::down,  engine::key::up,
                                                engine::key::left,  engine::key::right, engine::key::enter,
                                                engine::key::space, engine::key::escape};
        for (engine::key k : cycle)
            in.release(k);
        in.pad_release(0, engine::pad_button::a);
        if (in.pointer_held()) in.pointer_release({900, 1400});
        const auto i = static_cast<std::size_t>(frame) % std::size(cycle);
        in.press(cycle[i]);
        if (frame % 5 == 0) in.pad_press(0, engine::pad_button::a);
        if (frame % 17 == 0) in.pointer_press({900, 1400});
    }
};

TEST(FrameAllocation, SteadyFramesOfKeyboardAndPadFocusAllocateNothing) {
    engine::context ctx(engine::preference_store::open_in_memory());
    focus_keys keys;
    ctx.set_input_source(&keys);
    engine::scene_object* dialog = nullptr;
    int clicks = 0;
    ctx.register_scene("focus", [&](engine::scene& s) {
        engine::scene_object& c = s.create("canvas");
        auto& root = c.add_component<engine::rect_transform>();
        c.add_component<engine::canvas>();
        auto button = [&](engine::transform& parent, glm::vec2 at, bool opens) {
            engine::scene_object& o = s.create("button", &parent);
            auto& rt = o.add_component<engine::rect_transform>();
            rt.anchor_min = rt.anchor_max = {0, 0};
            rt.anchored_position = at;
            rt.size_delta = {200, 120};
            auto& b = o.add_component<engine::ui_button>();
            // Every third press opens or closes the dialog.
            b.on_click.add([&clicks, &dialog, opens] {
                if (++clicks % 3 == 0 && dialog) dialog->set_active(opens);
            });
        };
        for (int i = 0; i < 12; ++i)
            button(root.transform(), {100.0f + 80.0f * static_cast<float>(i), 150.0f + 120.0f * (i % 4)},
                   true);
        dialog = &s.create("dialog", &root.transform());
        auto& rt = dialog->add_component<engine::rect_transform>();
        rt.anchor_min = {0, 0};
        rt.anchor_max = {1, 1};
        rt.size_delta = {0, 0};
        dialog->add_component<engine::ui_focus_scope>();
        for (int i = 0; i < 6; ++i)
            button(dialog->transform(), {300.0f + 400.0f * (i % 2), 800.0f + 200.0f * (i / 2)}, false);
        dialog->set_active(false);
    });
    ASSERT_TRUE(ctx.load_scene("focus"));
    for (int i = 0; i < 200; ++i)
        ctx.run_frame(1.0 / 60);
    const int clicks_before = clicks;
    const long before = g_allocations.load();
    for (int i = 0; i < 600; ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_GT(clicks - clicks_before, 50) << "the keys did press buttons, in and out of the dialog";
}

} // namespace

// A gift parcel opening and showing its reward: the burst pays and saves in
// its frame, every frame before and after it allocates nothing. (A new
// atmosphere's blend rebuilds its gradient texture every frame, a new one
// each time, so that reward is left out.)
TEST(FrameAllocation, AGiftParcelOpensAndShowsItsRewardWithoutAllocating) {
    for (int kind : {0, 1}) {
        SCOPED_TRACE("reward kind " + std::to_string(kind));
        engine::context ctx(engine::preference_store::open_in_memory());
        ctx.prefs().set_int("cur_lvl", 3); // a parcel level: the level start opens it
        content::register_scenes(ctx);
        ASSERT_TRUE(ctx.load_scene("game"));
        game::G* g = game::G::AME.get();
        g->dbg_set_force_parcel_id = true;
        g->dbg_force_parcel_id = kind;
        for (int i = 0; i < 10; ++i)
            ctx.run_frame(1.0 / 60);
        game::world_part& here = *g->WORLD->parts[0];
        ASSERT_TRUE(here.parcelGO);
        engine::scene_object& gift = *here.parcelGO;
        long opening = 0, showing = 0;
        int burst_frames = 0;
        for (int i = 0; i < 400 && gift.active_self(); ++i) {
            const bool pending = static_cast<bool>(here.parcelGO);
            const long before = g_allocations.load();
            ctx.run_frame(1.0 / 60);
            const long n = g_allocations.load() - before;
            if (pending && here.parcelGO)
                opening += n;
            else if (pending)
                ++burst_frames;
            else
                showing += n;
        }
        EXPECT_FALSE(gift.active_self()) << "the display ends";
        EXPECT_EQ(burst_frames, 1);
        EXPECT_EQ(opening, 0);
        EXPECT_EQ(showing, 0);
    }
}
