// The bot's model of the boat against the real vessel in the game scene: the
// same push, the same steps, the same path.
#include "content/autopilot/boat_model.h"
#include "content/game_scene.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "game/core/G.h"
#include "game/vessel/cat_controller.h"

#include <gtest/gtest.h>

namespace ap = content::autopilot;

namespace {

// Taps a key at a frame, one frame down.
struct taps : engine::input_source {
    std::vector<std::pair<std::int64_t, engine::key>> at;
    void poll(engine::input_state& in, std::int64_t frame) override {
        in.release(engine::key::left);
        in.release(engine::key::right);
        for (const auto& [f, k] : at)
            if (f == frame) in.press(k);
    }
};

struct vessel_scene : ::testing::Test {
    engine::context ctx{engine::preference_store::open_in_memory()};
    taps tap;
    int level = 1;

    void SetUp() override {
        engine::log_set_min_level(engine::log_level::warning);
        ctx.headless = true;
        ctx.audio_disabled = true;
        ctx.set_input_source(&tap);
        // A level with open water over the start and nothing for the claw.
        ctx.prefs().set_int("cur_lvl", level);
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
        s.turn = ap::turn_of(glm::radians(rb.rotation()));
        s.spin = rb.angular_velocity();
        return s;
    }

    ap::boat_rules rules_of(const game::cat_controller& cat) const {
        ap::boat_rules rules;
        const engine::rigid_body& rb = *cat.RB;
        rules.gravity = game::G::AME->owner_scene().system<engine::physics_world>().gravity();
        rules.drag = rb.drag();
        rules.border = cat.border_pos;
        rules.control_side = cat.control_side;
        rules.dt = ctx.time.fixed_delta_time;
        rules.center_of_mass = rb.local_center_of_mass();
        rules.max_spin = rb.max_angular_velocity();
        rules.angular_drag = rb.angular_drag();
        return rules;
    }

    // Three pushes, the later ones before the boat sinks back onto the shut
    // gate under it: left, right, left.
    void tap_three_pushes() {
        const std::int64_t first = ctx.time.frame_count + 1;
        tap.at = {
            {first, engine::key::left}, {first + 45, engine::key::right}, {first + 90, engine::key::left}};
    }

    // Flies the real boat and the model side by side through the taps,
    // showing each step to `check(step, real, model)` (it stops at a fatal
    // failure); the farthest the model's root got from the real one.
    template <class Check> float fly_beside(const ap::boat_rules& rules, int steps, Check check) {
        const engine::rigid_body& rb = *game::G::AME->catS->RB;
        ap::boat_state model = seen(rb);
        float worst = 0;
        for (int step = 0; step < steps && !HasFatalFailure(); ++step) {
            const std::int64_t frame = ctx.time.frame_count + 1;
            ctx.run_frame(1.0 / 60.0);
            // The frame's fixed step comes first, then the frame's push.
            ap::step(model, rules);
            for (const auto& [f, k] : tap.at)
                if (f == frame) ap::push(model, rules, k == engine::key::left ? 1.0f : -1.0f);
            const ap::boat_state real = seen(rb);
            worst = std::max(worst, glm::length(real.p - model.p));
            check(step, real, model);
        }
        return worst;
    }
    float fly_beside(const ap::boat_rules& rules, int steps) {
        return fly_beside(rules, steps, [](int, const ap::boat_state&, const ap::boat_state&) {});
    }
};

TEST_F(vessel_scene, TheModelFollowsTheBoatStepForStepAfterAPush) {
    game::G* g = game::G::AME.get();
    ASSERT_TRUE(g && g->catS && g->catS->RB);
    game::cat_controller& cat = *g->catS;
    engine::rigid_body& rb = *cat.RB;
    const ap::boat_rules rules = rules_of(cat);
    ASSERT_EQ(rules.center_of_mass, glm::vec2(0.0f)) << "the mass is on the root without a cargo";

    tap_three_pushes();
    ap::boat_state last_model;
    fly_beside(rules, 150, [&](int step, const ap::boat_state& real, const ap::boat_state& model) {
        last_model = model;
        ASSERT_NEAR(real.p.x, model.p.x, 1e-4f)
            << "step " << step << " at " << real.p.y << " v " << real.v.x << "," << real.v.y << " model "
            << model.v.x << "," << model.v.y;
        ASSERT_NEAR(real.p.y, model.p.y, 1e-4f) << "step " << step;
        ASSERT_NEAR(real.v.x, model.v.x, 1e-4f) << "step " << step;
        ASSERT_NEAR(real.v.y, model.v.y, 1e-4f) << "step " << step;
        ASSERT_EQ(real.gravity, model.gravity) << "step " << step;
        // The lean and the spin, which decide what a touch hurts.
        ASSERT_NEAR(ap::angle_of(real.turn), ap::angle_of(model.turn), 1e-4f) << "step " << step;
        ASSERT_NEAR(real.spin, model.spin, 1e-3f) << "step " << step;
        ASSERT_FALSE(cat.CARGO) << "step " << step;
        // Left went toward -x, then Right toward +x.
        if (step == 44) {
            EXPECT_LT(real.v.x, 0.0f);
        }
        if (step == 46) {
            EXPECT_GT(real.v.x, 0.0f);
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(last_model.p.y, seen(rb).p.y - 1e-4f);
    EXPECT_GT(rb.position().y, 2.5f); // it rose
}

// A held cargo weighs on its stand-in collider under the root, so the body
// turns about a point below the root while the vessel rights it about the
// root: every push's spin carries the root sideways, a third of a unit over
// a second. The model that knows the centre of mass keeps with the boat.
TEST_F(vessel_scene, WithACargoHeldTheModelFollowsTheLeaningBoat) {
    game::G* g = game::G::AME.get();
    ASSERT_TRUE(g && g->catS && g->catS->RB && g->catS->CARGO_COL);
    game::cat_controller& cat = *g->catS;
    cat.CARGO_COL->set_enabled(true);
    ctx.run_frame(1.0 / 60.0);
    const ap::boat_rules rules = rules_of(cat);
    ASSERT_LT(rules.center_of_mass.y, -0.05f) << "the cargo's collider does not weigh";

    tap_three_pushes();
    EXPECT_LT(fly_beside(rules, 150), 1e-4f);
}

TEST_F(vessel_scene, WithACargoHeldAModelThatLeavesTheLeanOutDrifts) {
    game::cat_controller& cat = *game::G::AME->catS;
    cat.CARGO_COL->set_enabled(true);
    ctx.run_frame(1.0 / 60.0);
    ap::boat_rules rules = rules_of(cat);
    rules.center_of_mass = {0.0f, 0.0f};
    tap_three_pushes();
    EXPECT_GT(fly_beside(rules, 150), 0.1f);
}

} // namespace
