/*
 * Turns a bare pooled template into something that can be taken, choosing the set of components by
 * the pool's name. Coins get a component of their own; extra coins, healing items and garbage
 * share one claw setup and differ in the release event hung on it. The collecting machine gets a
 * beam, an emitter, curves and sounds, wired by pointer into its own component. The beam, its
 * material and the two clips live in one shared object, so templates point at the same copies. A
 * name that matches no branch leaves the template as it was.
 */
#include "content/pickups.h"

#include "content/sounds/sound_assets.h"
#include "content/vessel_dress.h"
#include "engine/anim/animation_clip.h"
#include "engine/anim/animation_player.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/primitives.h"
#include "game/core/G.h"
#include "game/ui/fx_controller.h"
#include "game/vessel/coin.h"
#include "game/vessel/garbage_collector.h"
#include "game/vessel/grab_target.h"

#include <memory>

namespace content {
namespace {

struct pickup_look {
    engine::material light = engine::material::transparent("pickups/light", engine::shader_kind::unlit,
                                                           engine::blend_mode::additive);
    // A tall soft beam above the funnel, pointing the way in.
    engine::mesh beam = engine::make_quad({0.5f, 2.2f}, {0.45f, 1.0f, 0.55f, 0.45f});
    // The machine's gulp: a squash down and a springy stretch back.
    std::shared_ptr<engine::animation_clip> gulp = [] {
        // The two scales move against each other, so the body seems to keep its bulk: at 0.1 s it
        // is 0.78 high and 1.14 wide, at 0.25 s 1.12 high and 0.94 wide. Both curves end at 1, so
        // the machine is left at full scale.
        auto c = std::make_shared<engine::animation_clip>("gulp", 0.45f);
        c->animate("", engine::anim_property::local_scale_y,
                   engine::curve({{0, 1}, {0.1f, 0.78f}, {0.25f, 1.12f}, {0.45f, 1}}));
        c->animate("", engine::anim_property::local_scale_x,
                   engine::curve({{0, 1}, {0.1f, 1.14f}, {0.25f, 0.94f}, {0.45f, 1}}));
        return c;
    }();
    // A caught piece gives a little shake as the claw closes.
    std::shared_ptr<engine::animation_clip> caught = [] {
        auto c = std::make_shared<engine::animation_clip>("caught", 0.3f);
        c->animate("", engine::anim_property::local_scale_x,
                   engine::curve({{0, 1}, {0.08f, 1.2f}, {0.3f, 1}}));
        c->animate("", engine::anim_property::local_scale_y,
                   engine::curve({{0, 1}, {0.08f, 0.85f}, {0.3f, 1}}));
        return c;
    }();
};

// Built on the first call and kept until the program ends. The beam's renderer is given the
// addresses of the mesh and material inside it, so it must not be moved or rebuilt while a beam
// exists.
pickup_look& look() {
    static pickup_look l;
    return l;
}

// The collider is looked up, not added, so the template must already have its own when this runs.
// The body is kinematic and free of gravity, so physics does not move it by itself.
game::grab_target& claw_target(engine::scene_object& t, game::soundUnit* sound) {
    auto& rb = t.add_component<engine::rigid_body>();
    rb.set_is_kinematic(true);
    rb.set_use_gravity(false);
    auto& gt = t.add_component<game::grab_target>();
    gt.GO = &t;
    gt.RB = &rb;
    gt.TR = &t.transform();
    gt.COL = t.get_component<engine::collider>();
    gt.SOUND = sound;
    auto& anim = t.add_component<engine::animation_player>();
    anim.add_clip(look().caught);
    anim.default_clip = "caught";
    anim.play_on_enable = false;
    gt.ANIM = &anim;
    return gt;
}

// Pickups come free at once and pay a moment after the claw closes.
void pays_when_caught(game::grab_target& gt) {
    gt.min_stack = 0;
    gt.max_stack = 1;
    gt.release_ev_timer = 0.15f;
}

} // namespace

void dress_pickup(engine::scene& s, engine::scene_object& t, std::string_view pool) {
    const sound_library& sounds = sound_assets();
    if (pool == "coin") {
        auto& c = t.add_component<game::coin>();
        c.TR = &t.transform();
        c.collectSU = sounds.unit("coin");
    } else if (pool == "extra_coin") {
        auto& gt = claw_target(t, sounds.unit("extra_coin"));
        pays_when_caught(gt);
        gt.release_ev.add(gt, [](game::grab_target& g) { g.collect_coin(); });
    } else if (pool == "heal") {
        auto& gt = claw_target(t, sounds.unit("heal"));
        pays_when_caught(gt);
        gt.release_ev.add(gt, [](game::grab_target& g) { g.collect_heal(); });
    } else if (pool == "garbage") {
        // Garbage passes no sound and skips pays_when_caught, so it keeps the stack limits and
        // release delay that grab_target starts with.
        auto& gt = claw_target(t, nullptr);
        gt.is_garbage = true;
        // Stuck garbage tears free in a puff of silt.
        gt.release_ev.add(gt, [](game::grab_target& g) {
            if (game::G::AME && game::G::AME->FX && g.TR)
                game::G::AME->FX->add_effect("buble_bang", g.TR->position(), 12);
        });
    } else if (pool == "garbage_collector") {
        pickup_look& l = look();
        auto& gc = t.add_component<game::garbage_collector>();
        gc.TR = &t.transform();
        engine::scene_object& light = create_child(s, "light", t.transform());
        light.transform().set_local_position({0, 1.9f, 0.1f});
        auto& beam = light.add_component<engine::mesh_renderer>();
        beam.mesh = &l.beam;
        beam.material = &l.light;
        gc.lightTR = &light.transform();
        // The fizz is not on the light, which is switched off before it ever
        // wakes: its buffer is made with the machine, not in play.
        engine::scene_object& fizz_go = create_child(s, "light_fizz", t.transform());
        fizz_go.transform().set_local_position({0, 1.9f, 0.1f});
        auto& fizz = fizz_go.add_component<engine::particle_emitter>();
        fizz.max_particles = 40;
        fizz.start_lifetime = {0.7f, 1.2f};
        fizz.start_speed = {0.3f, 0.8f};
        fizz.start_size = {0.05f, 0.12f};
        fizz.gravity_modifier = -0.1f;
        fizz.shape = engine::emitter_shape::box;
        // The box is a little smaller than the 0.5 by 2.2 beam and sits at the same offset, so the
        // bubbles start inside the light.
        fizz.box_size = {0.4f, 1.6f, 0.1f};
        fizz.emission_rate = 18;
        fizz.set_emission(false);
        gc.lightPS = &fizz;
        // The light opens sideways with a little overshoot.
        gc.AC = engine::curve({{0, 0}, {0.7f, 1.15f}, {1, 1}});
        gc.grab_pos = engine::curve({{0, 0}, {1, 1}});
        // The scale falls to 0.8 by 0.6 of the way and then to zero over the last 0.4, so the
        // greater part of the shrinking comes at the end.
        gc.grab_scale = engine::curve({{0, 1}, {0.6f, 0.8f}, {1, 0}});
        gc.collect_soundSU = sounds.unit("garbage_take");
        gc.collect_bubbles_soundSU = sounds.unit("garbage_bubbles");
        auto& anim = t.add_component<engine::animation_player>();
        anim.add_clip(l.gulp);
        anim.play_on_enable = false;
        anim.default_clip = "gulp";
        gc.ANIM = &anim;
    }
}

} // namespace content
