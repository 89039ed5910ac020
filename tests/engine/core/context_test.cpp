/*
 * Checks what the context does around a frame: how it derives game time, runs fixed steps, passes
 * on focus changes and keeps its services. The frame tests load a scene, feed run_frame() chosen
 * real durations and read the clock or a counting component afterwards. The layer table is tested
 * on its own, without a context.
 */
#include "../core_fixture.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct counter : component_of<counter> {
    int fixed = 0, updates = 0;
    float fixed_dt_seen = 0;
    bool focus = true;
    int focus_calls = 0;
    void fixed_update() override {
        ++fixed;
        // Reads the ordinary delta_time on purpose: during a fixed step it must hold the fixed
        // step length, not the frame's.
        fixed_dt_seen = ctx().time.delta_time;
    }
    void update() override { ++updates; }
    void on_focus(bool f) override {
        focus = f;
        ++focus_calls;
    }
};

} // namespace

TEST(ContextFrame, FrameTimeIsCappedAndScaledAndTheUnscaledOneIsReal) {
    test::core_fixture f;
    f.load([](scene&) {});
    struct step {
        double real;
        float scale;
        float dt, unscaled;
    };
    // Real time is capped at a third of a second for delta_time, while the unscaled value keeps
    // the full 2.0. A scale of 0.5 turns 0.1 into 0.05, and a negative duration counts as 0 for
    // both.
    const step steps[] = {{0.02, 1, 0.02f, 0.02f},
                          {2.0, 1, 1.0f / 3, 2.0f},
                          {0.1, 0.5f, 0.05f, 0.1f},
                          {0.1, 0, 0, 0.1f},
                          {-1, 1, 0, 0}};
    double clock = 0;
    for (const step& s : steps) {
        f.ctx.time.time_scale = s.scale;
        f.ctx.run_frame(s.real);
        EXPECT_FLOAT_EQ(f.ctx.time.delta_time, s.dt) << s.real;
        EXPECT_FLOAT_EQ(f.ctx.time.unscaled_delta_time, s.unscaled) << s.real;
        // Adds up the capped and scaled steps, since time.time must follow game time and not real
        // time.
        clock += s.dt;
    }
    EXPECT_NEAR(f.ctx.time.time, clock, 1e-6);
    // Frames that move the clock by nothing, paused or negative, are counted too.
    EXPECT_EQ(f.ctx.time.frame_count, 5);
}

TEST(ContextFrame, FixedStepsKeepTheirRateAndSeeTheFixedStepAsFrameTime) {
    test::core_fixture f;
    counter* c = nullptr;
    f.load([&](scene& s) { c = &s.create("c").add_component<counter>(); });
    f.frames(1); // start
    int before = c->fixed;
    for (int i = 0; i < 30; ++i)
        f.ctx.run_frame(1.0 / 30); // one second at 30 fps
    // One second at 60 steps a second gives 60. The tolerance of one allows for a step that
    // rounding pushes over the edge of the measured span.
    EXPECT_NEAR(c->fixed - before, 60, 1);
    EXPECT_FLOAT_EQ(c->fixed_dt_seen, 1.0f / 60);
    EXPECT_FLOAT_EQ(f.ctx.time.delta_time, 1.0f / 30); // restored after the steps
    f.ctx.time.time_scale = 0;
    before = c->fixed;
    f.frames(10);
    EXPECT_EQ(c->fixed, before); // paused: no fixed steps
    // 1 starting frame, 30 timed frames and 10 paused ones.
    EXPECT_EQ(c->updates, 41);   // but frames still tick
}

TEST(ContextFrame, FocusReachesEveryActiveEnabledComponent) {
    test::core_fixture f;
    counter *on = nullptr, *off = nullptr;
    f.load([&](scene& s) {
        on = &s.create("on").add_component<counter>();
        off = &s.create("off").add_component<counter>();
        off->object().set_active(false);
    });
    f.ctx.set_focus(false); // before the first frame too
    EXPECT_FALSE(on->focus);
    // Checks the call count, because the focus flag starts out true and would not show an unwanted
    // call with true.
    EXPECT_EQ(off->focus_calls, 0);
}

TEST(ContextServices, AreMadeOnceOnFirstUseAndCanBeReplaced) {
    struct probe : context_service {
        explicit probe(context&) {}
        int frames = 0;
        void end_frame(float) override { ++frames; }
    };
    test::core_fixture f;
    f.load([](scene&) {});
    // Looking a service up does not create it; service() does that on first use, and the second
    // call returns the same object.
    EXPECT_EQ(f.ctx.find_service<probe>(), nullptr);
    probe& p = f.ctx.service<probe>();
    EXPECT_EQ(&f.ctx.service<probe>(), &p);
    f.frames(3);
    EXPECT_EQ(p.frames, 3);
    probe& replaced = f.ctx.set_service(std::make_unique<probe>(f.ctx));
    EXPECT_EQ(f.ctx.find_service<probe>(), &replaced);
}

TEST(ContextLayers, NamesMasksAndCollisionMatrix) {
    layer_table layers;
    EXPECT_EQ(layers.index_of("Default"), 0);
    EXPECT_TRUE(layers.set_name(6, "grab"));
    EXPECT_FALSE(layers.set_name(32, "nope"));
    // Bit 0 for Default and bit 6 for grab make 1 + 64. A name the table does not know adds no
    // bit.
    EXPECT_EQ(layers.mask({"Default", "grab", "unknown"}), 0b1000001u);
    EXPECT_TRUE(layers.collides(0, 6));
    layers.set_collides(0, 6, false);
    // Set as (0, 6) and read as (6, 0): the matrix is symmetric, and the mask of layer 6 loses bit
    // 0 as well.
    EXPECT_FALSE(layers.collides(6, 0));
    EXPECT_EQ(layers.collision_mask(6) & 1u, 0u);
    EXPECT_EQ(layers.index_of(""), -1);
}
