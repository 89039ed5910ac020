/*
 * Builds the stage for tests of the things a vessel can meet: grab targets, garbage machines,
 * coins and the bonus star. The constructor hands build to game_fixture as a callback, which
 * creates the standing objects, links them to each other and enters them in the registry. The
 * pointers kept here refer to objects made in that scene, so they are good only while gf lives. A
 * test then adds what it needs through the add_ helpers, sets the vessel's state through the small
 * setters and moves time on with frames.
 */
#pragma once

#include "../game_fixture.h"
#include "engine/core/curve.h"
#include "engine/core/scene_object.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_emitter.h"
#include "game/ui/cat_items.h"
#include "game/ui/fx_controller.h"
#include "game/ui/item.h"
#include "game/ui/screen_effects.h"
#include "game/ui/screen_effects_preset.h"
#include "game/vessel/cat_controller.h"
#include "game/vessel/coin.h"
#include "game/vessel/collecting_star.h"
#include "game/vessel/garbage_collector.h"
#include "game/vessel/grab_target.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <glm/geometric.hpp>
#include <memory>
#include <string_view>
#include <vector>

namespace test {

using engine::vec3;

// A headless scene with a vessel whose claw state the tests set by hand, a
// world controller holding two idle parts, and the registry pointing at them.
// Grab targets, machines, coins and the star are added per test.
struct targets_scene {
    // One fixed step for each frame, so a count of frames converts directly to time: 30 frames are
    // half a second.
    static constexpr float dt = 1.0f / 60.0f;

    std::unique_ptr<game_fixture> gf;
    engine::scene_object* cat_go = nullptr;
    game::cat_controller* cat = nullptr;
    engine::rigid_body* cat_rb = nullptr;
    engine::circle_collider* cargo_col = nullptr;
    game::item* boat = nullptr;
    engine::rigid_body* glass_rb = nullptr;
    engine::scene_object* crack = nullptr;
    game::world_controller* WORLD = nullptr;
    game::world_part* part0 = nullptr;
    game::world_part* part1 = nullptr;
    engine::scene_object* burst = nullptr;
    game::screen_effects* SCREENFX = nullptr;
    game::fx_controller* FX = nullptr;
    // SCREENFX holds the addresses of these two, and a test tells which flash is set by comparing
    // addresses, so the targets_scene must stay where it was built.
    game::screen_effects_preset bonus_lvl, other_flash;

    targets_scene() {
        bonus_lvl.name = "bonus_lvl";
        other_flash.name = "hit";
        // The callback captures this and writes into the pointers above. Their null defaults are
        // set before the constructor body starts, so they cannot wipe what build stores.
        gf = std::make_unique<game_fixture>(engine::preference_store::open_in_memory(),
                                            [this](game_fixture& g, engine::scene& s) { build(g, s); });
    }

    engine::scene& scene() { return gf->scene(); }
    engine::context& ctx() { return gf->ctx; }
    game::player& pl() { return *gf->pl; }
    void frames(int n) { gf->frames(n, dt); }

    vec3 root() const { return cat_go->transform().position(); }
    void place_cat(vec3 p) {
        cat_rb->set_position(p);
        // Without this, speed from before the move would carry the vessel off its new spot.
        cat_rb->set_velocity(vec3(0.0f));
    }
    // On this stage a broken dome is one whose body is not kinematic. These two flip that flag
    // alone and leave the crack object as it was.
    void break_dome() { glass_rb->set_is_kinematic(false); }
    void mend_dome() { glass_rb->set_is_kinematic(true); }
    // What the claw does when it closes on its cargo.
    void catch_cargo(game::grab_target& t) {
        // The three steps belong together: the cat points at the target, the target's own collider
        // goes off, and the cargo collider under the vessel takes its place. Only the address is
        // kept, so the target has to live as long as it is cargo.
        cat->CARGO = &t;
        t.COL->set_enabled(false);
        cargo_col->set_enabled(true);
    }

    // A target set up the way the world's pools hand one out.
    game::grab_target& add_target(vec3 pos, bool garbage = true, float release_timer = 0) {
        engine::scene_object& o = scene().create(garbage ? "garbage" : "heal");
        // The object stays off until its fields are filled, so code that runs on activation finds
        // them set. The other add_ helpers keep the same order, with add_star leaving the last
        // step to the test.
        o.set_active(false);
        o.transform().set_position(pos);
        auto& rb = o.add_component<engine::rigid_body>();
        rb.set_use_gravity(false);
        auto& col = o.add_component<engine::circle_collider>();
        auto& t = o.add_component<game::grab_target>();
        t.is_garbage = garbage;
        t.GO = &o;
        t.RB = &rb;
        t.COL = &col;
        t.release_ev_timer = release_timer;
        o.set_active(true);
        return t;
    }

    game::garbage_collector& add_collector(vec3 pos) {
        engine::scene_object& o = scene().create("garbage_collector");
        o.set_active(false);
        o.transform().set_position(pos);
        engine::scene_object& light = scene().create("light", &o.transform());
        auto& m = o.add_component<game::garbage_collector>();
        m.lightTR = &light.transform();
        // These curves run from time 0 to 1 in straight lines, which gives plain numbers to
        // expect: halfway, AC is 1, grab_pos 0.5 and grab_scale 0.625.
        m.AC = engine::curve::linear(0, 0, 1, 2);
        m.grab_pos = engine::curve::linear(0, 0, 1, 1);
        m.grab_scale = engine::curve::linear(0, 1, 1, 0.25f);
        o.set_active(true);
        return m;
    }

    game::coin& add_coin(vec3 pos) {
        engine::scene_object& o = scene().create("coin");
        o.set_active(false);
        o.transform().set_position(pos);
        auto& c = o.add_component<game::coin>();
        c.TR = &o.transform();
        o.set_active(true);
        return c;
    }

    // The star stays inactive until a test releases it, as a gate would.
    game::collecting_star& add_star(engine::curve AC, vec3 target = {0.0f, 30.0f, -5.0f}) {
        engine::scene_object& o = scene().create("BonusStar");
        o.set_active(false);
        // The aim and the glow have no parent, so neither is carried along by the star; the glow
        // moves only when its own transform is set.
        engine::scene_object& aim = scene().create("star_target");
        aim.transform().set_position(target);
        engine::scene_object& glow = scene().create("glow");
        auto& s = o.add_component<game::collecting_star>();
        s.AC = std::move(AC);
        s.GO = &o;
        s.TR = &o.transform();
        s.TARGET = &aim.transform();
        s.glowTR = &glow.transform();
        // The registry has one slot for the star, so a second call would point it at the newer
        // one.
        gf->g->BonusStarGO = &o;
        gf->g->BonusStarS = &s;
        return s;
    }

    // Where the bursts of that effect have put their particles.
    std::vector<vec3> emitted(std::string_view name) const {
        // A copy, so a test can keep it while later frames change the particles. The name has to
        // be one of the effects made in build.
        std::vector<vec3> out;
        for (const engine::particle& p : FX->get_effect(name)->particles())
            out.push_back(p.position);
        return out;
    }

    static float dist(const game::grab_target& t, vec3 p) { return glm::length(t.TR->position() - p); }

private:
    void build(game_fixture& g, engine::scene& s) {
        cat_go = &s.create("cat");
        cat_rb = &cat_go->add_component<engine::rigid_body>();
        cat_rb->set_use_gravity(false);
        cat = &cat_go->add_component<game::cat_controller>();
        cat->TR = &cat_go->transform();
        cat->RB = cat_rb;
        engine::scene_object& hold = s.create("cargo", &cat_go->transform());
        cargo_col = &hold.add_component<engine::circle_collider>();
        // Off until catch_cargo turns it on, as the claw starts empty.
        cargo_col->set_enabled(false);
        cat->CARGO_COL = cargo_col;

        engine::scene_object& boat_go = s.create("boat", &cat_go->transform());
        boat = &boat_go.add_component<game::item>();
        boat->TYPE = game::item::_type::boat;
        engine::scene_object& glass = s.create("glass", &boat_go.transform());
        glass_rb = &glass.add_component<engine::rigid_body>();
        glass_rb->set_is_kinematic(true);
        boat->glassRB = glass_rb;
        crack = &s.create("broken_glass", &boat_go.transform());
        crack->set_active(false);
        boat->broken_glassGO = crack;
        auto& items = cat_go->add_component<game::cat_items>();
        items.boat = boat;
        cat->ITEMS = &items;
        g.g->catS = cat;
        g.g->catTR = &cat_go->transform();

        engine::scene_object& world_go = s.create("WORLD");
        WORLD = &world_go.add_component<game::world_controller>();
        // Its own tick sends fish and blends water; these tests want neither.
        WORLD->set_enabled(false);
        // Walking over the addresses of the two fields fills both and appends them to parts in
        // order, part0 first.
        for (game::world_part** p : {&part0, &part1}) {
            engine::scene_object& o = s.create("part");
            o.set_active(false);
            *p = &o.add_component<game::world_part>();
            WORLD->parts.push_back(*p);
        }
        // part0 stays at the origin, which makes this the upper part. A star begins its flight
        // here, 10 units lower than its default target.
        part1->transform().set_position({0.0f, 20.0f, 0.0f});
        burst = &s.create("coin_burst");
        WORLD->coin_burstGO = burst;
        WORLD->coin_burstTR = &burst->transform();
        g.g->WORLD = WORLD;

        engine::scene_object& fx = s.create("SCREENFX");
        SCREENFX = &fx.add_component<game::screen_effects>();
        SCREENFX->se_presets = {&other_flash, &bonus_lvl};
        g.g->SCREENFX = SCREENFX;

        FX = &s.create("FX").add_component<game::fx_controller>();
        engine::scene_object& effects = s.create("EFFECTS");
        FX->effects_root = &effects.transform();
        for (const char* name : {"coin_part", "extracoin_part", "heal_fx"}) {
            auto& e = s.create(name, &effects.transform()).add_component<engine::particle_emitter>();
            // With no rate and no start on awake, particles come only from bursts. Zero speed and
            // a lifetime of 1000 keep them where they appeared, and emitted relies on that.
            e.emission_rate = 0;
            e.play_on_awake = false;
            e.start_speed = {0, 0};
            e.start_lifetime = {1000, 1000};
            e.max_particles = 200;
        }
        g.g->FX = FX;
    }
};

} // namespace test
