// The bot's model of the boat against the real vessel in the game scene: the
// same push, the same steps, the same path.
#include "content/autopilot/boat_model.h"
#include "content/game_scene.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "game/core/G.h"
#include "game/vessel/cat_controller.h"

#include <gtest/gtest.h>

namespace ap = content::autopilot;

namespace {

// Taps one key at one frame.
struct one_tap : engine::input_source {
    std::int64_t at = -1;
    engine::key k = engine::key::left;
    void poll(engine::input_state& in, std::int64_t frame) override {
        in.release(k);
        if (frame == at) in.press(k);
    }
};

struct vessel_scene : ::testing::Test {
    engine::context ctx{engine::preference_store::open_in_memory()};
    one_tap tap;

    void SetUp() override {
        engine::log_set_min_level(engine::log_level::warning);
        ctx.headless = true;
        ctx.audio_disabled = true;
        ctx.set_input_source(&tap);
        content::register_scenes(ctx);
        ASSERT_TRUE(ctx.load_scene("game"));
        for (int f = 0; f < 10; ++f)
            ctx.run_frame(1.0 / 60.0);
    }
    void TearDown() override { engine::log_set_min_level(engine::log_level::info); }

    static ap::boat_state seen(const engine::rigid_body& rb) {
        ap::boat_state s;
        s.p = {rb.position().x, rb.position().y};
        s.v = {rb.velocity().x, rb.velocity().y};
        s.gravity = rb.use_gravity();
        return s;
    }
};

TEST_F(vessel_scene, TheModelFollowsTheBoatStepForStepAfterAPush) {
    game::G* g = game::G::AME.get();
    ASSERT_TRUE(g && g->catS && g->catS->RB);
    game::cat_controller& cat = *g->catS;
    engine::rigid_body& rb = *cat.RB;
    ap::boat_rules rules;
    rules.gravity = g->owner_scene().system<engine::physics_world>().gravity();
    rules.drag = rb.drag();
    rules.border = cat.border_pos;
    rules.control_side = cat.control_side;
    rules.dt = ctx.time.fixed_delta_time;

    for (engine::key k : {engine::key::left, engine::key::right}) {
        ap::boat_state model = seen(rb);
        tap.k = k;
        tap.at = ctx.time.frame_count + 1;
        // The frame's fixed step comes first, then the frame's push.
        ctx.run_frame(1.0 / 60.0);
        ap::step(model, rules);
        ap::push(model, rules, k == engine::key::left ? 1.0f : -1.0f);
        ASSERT_TRUE(rb.use_gravity());
        EXPECT_NEAR(rb.velocity().x, model.v.x, 1e-4f);
        EXPECT_NEAR(rb.velocity().y, model.v.y, 1e-4f);
        for (int step = 0; step < 120; ++step) {
            ctx.run_frame(1.0 / 60.0);
            ap::step(model, rules);
            const ap::boat_state real = seen(rb);
            ASSERT_NEAR(real.p.x, model.p.x, 1e-4f) << "step " << step;
            ASSERT_NEAR(real.p.y, model.p.y, 1e-4f) << "step " << step;
            ASSERT_NEAR(real.v.x, model.v.x, 1e-4f) << "step " << step;
            ASSERT_NEAR(real.v.y, model.v.y, 1e-4f) << "step " << step;
        }
        // Left goes toward -x, Right toward +x.
        if (k == engine::key::left) EXPECT_LT(rb.velocity().x, 0.0f);
        if (k == engine::key::right) EXPECT_GT(rb.velocity().x, 0.0f);
    }
}

} // namespace
