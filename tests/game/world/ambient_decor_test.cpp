#include "../game_fixture.h"
#include "engine/core/random.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/text_label.h"
#include "game/ui/fx_controller.h"
#include "game/world/garbage.h"
#include "game/world/npc_eye.h"
#include "game/world/particle_decor.h"
#include "game/world/pool_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::vec3;
using game::particle_decor;
using game::world_controller;
using game::world_part;

// A headless game scene with pools, the effect manager holding one ambient
// decor emitter, and the world controller with its two parts.
struct decor_rig {
    engine::mesh designer_mesh{"designer"};
    engine::particle_emitter* PS = nullptr;
    particle_decor* decor = nullptr;
    game::pool_controller* POOL = nullptr;
    game::fx_controller* FX = nullptr;
    world_controller* WORLD = nullptr;
    world_part* part[2] = {nullptr, nullptr};
    test::game_fixture f;

    decor_rig()
        : f(engine::preference_store::open_in_memory(),
            [this](test::game_fixture& gf, engine::scene& s) { build(gf, s); }) {}

    game::player& pl() { return *f.pl; }

    // What the level restart does to the chain: two parts at once in restart mode.
    void restart(int L) {
        pl().restart_world_mode = true;
        pl().cur_lvl = L - 2;
        WORLD->add_part(true);
        WORLD->add_part(true);
        pl().restart_world_mode = false;
    }

    // Particles emitted at these heights (x and z 0), with this lifetime.
    void emit_at(const std::vector<float>& ys, float lifetime) {
        PS->start_lifetime = {lifetime, lifetime};
        for (float y : ys) {
            PS->transform().set_position({0.0f, y, 0.0f});
            PS->emit(1);
        }
    }
    std::vector<float> heights() const {
        std::vector<float> out;
        for (const engine::particle& p : PS->particles())
            out.push_back(p.position.y);
        return out;
    }
    float life(std::size_t i) const { return PS->particles()[i].remaining_lifetime; }
    // The decor's first tick renews everything; tests of single calls start after it.
    void settle() { f.frames(1); }

private:
    void build(test::game_fixture& gf, engine::scene& s) {
        engine::scene_object& pool_go = s.create("POOL");
        engine::scene_object& pool_root = s.create("pool_root", &pool_go.transform());
        POOL = &pool_go.add_component<game::pool_controller>();
        POOL->root = &pool_root.transform();
        for (const char* name : {"coin", "extra_coin", "garbage", "garbage_collector", "heal", "platform1",
                                 "gift_parcel", "bonus_parcel"}) {
            game::pool_controller::_pool p;
            p.name = name;
            engine::scene_object& t = s.create_template(name);
            if (std::string(name) == "garbage") {
                auto& shown = t.add_component<engine::mesh_renderer>();
                shown.mesh = &designer_mesh;
                t.add_component<game::garbage>().MF = &shown;
            }
            p.source = &t;
            p.count = 3;
            POOL->pool.push_back(p);
        }

        engine::scene_object& fx_go = s.create("FX");
        engine::scene_object& fx_root = s.create("effects", &fx_go.transform());
        engine::scene_object& decor_go = s.create("nature_plant", &fx_root.transform());
        PS = &decor_go.add_component<engine::particle_emitter>();
        PS->start_speed = {0, 0};
        PS->max_particles = 300;
        PS->play_on_awake = false;
        PS->emission_rate = 0;
        decor = &decor_go.add_component<particle_decor>();
        FX = &fx_go.add_component<game::fx_controller>();
        FX->effects_root = &fx_root.transform();

        engine::scene_object& world_go = s.create("WORLD");
        WORLD = &world_go.add_component<world_controller>();
        WORLD->builder = &s.create("builder").transform();
        WORLD->V3inTR_offset = engine::curve{{0.0f, 0.49f}};
        WORLD->platforms.assign(1, 0);
        WORLD->background_tr = &s.create("background").transform();
        WORLD->sideColliderGO = &s.create("side_colliders");
        for (int i = 0; i < 2; ++i) {
            engine::scene_object& part_go = s.create(i == 0 ? "part_a" : "part_b");
            part_go.transform().set_position({0.0f, 20.0f * static_cast<float>(i), 0.0f});
            engine::scene_object& back = s.create("back", &part_go.transform());
            back.transform().set_local_scale({1.0f, 20.0f, 1.0f});
            part[i] = &part_go.add_component<world_part>();
            part[i]->TR = &part_go.transform();
            part[i]->back_root = &back.transform();
            part[i]->IDtxt = &s.create("id", &part_go.transform()).add_component<engine::text_label>();
            WORLD->parts.push_back(part[i]);
            // As in the game: the first level start gives them their numbers.
            part_go.set_active(false);
        }

        gf.g->POOL = POOL;
        gf.g->FX = FX;
        gf.g->WORLD = WORLD;
        gf.g->catTR = &s.create("cat").transform();
        gf.g->cam_t = &s.create("camera").transform();
    }
};

bool registered(const decor_rig& r) {
    const auto& list = r.WORLD->particle_decors;
    return std::count(list.begin(), list.end(), r.decor) == 1;
}

// --- particle decor ----------------------------------------------------------

TEST(ParticleDecor, RegistersWhileActiveAndTheFirstLevelStartRenewsItBeforeAnyFrame) {
    decor_rig r;
    EXPECT_TRUE(registered(r));
    EXPECT_EQ(r.decor->PS.get(), r.PS) << "taken on creation";

    // The first level start runs before the decor's first frame; its layouts
    // end by renewing the decor, which must already know its emitter.
    r.emit_at({45, 46, 47}, 5); // where both level-start shifts leave them above the course
    r.restart(4);
    ASSERT_EQ(r.PS->particle_count(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(r.life(i), 1000.0f) << i;

    r.decor->object().set_active(false);
    EXPECT_TRUE(r.WORLD->particle_decors.empty());
    r.decor->object().set_active(true);
    EXPECT_TRUE(registered(r)) << "once, however often it comes back";
}

TEST(ParticleDecor, RenewsOnItsFirstTickThenEvery800Seconds) {
    decor_rig r;
    r.emit_at({25}, 5);
    const double dt = 0.25; // exact in float, so the timer lands on 0 exactly
    r.f.frames(1, dt);
    EXPECT_EQ(r.decor->relife_timer, 800.0f);
    EXPECT_FLOAT_EQ(r.life(0), 1000.0f - 0.25f);

    // After 800 seconds more the timer stands at 0, not yet below it.
    r.f.frames(3200, dt);
    EXPECT_EQ(r.decor->relife_timer, 0.0f);
    EXPECT_FLOAT_EQ(r.life(0), 1000.0f - 0.25f - 800.0f);
    r.f.frames(1, dt);
    EXPECT_EQ(r.decor->relife_timer, 800.0f);
    EXPECT_FLOAT_EQ(r.life(0), 1000.0f - 0.25f);
}

TEST(ParticleDecor, RenewsAndCullsOnlyTheFirstHundredTheEmitterReports) {
    decor_rig r;
    r.settle();
    r.WORLD->parts[0]->transform().set_position({0.0f, 50.0f, 0.0f});
    r.emit_at(std::vector<float>(150, 10.0f), 7);

    r.decor->relife();
    for (std::size_t i = 0; i < 150; ++i)
        ASSERT_EQ(r.life(i), i < 100 ? 1000.0f : 7.0f) << i;

    r.decor->check_y();
    for (std::size_t i = 0; i < 150; ++i)
        ASSERT_EQ(r.life(i), i < 100 ? 0.0f : 7.0f) << i;
    r.f.frames(1);
    EXPECT_EQ(r.PS->particle_count(), 50u);
}

TEST(ParticleDecor, CheckYEndsWhatLiesMoreThanAUnitBelowTheLowerPart) {
    decor_rig r;
    r.settle();
    r.WORLD->parts[0]->transform().set_position({0.0f, 20.0f, 0.0f});
    r.WORLD->parts[1]->transform().set_position({0.0f, 0.0f, 0.0f}); // only the first entry counts
    r.emit_at({19.0f, std::nextafter(19.0f, 0.0f), 18.0f, 19.5f, 30.0f, -5.0f}, 50);
    r.decor->check_y();
    const float want[] = {50, 0, 0, 50, 50, 0};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(r.life(i), want[i]) << "at " << r.PS->particles()[i].position.y;
    r.f.frames(1);
    EXPECT_EQ(r.heights(), (std::vector<float>{19.0f, 19.5f, 30.0f}));
}

TEST(ParticleDecor, EachPartMoveDropsTheSceneryTheCourseHasLeft) {
    // Laid out over frames in play; at once behind a covered screen, where the
    // new part's layout renews every particle before the cull.
    for (bool at_once : {false, true}) {
        SCOPED_TRACE(at_once ? "laid out at once" : "laid out over frames");
        decor_rig r;
        r.restart(10);
        r.f.frames(1);
        const float here = r.WORLD->parts[0]->transform().position().y;
        const float above = r.WORLD->parts[1]->transform().position().y;
        ASSERT_GT(above, here + 2);
        // Beside the old part, just below the next one and well inside it.
        r.emit_at({here + 1, above - 0.5f, above - 1.5f, above + 3}, 500);
        world_part* next = r.WORLD->parts[1].get();

        r.pl().restart_world_mode = at_once;
        r.WORLD->add_part(false);
        r.f.frames(2);
        ASSERT_EQ(r.WORLD->parts[0].get(), next);
        // The world shift moved the survivors with the course, once.
        const float shift = above - next->transform().position().y;
        EXPECT_EQ(r.heights(), (std::vector<float>{above - 0.5f - shift, above + 3 - shift}));
    }
}

TEST(ParticleDecor, TheWorldShiftMovesDecorParticlesOnce) {
    decor_rig r;
    r.emit_at({30.0f, 13.0f}, 50);
    r.WORLD->parts[0]->transform().set_position({0.0f, 12.5f, 0.0f}); // shifts by 10
    r.WORLD->offset_world();
    EXPECT_EQ(r.heights(), (std::vector<float>{20.0f, 3.0f}));
}

// --- garbage -----------------------------------------------------------------

TEST(Garbage, EveryVisiblePieceShowsThePlayersLookAndFollowsAChange) {
    decor_rig r;
    auto shown = [](engine::scene_object* o) { return o->get_component<engine::mesh_renderer>()->mesh; };
    engine::scene_object* a = r.POOL->get_hiden("garbage");
    engine::scene_object* b = r.POOL->get_hiden("garbage");
    ASSERT_TRUE(a && b && a != b);
    EXPECT_TRUE(r.WORLD->GARBAGE.empty()) << "pieces in the pool are not registered";

    a->set_active(true);
    b->set_active(true);
    EXPECT_EQ(r.WORLD->GARBAGE.size(), 2u);
    EXPECT_EQ(shown(a), &r.f.can);
    EXPECT_EQ(shown(b), &r.f.can);

    r.pl().next_garbage();
    EXPECT_EQ(shown(a), &r.f.bottle);
    EXPECT_EQ(shown(b), &r.f.bottle);

    // Given back, a piece leaves the register and keeps what it wore; taken
    // again it shows the look of the moment with no further call.
    b->set_active(false);
    EXPECT_EQ(r.WORLD->GARBAGE.size(), 1u);
    r.pl().next_garbage();
    EXPECT_EQ(shown(a), &r.f.tyre);
    EXPECT_EQ(shown(b), &r.f.bottle);
    b->set_active(true);
    EXPECT_EQ(shown(b), &r.f.tyre);
    EXPECT_EQ(r.WORLD->GARBAGE.size(), 2u);

    r.pl().next_garbage(); // wraps to the first look
    EXPECT_EQ(shown(a), &r.f.can);
    EXPECT_EQ(shown(b), &r.f.can);

    // A loaded look reaches the pieces at the next level restart.
    r.pl().garbage = &r.f.bottle;
    r.pl().update_garbage();
    EXPECT_EQ(shown(a), &r.f.bottle);
}

TEST(Garbage, WithoutAPlayerLookThePieceKeepsItsMesh) {
    decor_rig r;
    engine::scene_object* a = r.POOL->get_hiden("garbage");
    auto& shown = *a->get_component<engine::mesh_renderer>();
    shown.mesh = &r.designer_mesh;
    r.pl().garbage = nullptr;
    a->set_active(true);
    EXPECT_EQ(shown.mesh, &r.designer_mesh);
    EXPECT_EQ(r.WORLD->GARBAGE.size(), 1u);
}

// --- eye -----------------------------------------------------------------------

// The eye as the game describes it, step by step, for comparing frames.
struct eye_model {
    engine::random rnd;
    glm::vec2 close{0.0f};
    float move_timer = 0, blink_timer = 0;
    glm::vec2 m1{0.0f}, m2{0.0f}, m3{0.0f}, shown{0.0f};
    bool shut = false;

    void tick(float dt) {
        blink_timer -= dt;
        shut = blink_timer < 0.1f;
        if (shut) {
            shown = close;
            if (blink_timer < 0) {
                blink_timer = rnd.range(0.5f, 3.0f);
                move_timer += 0.2f;
            }
            return;
        }
        move_timer -= dt;
        if (move_timer < 0) {
            const float x = rnd.range(-0.035f, 0.035f);
            m1 = {x, rnd.range(-0.02f, 0.02f)};
            move_timer = rnd.range(0.8f, 2.0f);
        }
        const float k = std::clamp(dt * 50.0f, 0.0f, 1.0f);
        m2 += (m1 - m2) * k;
        m3 += (m2 - m3) * k;
        shown = m3;
    }
};

struct eye_rig {
    engine::material mat{"eye", engine::shader_kind::unlit};
    game::npc_eye* eye = nullptr;
    test::game_fixture f;
    eye_rig()
        : f(engine::preference_store::open_in_memory(), [this](test::game_fixture&, engine::scene& s) {
              eye = &s.create("eye").add_component<game::npc_eye>();
              eye->eyemat = &mat;
              eye->close_pos = {0.5f, 0.0f};
          }) {}
    glm::vec2 offset() const { return mat.get_texture_offset("_MainTex"); }
};

TEST(NpcEye, OpensAfterTheFirstBlinkAndClosesForTheLastTenthOfEachPeriod) {
    eye_rig r;
    r.f.ctx.random.seed(1234);
    engine::random expect(1234);
    const float dt = 1.0f / 64; // exact, so the timers can be followed to the bit
    r.f.frames(1, dt);
    // The first tick ends a blink period at once: shut, and a new period drawn.
    const float period = expect.range(0.5f, 3.0f);
    EXPECT_EQ(r.offset(), glm::vec2(0.5f, 0.0f));
    EXPECT_EQ(r.eye->blink_timer, period);
    EXPECT_EQ(r.eye->move_timer, 0.2f);
    // It drew from the shared generator, and nothing more.
    EXPECT_EQ(r.f.ctx.random.next_u32(), expect.next_u32());
    r.f.ctx.random.seed(99);

    // Open until the timer goes below 0.1, then shut until the next period.
    float timer = period;
    int opened = 0, shut = 0;
    while (timer >= 0) {
        r.f.frames(1, dt);
        timer -= dt;
        const bool closed = r.offset() == glm::vec2(0.5f, 0.0f);
        if (timer >= 0.1f) {
            EXPECT_FALSE(closed) << "timer " << timer;
            ++opened;
        } else {
            EXPECT_TRUE(closed) << "timer " << timer;
            ++shut;
        }
    }
    EXPECT_GT(opened, 0);
    EXPECT_GT(shut, 5);
    EXPECT_GE(r.eye->blink_timer, 0.5f);
}

TEST(NpcEye, FollowsTheGlancesThroughTwoSmoothingStagesFrameByFrame) {
    struct row {
        const char* what;
        std::vector<float> frame_times;
    };
    std::vector<float> mixed;
    for (int i = 0; i < 900; ++i)
        mixed.push_back(i % 7 == 0 ? 0.03f : (i % 3 == 0 ? 0.004f : 1.0f / 60));
    for (const row& c : {row{"60 per second", std::vector<float>(900, 1.0f / 60)}, row{"uneven", mixed},
                         row{"slow frames, k = 1", std::vector<float>(300, 0.05f)}}) {
        SCOPED_TRACE(c.what);
        eye_rig r;
        r.f.ctx.random.seed(5);
        eye_model m{engine::random(5), {0.5f, 0.0f}};
        int glances = 0, blinks = 0;
        for (std::size_t i = 0; i < c.frame_times.size(); ++i) {
            const glm::vec2 target = m.m1;
            const bool was_shut = m.shut;
            r.f.frames(1, c.frame_times[i]);
            m.tick(c.frame_times[i]);
            glances += m.m1 != target;
            blinks += m.shut && !was_shut;
            ASSERT_NEAR(r.offset().x, m.shown.x, 1e-6f) << "frame " << i;
            ASSERT_NEAR(r.offset().y, m.shown.y, 1e-6f) << "frame " << i;
            ASSERT_NEAR(r.eye->move_timer, m.move_timer, 1e-5f) << "frame " << i;
            if (c.frame_times[i] > 0.02f && !m.shut) {
                // Both stages jump to the target in a slow frame.
                ASSERT_EQ(r.eye->move3, r.eye->move1) << "frame " << i;
            }
            ASSERT_LE(std::abs(r.eye->move1.x), 0.035f);
            ASSERT_LE(std::abs(r.eye->move1.y), 0.02f);
        }
        EXPECT_GT(glances, 3);
        EXPECT_GT(blinks, 3);
    }
}

TEST(NpcEye, TheGlanceTimerStandsStillWhileTheEyeIsShut) {
    eye_rig r;
    r.f.frames(1, 0.01);
    r.eye->blink_timer = 0.15f;
    r.eye->move_timer = 5;
    r.f.frames(1, 0.01); // still open: the glance timer runs
    EXPECT_FLOAT_EQ(r.eye->move_timer, 4.99f);
    r.f.frames(2, 0.05); // shut for the last tenth of the period
    EXPECT_FLOAT_EQ(r.eye->move_timer, 4.99f);
    EXPECT_EQ(r.offset(), glm::vec2(0.5f, 0.0f));
    r.f.frames(1, 0.05); // a new period, and a little more time before the next glance
    EXPECT_FLOAT_EQ(r.eye->move_timer, 5.19f);
    EXPECT_EQ(r.offset(), glm::vec2(0.5f, 0.0f));
}

} // namespace
