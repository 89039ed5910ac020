#include "../core_fixture.h"
#include "../ui/ui_fixture.h"
#include "engine/core/interpolated_pose.h"
#include "engine/core/state_digest.h"
#include "engine/physics/rigid_body.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct step_counter : component_of<step_counter> {
    int fixed = 0;
    void fixed_update() override { ++fixed; }
};

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A body gliding along x at a steady speed: no gravity, no drag.
rigid_body& glider(scene& s, vec3 at, vec3 velocity) {
    scene_object& o = s.create("glider");
    o.transform().set_position(at);
    auto& rb = o.add_component<rigid_body>();
    rb.set_use_gravity(false);
    rb.set_drag(0);
    rb.set_velocity(velocity);
    return rb;
}

// A rig that follows its target in the physics tick, one unit above it.
struct follower : component_of<follower> {
    engine::transform* target = nullptr;
    bool teleport_next = false;
    void fixed_update() override {
        if (teleport_next) {
            transform().set_position(transform().position() + vec3{0, 100, 0});
            object().get_component<interpolated_pose>()->snap();
            teleport_next = false;
            return;
        }
        transform().set_position(target->position() + vec3{0, 1, 0});
        written = transform().position();
    }
    vec3 written{0.0f};
};

} // namespace

TEST(FrameLoop, FixedStepsPerFrameAreCappedAndTheRestIsDroppedAndLoggedOnce) {
    test::core_fixture f;
    step_counter* c = nullptr;
    f.load([&](scene& s) { c = &s.create("c").add_component<step_counter>(); });
    f.frames(1);
    // Below the cap nothing is dropped: 7 steps, then the half step left over
    // completes with the next frame of just over half a step.
    int before = c->fixed;
    f.ctx.run_frame(7.5 / 60);
    EXPECT_EQ(c->fixed - before, 7);
    EXPECT_NEAR(f.ctx.fixed_step_fraction(), 0.5f, 1e-3f);
    f.ctx.run_frame(0.6 / 60);
    EXPECT_EQ(c->fixed - before, 8);

    before = c->fixed;
    testing::internal::CaptureStderr();
    f.ctx.run_frame(1.0 / 3); // twenty steps' worth
    EXPECT_EQ(c->fixed - before, 8);
    EXPECT_FLOAT_EQ(f.ctx.time.delta_time, 1.0f / 3); // the game clock keeps the whole frame
    EXPECT_GE(f.ctx.fixed_step_fraction(), 0.0f);
    EXPECT_LT(f.ctx.fixed_step_fraction(), 1.0f);
    before = c->fixed;
    f.ctx.run_frame(1.0 / 60); // nothing of the dropped time comes back
    EXPECT_EQ(c->fixed - before, 1);
    before = c->fixed;
    f.ctx.run_frame(1.0 / 4);
    EXPECT_EQ(c->fixed - before, 8);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(log, "physics time dropped"), 1) << log;
}

TEST(FrameLoop, AFixedStepThatIsNotPositiveRunsNoPhysicsTickAndDoesNotHang) {
    test::core_fixture f;
    step_counter* c = nullptr;
    f.load([&](scene& s) { c = &s.create("c").add_component<step_counter>(); });
    f.frames(1);
    const int before = c->fixed;
    testing::internal::CaptureStderr();
    for (float bad : {0.0f, -1.0f, NAN}) {
        f.ctx.time.fixed_delta_time = bad;
        f.frames(3);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c->fixed, before);
    EXPECT_EQ(occurrences(log, "fixed step of"), 1) << log;
    f.ctx.time.fixed_delta_time = 1.0f / 60;
    f.frames(2);
    EXPECT_EQ(c->fixed, before + 2);
}

// On every common display rate the drawn pose of a body at constant speed, and
// of a child riding on it, moves by the same amount every frame; outside the
// render the body stands where the last step left it, exactly as in a run that
// never draws.
TEST(FrameLoop, DrawnPosesOfAMovingBodyAdvanceEvenlyAtEveryDisplayRate) {
    for (double hz : {144.0, 75.0, 120.0, 60.0, 50.0}) {
        SCOPED_TRACE(hz);
        const vec3 velocity{3, -1.5f, 0};
        test::core_fixture drawn, plain;
        rigid_body *body = nullptr, *plain_body = nullptr;
        transform* rider = nullptr;
        auto build = [&](scene& s, rigid_body*& b) {
            b = &glider(s, {0, 0, 0}, velocity);
            rider = &s.create("rider", &b->transform()).transform();
            rider->set_local_position({0.5f, 0.25f, 0});
        };
        plain.load([&](scene& s) { build(s, plain_body); });
        drawn.load([&](scene& s) { build(s, body); });

        std::vector<vec3> body_drawn, rider_drawn;
        const std::function<void()> render = [&] {
            body_drawn.push_back(body->transform().position());
            rider_drawn.push_back(rider->position());
        };
        for (int frame = 0; frame < 200; ++frame) {
            drawn.ctx.run_frame(1.0 / hz, render);
            plain.ctx.run_frame(1.0 / hz);
            ASSERT_EQ(body->transform().position(), plain_body->transform().position()) << frame;
            ASSERT_EQ(body->position(), plain_body->position()) << frame;
            ASSERT_EQ(digest_state(drawn.ctx), digest_state(plain.ctx)) << frame;
        }
        const float expected = glm::length(velocity) / static_cast<float>(hz);
        for (std::size_t i = 10; i < body_drawn.size(); ++i) {
            const float advance = glm::length(body_drawn[i] - body_drawn[i - 1]);
            ASSERT_NEAR(advance, expected, 0.01f * expected) << "frame " << i;
            ASSERT_NEAR(glm::length(rider_drawn[i] - body_drawn[i] - vec3{0.5f, 0.25f, 0}), 0.0f, 1e-4f);
        }
    }
}

// Moves made outside the fixed steps (the world shift at the end of a frame, a
// restart between frames, a move in a frame tick) are teleports: the drawn pose
// jumps with them and never passes through the space in between.
TEST(FrameLoop, PosesMovedOutsideTheFixedStepsAreDrawnWithoutASmear) {
    struct shifter : component_of<shifter> {
        rigid_body* body = nullptr;
        int shift_in_update_at = -1;
        int shift_at_end_of_frame_at = -1;
        void update() override {
            if (ctx().time.frame_count == shift_in_update_at) shift();
            if (ctx().time.frame_count == shift_at_end_of_frame_at) start_task(at_end());
        }
        task at_end() {
            co_await end_of_frame();
            shift();
        }
        void shift() { body->transform().set_position(body->transform().position() + vec3{0, -5, 0}); }
    };
    enum class way { between_frames, in_update, at_end_of_frame };
    for (way w : {way::between_frames, way::in_update, way::at_end_of_frame})
        for (int phase = 0; phase < 5; ++phase) { // at 144 Hz the shift lands on every step phase
            SCOPED_TRACE(testing::Message() << static_cast<int>(w) << " phase " << phase);
            test::core_fixture f;
            rigid_body* body = nullptr;
            shifter* sh = nullptr;
            f.load([&](scene& s) {
                body = &glider(s, {0, 0, 0}, {2, 0, 0});
                sh = &s.create("shifter").add_component<shifter>();
                sh->body = body;
            });
            std::vector<float> ys;
            const std::function<void()> render = [&] { ys.push_back(body->transform().position().y); };
            const int shift_frame = 30 + phase;
            if (w == way::in_update) sh->shift_in_update_at = shift_frame;
            if (w == way::at_end_of_frame) sh->shift_at_end_of_frame_at = shift_frame;
            for (int frame = 1; frame <= 60; ++frame) {
                f.ctx.run_frame(1.0 / 144, render);
                if (w == way::between_frames && frame == shift_frame) sh->shift();
            }
            for (std::size_t i = 0; i < ys.size(); ++i)
                ASSERT_TRUE(ys[i] == 0.0f || ys[i] == -5.0f) << "frame " << i + 1 << " drew y " << ys[i];
            const int first_shifted = shift_frame + (w == way::in_update ? 0 : 1);
            EXPECT_EQ(ys[static_cast<std::size_t>(first_shifted - 2)], 0.0f);
            EXPECT_EQ(ys[static_cast<std::size_t>(first_shifted - 1)], -5.0f);
            EXPECT_EQ(body->position().y, -5.0f); // physics took the teleport too
        }
}

// A transform that only fixed_update moves is drawn between steps once it
// carries an interpolated_pose; a teleport inside the fixed tick snaps.
TEST(FrameLoop, ATransformMovedInTheFixedTickIsInterpolatedAndCanSnap) {
    test::core_fixture f;
    rigid_body* body = nullptr;
    follower* rig = nullptr;
    transform* eye = nullptr;
    f.load([&](scene& s) {
        body = &glider(s, {0, 0, 0}, {0, 4, 0});
        scene_object& o = s.create("rig");
        o.add_component<interpolated_pose>();
        rig = &o.add_component<follower>();
        rig->target = &body->transform();
        eye = &s.create("camera", &o.transform()).transform();
        eye->set_local_position({0, 0, -9});
    });
    EXPECT_TRUE(f.ctx.current_scene()->poses().is_tracked(rig->transform()));
    EXPECT_TRUE(f.ctx.current_scene()->poses().is_tracked(body->transform()));
    std::vector<float> eye_y;
    const std::function<void()> render = [&] { eye_y.push_back(eye->position().y); };
    for (int i = 0; i < 100; ++i)
        f.ctx.run_frame(1.0 / 144, render);
    for (std::size_t i = 10; i < eye_y.size(); ++i)
        ASSERT_NEAR(eye_y[i] - eye_y[i - 1], 4.0f / 144, 0.01f * 4.0f / 144) << i;
    // Outside drawing the rig is exactly where its last tick put it.
    EXPECT_EQ(rig->transform().position(), rig->written);

    // Run until a frame with a step, teleporting in that step.
    rig->teleport_next = true;
    const std::function<void()> look = [&] { eye_y.push_back(eye->position().y); };
    do
        f.ctx.run_frame(1.0 / 144);
    while (rig->teleport_next);
    f.ctx.run_frame(0, look); // no step in this frame: the drawn pose would be mid-jump without the snap
    EXPECT_GT(eye_y.back(), 90.0f);

    // Switched off, the rig is drawn where it stands.
    rig->object().get_component<interpolated_pose>()->set_enabled(false);
    EXPECT_FALSE(f.ctx.current_scene()->poses().is_tracked(rig->transform()));
    for (int i = 0; i < 5; ++i) {
        f.ctx.run_frame(1.0 / 144, look);
        EXPECT_EQ(eye_y.back(), eye->position().y);
    }
}

// A body and an interpolated_pose on one object share one entry; the entry
// goes with the last of them, and an object destroyed mid-run leaves none.
TEST(FrameLoop, TrackedPosesFollowTheLifeOfTheirComponents) {
    test::core_fixture f;
    rigid_body* body = nullptr;
    interpolated_pose* marker = nullptr;
    f.load([&](scene& s) {
        body = &glider(s, {0, 0, 0}, {1, 0, 0});
        marker = &body->object().add_component<interpolated_pose>();
    });
    pose_interpolation& poses = f.ctx.current_scene()->poses();
    EXPECT_EQ(poses.tracked_count(), 1u);
    marker->set_enabled(false);
    EXPECT_TRUE(poses.is_tracked(body->transform()));
    body->set_enabled(false);
    EXPECT_FALSE(poses.is_tracked(body->transform()));
    body->set_enabled(true);
    body->object().set_active(false);
    EXPECT_EQ(poses.tracked_count(), 0u);
    body->object().set_active(true);
    EXPECT_EQ(poses.tracked_count(), 1u);
    f.ctx.current_scene()->destroy(body->object());
    f.frames(1, 1.0 / 144);
    EXPECT_EQ(poses.tracked_count(), 0u);
}

namespace {

// Asks for another scene from the hook it is told to, then keeps using its
// own members, as a button handler or a task would.
struct loader : component_of<loader> {
    enum class from { update, fixed_update, late_update, task, destroy } when = from::update;
    std::vector<std::string>* log = nullptr;
    std::string target = "other";
    bool asked = false;
    void start() override {
        if (when == from::task) start_task(later());
    }
    void fixed_update() override { maybe(from::fixed_update); }
    void update() override { maybe(from::update); }
    void late_update() override { maybe(from::late_update); }
    void on_destroy() override {
        if (when == from::destroy) ask();
    }
    task later() {
        co_await frames(1);
        ask();
        co_await end_of_frame();
        log->push_back("task went on");
    }
    void maybe(from w) {
        if (w == when && !asked) ask();
    }
    void ask() {
        asked = true;
        const bool ok = ctx().load_scene(target);
        log->push_back(std::string(ok ? "asked in " : "refused in ") + owner_scene().name());
    }
};

struct late_ticker : component_of<late_ticker> {
    std::vector<std::string>* log = nullptr;
    void late_update() override { log->push_back("late in " + owner_scene().name()); }
};

} // namespace

// load_scene from inside a frame switches only when the frame is over: the
// caller, and everything after it in that frame, still runs in the old scene.
TEST(FrameLoop, LoadSceneDuringAFrameSwitchesAtTheEndOfTheFrame) {
    using from = loader::from;
    for (from when : {from::update, from::fixed_update, from::late_update, from::task}) {
        SCOPED_TRACE(static_cast<int>(when));
        test::core_fixture f;
        std::vector<std::string> log;
        f.ctx.register_scene("other",
                             [&](scene& s) { s.create("o").add_component<late_ticker>().log = &log; });
        scene& first = f.load([&](scene& s) {
            auto& l = s.create("loader").add_component<loader>();
            l.when = when;
            l.log = &log;
            s.create("after").add_component<late_ticker>().log = &log;
        });
        EXPECT_EQ(&first, f.ctx.current_scene());
        for (int i = 0; i < 4 && f.ctx.current_scene()->name() == "test"; ++i)
            f.frames(1);
        ASSERT_EQ(f.ctx.current_scene()->name(), "other");
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - (when == from::task ? 3 : 2)], "asked in test");
        EXPECT_EQ(log.back(), when == from::task ? "task went on" : "late in test");
        f.frames(1);
        EXPECT_EQ(log.back(), "late in other");
    }
}

// A button's click handlers run from the frame's pointer routing; the ones
// after the one that switches scenes still run, on the old scene's button.
TEST(FrameLoop, AButtonThatLoadsASceneFinishesItsClickFirst) {
    test::ui_scene ui;
    std::vector<std::string> log;
    ui.f.ctx.register_scene("other", [&](scene& s) { s.create("o"); });
    ui.build(1080, 1920, [&](test::ui_scene& u, scene&) {
        ui_button& b = u.button("play", {540, 960}, {300, 200});
        b.on_click.add([&] { log.push_back(ui.f.ctx.load_scene("other") ? "asked" : "refused"); });
        b.on_click.add([&] { log.push_back("then " + ui.f.ctx.current_scene()->name()); });
    });
    ui.tap({540, 960});
    EXPECT_EQ(log, (std::vector<std::string>{"asked", "then test"}));
    EXPECT_EQ(ui.f.ctx.current_scene()->name(), "other");
}

TEST(FrameLoop, LoadSceneOutsideAFrameIsImmediateAndFromABuildOrATeardownWaitsForAFrame) {
    test::core_fixture f;
    std::vector<std::string> log;
    f.ctx.register_scene("other", [&](scene& s) { s.create("o"); });
    f.ctx.register_scene("asks while built", [&](scene& s) {
        EXPECT_TRUE(s.ctx().load_scene("other"));
        s.create("x");
    });
    ASSERT_TRUE(f.ctx.load_scene("asks while built"));
    EXPECT_EQ(f.ctx.current_scene()->name(), "asks while built");
    EXPECT_NE(f.ctx.current_scene()->find("x"), nullptr);
    f.frames(1);
    EXPECT_EQ(f.ctx.current_scene()->name(), "other");

    // A component that asks for a scene while its own is torn down.
    f.load([&](scene& s) {
        auto& l = s.create("loader").add_component<loader>();
        l.when = loader::from::destroy;
        l.log = &log;
    });
    EXPECT_EQ(f.ctx.current_scene()->name(), "test");
    ASSERT_TRUE(f.ctx.load_scene("other")); // outside a frame: at once
    EXPECT_EQ(f.ctx.current_scene()->name(), "other");
    ASSERT_EQ(log.size(), 1u);
    f.frames(1); // the teardown's request
    EXPECT_EQ(f.ctx.current_scene()->name(), "other");

    // Nor when the whole context goes: nothing is built for a context that is
    // being destroyed.
    for (bool framed : {false, true}) {
        int built = 0;
        {
            test::core_fixture dying;
            dying.ctx.register_scene("other", [&](scene& s) {
                ++built;
                s.create("o");
            });
            dying.load([&](scene& s) {
                auto& l = s.create("loader").add_component<loader>();
                l.when = loader::from::destroy;
                l.log = &log;
            });
            if (framed) dying.frames(1);
        }
        EXPECT_EQ(built, 0) << framed;
    }

    // An unknown name is refused at once, in a frame or not.
    EXPECT_FALSE(f.ctx.load_scene("nowhere"));
    log.clear();
    f.load([&](scene& s) {
        auto& l = s.create("loader").add_component<loader>();
        l.target = "nowhere";
        l.log = &log;
    });
    f.frames(2);
    EXPECT_EQ(f.ctx.current_scene()->name(), "test");
    EXPECT_EQ(log, std::vector<std::string>{"refused in test"});
}
