#pragma once

#include "../game_fixture.h"
#include "engine/core/curve.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/circle_collider.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/text_label.h"
#include "game/ui/fx_controller.h"
#include "game/world/pool_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

// The tests' way into a part's private layout steps, and their stand-in for
// the vessel's broken dome.
struct world_part_seam {
    static void run_step(world_part& p, int step) { p.run_step(step); }
    static void set_dome_broken(world_part& p, bool broken) { p.dome_broken_without_vessel_ = broken; }
    static bool dome_broken(const world_part& p) { return p.dome_broken(); }
};

} // namespace game

namespace test {

using engine::vec3;

// A placed piece's world pose.
struct pose {
    vec3 position{0.0f};
    vec3 euler{0.0f};
    vec3 scale{1.0f};
    bool operator==(const pose&) const = default;
};

// Everything a level's layout decides, for comparing two builds.
struct layout {
    std::vector<vec3> way, vel, platforms, spots, coins;
    std::vector<pose> walls;
    std::vector<std::pair<std::string, vec3>> grab;
    float height = 0;
    int total_coins = 0, garbage_count = 0, obstacles = 0;
    bool border_L = false, border_R = false;
    bool operator==(const layout&) const = default;
};

struct world_options {
    int platform_pools = 4;
    int pieces_per_pool = 80;
    bool piece_colliders = true;
    bool side_colliders = true;
    engine::curve margin = engine::curve::constant(0.49f);
};

// A headless "game" scene with what a world part builds from: the registry and
// player, the pools, the world controller with its builder and side colliders,
// the effect manager with the decoration emitters, and one part, inactive
// until a test builds a level on it.
struct world_scene {
    static constexpr float side_x = 2.2f;
    static constexpr int side_layer = 8;

    world_options opt;
    game::pool_controller* POOL = nullptr;
    game::world_controller* WORLD = nullptr;
    game::fx_controller* FX = nullptr;
    game::world_part* part = nullptr;
    engine::scene_object* part_go = nullptr;
    engine::scene_object* border_L = nullptr;
    engine::scene_object* border_R = nullptr;
    engine::text_label* label = nullptr;
    engine::transform* builder = nullptr;
    engine::scene_object* side = nullptr;
    engine::scene_object* way = nullptr;
    std::unique_ptr<game_fixture> gf;

    explicit world_scene(world_options o = {}) : opt(std::move(o)) {
        gf = std::make_unique<game_fixture>(engine::preference_store::open_in_memory(),
                                            [this](game_fixture& g, engine::scene& s) { build(g, s); });
    }

    engine::scene& scene() { return gf->scene(); }
    engine::context& ctx() { return gf->ctx; }
    game::player& pl() { return *gf->pl; }
    game::G& g() { return *gf->g; }
    void frames(int n) { gf->frames(n); }

    // As the world controller does it: the player stands one level below the
    // part, then the part is activated afresh.
    void build_level(int id, bool restart = true, bool bonus = false) {
        pl().cur_lvl = id - 1;
        pl().restart_world_mode = restart;
        pl().TEMP_BONUS = bonus;
        part->ID = id;
        part_go->set_active(false);
        part_go->set_active(true);
    }
    bool layout_running() { return scene().tasks().has_tasks(*part); }
    // A freshly reset part whose layout task is held back, so a test can run
    // single steps on data of its own.
    void reset_for_steps(int id = 1) {
        build_level(id, /*restart=*/false);
        part->stop_all_tasks();
    }
    void step(int n) { game::world_part_seam::run_step(*part, n); }
    float height() const { return part->back_root->local_scale().y; }
    vec3 origin() const { return part->TR->position(); }

    layout snapshot() const {
        layout l;
        l.way = part->way_points;
        l.vel = part->vel_points;
        l.platforms = part->platform_points;
        l.spots = part->coins;
        for (engine::scene_object* c : placed("coin"))
            l.coins.push_back(c->transform().position());
        for (const auto& w : part->walls)
            l.walls.push_back({w->position(), w->euler_angles(), w->local_scale()});
        for (const auto& t : part->garbage)
            l.grab.emplace_back(t->object().name(), t->position());
        l.height = height();
        l.total_coins = part->total_coins;
        l.garbage_count = part->garbage_count;
        l.obstacles = part->obstacle_coint;
        l.border_L = border_L->active_self();
        l.border_R = border_R->active_self();
        return l;
    }

    // Active objects of the part named `name` (pool clones carry the pool's name).
    std::vector<engine::scene_object*> placed(std::string_view name) const {
        std::vector<engine::scene_object*> out;
        for (const auto& o : part->pool)
            if (o && o->active_in_hierarchy() && o->name() == name) out.push_back(o.get());
        return out;
    }

    engine::particle_emitter& emitter(std::string_view name) const { return *FX->get_effect(name); }
    std::vector<vec3> emitted(std::string_view name) const {
        std::vector<vec3> out;
        for (const engine::particle& p : FX->get_effect(name)->particles())
            out.push_back(p.position);
        return out;
    }

    // A static box in the scene, as walls and floors for the casts.
    engine::scene_object& box(vec3 center, engine::vec2 size, int layer = 0) {
        engine::scene_object& o = scene().create("wall");
        o.set_layer(layer);
        o.transform().set_position(center);
        o.transform().set_local_scale({size.x, size.y, 1});
        o.add_component<engine::box_collider>();
        return o;
    }

private:
    void add_pool(engine::scene& s, const std::string& name, int count, bool collider) {
        game::pool_controller::_pool p;
        p.name = name;
        engine::scene_object& t = s.create_template(name);
        if (collider) t.add_component<engine::box_collider>();
        p.source = &t;
        p.count = count;
        POOL->pool.push_back(std::move(p));
    }

    void add_emitter(engine::scene& s, engine::transform& root, const char* name) {
        auto& e = s.create(name, &root).add_component<engine::particle_emitter>();
        e.emission_rate = 0;
        e.play_on_awake = false;
        e.start_speed = {0, 0};
        e.start_lifetime = {1000, 1000};
        e.max_particles = 2000;
    }

    void build(game_fixture& gfx, engine::scene& s) {
        engine::scene_object& root = s.create("pool_root");
        POOL = &s.create("POOL").add_component<game::pool_controller>();
        POOL->root = &root.transform();
        for (int i = 1; i <= opt.platform_pools; ++i)
            add_pool(s, "platform" + std::to_string(i), opt.pieces_per_pool, opt.piece_colliders);
        add_pool(s, "coin", 240, false);
        add_pool(s, "extra_coin", 8, false);
        add_pool(s, "garbage", 4, false);
        add_pool(s, "garbage_collector", 4, false);
        add_pool(s, "heal", 4, false);
        gfx.g->POOL = POOL;

        WORLD = &s.create("WORLD").add_component<game::world_controller>();
        WORLD->V3inTR_offset = opt.margin;
        WORLD->platforms.assign(static_cast<std::size_t>(opt.platform_pools), -1);
        builder = &s.create("builder").transform();
        WORLD->builder = builder;
        way = &s.create_template("way");
        WORLD->way_template = way;
        side = &s.create("side_colliders");
        if (opt.side_colliders) {
            // On a layer of their own: the default rays see them, the world mask does not.
            for (float x : {-side_x, side_x}) {
                engine::scene_object& c = s.create("side", &side->transform());
                c.set_layer(side_layer);
                c.transform().set_position({x, 0, 0});
                c.transform().set_local_scale({0.1f, 1000, 1});
                c.add_component<engine::box_collider>();
            }
        }
        WORLD->sideColliderGO = side;
        gfx.g->WORLD = WORLD;

        engine::scene_object& fx_go = s.create("FX");
        FX = &fx_go.add_component<game::fx_controller>();
        engine::scene_object& effects = s.create("EFFECTS");
        FX->effects_root = &effects.transform();
        for (const char* name : {"nature_mushrooms_v1", "nature_mushrooms_v2", "nature_mushrooms_v3",
                                 "nature_plant", "nature_coral"})
            add_emitter(s, effects.transform(), name);
        gfx.g->FX = FX;

        part_go = &s.create("part");
        part_go->set_active(false);
        part = &part_go->add_component<game::world_part>();
        part->TR = &part_go->transform();
        part->back_root = &s.create("back", &part_go->transform()).transform();
        border_L = &s.create("border_L", &part_go->transform());
        border_R = &s.create("border_R", &part_go->transform());
        part->border_L = border_L;
        part->border_R = border_R;
        label = &s.create("label", &part_go->transform()).add_component<engine::text_label>();
        part->IDtxt = label;
    }
};

} // namespace test
