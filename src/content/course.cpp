#include "content/course.h"

#include "content/backdrop_foot.h"
#include "content/bonus_parcel.h"
#include "content/cliff_rocks.h"
#include "content/gift_parcel.h"
#include "content/models/models.h"
#include "content/pickups.h"
#include "content/vessel_dress.h"
#include "engine/core/context.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/polygon_collider.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/text_label.h"
#include "game/core/G.h"
#include "game/ui/fx_controller.h"
#include "game/world/garbage.h"
#include "game/world/gate.h"
#include "game/world/particle_decor.h"
#include "game/world/pool_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <string>
#include <string_view>
#include <vector>

namespace content {
namespace {

using engine::vec2;
using engine::vec3;

constexpr int grab_layer = 6; // grab targets: garbage, extra coins, healing items

} // namespace

const std::vector<std::vector<vec2>>& piece_outlines() {
    static const std::vector<std::vector<vec2>> outlines = {
        {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}},  // slab
        {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.12f}, {-0.5f, 0.5f}}, // wedge
        {{-0.5f, -0.2f},
         {-0.2f, -0.5f},
         {0.2f, -0.5f},
         {0.5f, -0.2f}, //
         {0.5f, 0.2f},
         {0.2f, 0.5f},
         {-0.2f, 0.5f},
         {-0.5f, 0.2f}}, // rounded rock
        {{-0.5f, -0.35f},
         {-0.1f, -0.5f},
         {0.42f, -0.42f},
         {0.5f, 0.05f}, //
         {0.25f, 0.48f},
         {-0.3f, 0.5f},
         {-0.5f, 0.15f}},                                             // boulder
        {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.3f, 0.5f}, {-0.3f, 0.5f}}, // trapezoid
        {{-0.45f, -0.5f},
         {0.45f, -0.5f},
         {0.5f, -0.1f},
         {0.1f, 0.5f},
         {-0.3f, 0.42f}, //
         {-0.5f, 0.0f}}, // shard
    };
    return outlines;
}

namespace {

// The course's materials: data assets for the whole run. Everything carries
// its colour in its vertices, so a few shared materials draw the lot.
struct course_look {
    engine::material rock{"course/rock", engine::shader_kind::lit};
    engine::material prop{"course/prop", engine::shader_kind::lit};
    engine::material shiny{"course/shiny", engine::shader_kind::lit}; // coins: a strong rim
    engine::material wall{"course/back_wall", engine::shader_kind::lit};
    engine::material cliff{"course/cliff", engine::shader_kind::lit};
    engine::material boulder{"course/boulder", engine::shader_kind::lit}; // on the cliffs, beyond reach
    course_look() {
        // What the player takes keeps its colour in any water; the rocks
        // stand out from the wall behind them, which sinks into the water.
        shiny.set_float("_Rim", 1.6f);
        shiny.set_float("_Keep", 1.0f);
        prop.set_float("_Rim", 0.9f);
        prop.set_float("_Keep", 0.7f);
        wall.set_float("_Rim", 0.0f);
        wall.set_float("_Caustics", 0.45f);
        wall.set_float("_Haze", 1.6f);
        cliff.set_float("_Rim", 0.1f);
        cliff.set_float("_Caustics", 0.35f);
        // Bright caustics and rims on pale stone read as ice or glass.
        rock.set_float("_Rim", 0.15f);
        rock.set_float("_Caustics", 0.55f);
        boulder.set_float("_Rim", 0.1f);
        boulder.set_float("_Caustics", 0.4f);
        boulder.set_float("_Haze", 2.0f);
    }
};

course_look& look() {
    static course_look l;
    return l;
}

// Pool name, clones. Two parts and a parcel must be dressed at once without
// taking a piece that is still in view.
struct pool_row {
    const char* name;
    int count;
};
// A gift parcel stays out while its reward shows, after the world has
// moved on: one more than the two parts in view.
constexpr pool_row item_pools[] = {
    {"coin", 80}, {"extra_coin", 30}, {"garbage", 6},      {"garbage_collector", 6},
    {"heal", 8},  {"gift_parcel", 3}, {"bonus_parcel", 2},
};
constexpr int piece_pool_count = 40; // per platform shape; a part takes at most about 17

// Every burst the course and its pickups use, with its particle budget.
struct effect_row {
    const char* name;
    int max_particles;
    float lifetime;
    float speed;
    float size;
    float gravity;
};
constexpr float decor_lifetime = game::particle_decor::renewed_lifetime;
constexpr effect_row effect_rows[] = {
    {"coin_part", 100, 0.6f, 2.5f, 0.12f, 0.2f},
    {"extracoin_part", 100, 0.7f, 3.0f, 0.15f, 0.2f},
    {"coins_bang", 100, 1.0f, 4.0f, 0.2f, 0.6f},
    {"coins_lose", 20, 1.2f, 3.0f, 0.25f, 0.8f},
    {"hit_fx", 20, 0.5f, 1.5f, 0.35f, 0.0f},
    {"heal_fx", 60, 0.8f, 1.5f, 0.2f, -0.2f},
    {"heal_bang_fx", 60, 1.0f, 3.0f, 0.25f, -0.2f},
    {"buble_bang", 100, 1.4f, 2.5f, 0.15f, -0.4f},
    {"bighit_fx", 10, 0.6f, 0.5f, 1.2f, 0.0f},
    {"get_star", 60, 0.8f, 3.0f, 0.18f, 0.0f},
    {"buble_gate", 60, 1.5f, 1.5f, 0.14f, -0.5f},
    {"fishes", 20, 9.0f, 2.2f, 0.5f, 0.0f},
    // Decoration lives until the course leaves it behind (particle_decor).
    {"nature_mushrooms_v1", 100, decor_lifetime, 0, 0.5f, 0.0f},
    {"nature_mushrooms_v2", 100, decor_lifetime, 0, 0.45f, 0.0f},
    {"nature_mushrooms_v3", 100, decor_lifetime, 0, 0.55f, 0.0f},
    {"nature_plant", 100, decor_lifetime, 0, 0.9f, 0.0f},
    {"nature_coral", 100, decor_lifetime, 0, 0.7f, 0.0f},
};

const engine::mesh* model_for(const std::string& pool) {
    models::model_library& m = models::library();
    if (pool == "coin") return &m.coin;
    if (pool == "extra_coin") return &m.extra_coin;
    if (pool == "garbage") return m.garbage.empty() ? nullptr : &m.garbage.front();
    if (pool == "garbage_collector") return &m.collector;
    if (pool == "heal") return &m.heal;
    if (pool == "gift_parcel") return &m.gift_parcel;
    if (pool == "bonus_parcel") return &m.bonus_parcel;
    return nullptr;
}

engine::scene_object& make_template(engine::scene& s, engine::transform& shelf, const char* name) {
    return s.create_template(name, &shelf);
}

void build_item_templates(engine::scene& s, engine::transform& shelf, game::pool_controller& pools) {
    for (const pool_row& row : item_pools) {
        engine::scene_object& t = make_template(s, shelf, row.name);
        std::string name = row.name;
        const bool parcel = name == "gift_parcel" || name == "bonus_parcel";
        if (name == "gift_parcel") {
            build_gift_parcel(s, t);
        } else if (name == "bonus_parcel") {
            build_bonus_parcel(s, t);
        } else if (name == "garbage" || name == "extra_coin" || name == "heal") {
            t.set_layer(grab_layer);
            t.add_component<engine::circle_collider>().set_radius(0.3f);
        } else if (name == "garbage_collector") {
            auto& box = t.add_component<engine::box_collider>();
            box.set_size({1.2f, 0.8f});
            box.set_offset({0, 0.4f}); // the machine stands on its base
        }
        if (!parcel) {
            auto& shown =
                show(t, model_for(name), name == "coin" || name == "extra_coin" ? look().shiny : look().prop);
            // Every piece wears the player's garbage look, whatever the template shows.
            if (name == "garbage") t.add_component<game::garbage>().MF = &shown;
            dress_pickup(s, t, name);
        }
        game::pool_controller::_pool p;
        p.name = row.name;
        p.source = &t;
        p.count = row.count;
        pools.pool.push_back(std::move(p));
    }
    const auto& outlines = piece_outlines();
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        std::string name = "platform" + std::to_string(i + 1);
        // Each shape comes in a few looks, handed out in turn, so rows of
        // pieces never repeat; the collision outline is the same for all.
        game::pool_controller::_pool p;
        const auto& looks = models::library().rocks[i];
        for (std::size_t v = 0; v < looks.size(); ++v) {
            engine::scene_object& t =
                make_template(s, shelf, v == 0 ? name.c_str() : (name + "_look").c_str());
            t.add_component<engine::polygon_collider>().set_points(outlines[i]);
            show(t, &looks[v], look().rock);
            if (v == 0)
                p.source = &t;
            else
                p.variants.push_back(&t);
        }
        p.name = name;
        p.count = piece_pool_count;
        pools.pool.push_back(std::move(p));
    }
}

constexpr float foot_height = 9;      // as far below a part as a camera near its bottom sees
constexpr float door_frame_x = 0.36f; // the gate's shut +-2.5 onto the doors' meeting at +-0.9
constexpr float door_frame_z = 0.2f;  // and its 1.5 deep onto 0.3 in front of the wall

// The back wall and the cliffs on both sides, on a panel of unit height
// (the part stretches it) whose origin is its lower edge.
void show_backdrop(engine::scene& s, engine::transform& panel, bool foot = false) {
    models::model_library& m = models::library();
    engine::scene_object& wall = s.create(foot ? "foot_wall" : "back_wall", &panel);
    wall.transform().set_local_position({0, 0.5f, 3}); // the meshes are centred on their unit height
    show(wall, &m.back_wall, look().wall);
    for (float side : {-1.0f, 1.0f}) {
        const char* name =
            side < 0 ? (foot ? "foot_cliff_L" : "cliff_L") : (foot ? "foot_cliff_R" : "cliff_R");
        engine::scene_object& c = s.create(name, &panel);
        c.transform().set_local_position({0, 0.5f, 0});
        show(c, side < 0 ? &m.cliff_L : &m.cliff_R, look().cliff);
    }
}

// Boulders on the cliffs from y0 to y1 on both sides, beyond the side
// colliders: drawn only. A seed of its own per part, so the two parts differ
// and the shared generator is left alone.
void heap_boulders(engine::scene& s, engine::transform& parent, float y0, float y1, std::int32_t seed) {
    engine::random rnd(seed);
    models::model_library& m = models::library();
    for (float side : {-1.0f, 1.0f})
        for (float y = y0 + rnd.range(0.0f, 1.5f); y < y1; y += rnd.range(1.6f, 2.8f)) {
            engine::scene_object& b = s.create("boulder", &parent);
            // Mostly close to the corridor, where a landscape window sees
            // them largest, but never reaching in past the side colliders,
            // where the boat would seem to fly through them.
            const float out = rnd.range(0.0f, 1.0f);
            const float size = rnd.range(1.6f, 3.4f);
            b.transform().set_local_position(
                {side * (3.5f + 0.9f * size + 7.0f * out * out), y, rnd.range(0.15f, 0.7f)});
            b.transform().set_local_euler_angles({0, 0, rnd.range(0.0f, 360.0f)});
            b.transform().set_local_scale({size * rnd.range(0.8f, 1.25f), size, 1.4f});
            const auto& looks =
                m.rocks[static_cast<std::size_t>(rnd.range(0, static_cast<int>(m.rocks.size())))];
            show(b, &looks[static_cast<std::size_t>(rnd.range(0, static_cast<int>(looks.size())))],
                 look().boulder);
        }
}

constexpr float tallest_part = 40;

// The same on every platform, unlike std::hash.
std::int32_t name_seed(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return static_cast<std::int32_t>(h & 0x7fffffffu);
}

game::world_part& build_world_part(engine::scene& s, engine::transform& parent, const char* name) {
    engine::scene_object& o = s.create(name, &parent);
    auto& part = o.add_component<game::world_part>();
    part.TR = &o.transform();

    // The back panel spans the part: its local y scale is the part's height
    // and its position is where the next part stacks, so it sits at the
    // part's origin; the wall itself stands behind the course under it.
    engine::scene_object& back = s.create("back", &o.transform());
    part.back_root = &back.transform();
    // The rock beyond the corridor's sides, drawn only (the side colliders
    // stop the boat), so that a window of any shape is closed by rock.
    show_backdrop(s, back.transform());

    // The same backdrop reaches below the part while no part stands there.
    engine::scene_object& foot = s.create("backdrop_foot", &o.transform());
    engine::scene_object& foot_panel = s.create("foot_panel", &foot.transform());
    foot_panel.transform().set_local_position({0, -foot_height, 0});
    foot_panel.transform().set_local_scale({1, foot_height, 1});
    show_backdrop(s, foot_panel.transform(), true);
    heap_boulders(s, foot.transform(), -foot_height, -0.5f, name_seed(name) ^ 0x5eed);
    foot.add_component<backdrop_foot>();

    engine::scene_object& heap = s.create("cliff_rocks", &o.transform());
    heap_boulders(s, heap.transform(), 0, tallest_part, name_seed(name));
    heap.add_component<cliff_rocks>().panel = &back.transform();

    // Borders narrow the corridor for the whole height, so they live under
    // the back wall and stretch with it.
    for (float side : {-1.0f, 1.0f}) {
        engine::scene_object& b = s.create(side < 0 ? "border_L" : "border_R", &back.transform());
        b.transform().set_local_position({side * 2.45f, 0.5f, 0});
        b.transform().set_local_scale({0.5f, 1, 1});
        b.add_component<engine::box_collider>();
        show(b, side < 0 ? &models::library().border_L : &models::library().border_R, look().rock);
        (side < 0 ? part.border_L : part.border_R) = &b;
    }

    // The gate closes the part's lower end; its level label sits on a plate
    // above the doors, in front of the course.
    engine::scene_object& gate_go = s.create("gate", &o.transform());
    auto& gate = gate_go.add_component<game::gate>();
    gate.WP = &part;
    part.GATE = &gate;
    // The gate slides its doors in a frame of its own size (shut at +-2.5, 1.5
    // deep); this frame maps that onto the corridor, where shut doors meet in
    // the middle and open ones just clear its sides at +-2.7.
    engine::scene_object& frame = s.create("door_frame", &gate_go.transform());
    frame.transform().set_local_scale({door_frame_x, 1, door_frame_z});
    for (float side : {-1.0f, 1.0f}) {
        engine::scene_object& slide = s.create(side < 0 ? "door_L" : "door_R", &frame.transform());
        engine::scene_object& door = s.create("door", &slide.transform());
        door.transform().set_local_scale({1 / door_frame_x, 1, 1 / door_frame_z});
        show(door, side < 0 ? &models::library().gate_door_L : &models::library().gate_door_R, look().prop);
        // A shut door is a wall: the boat cannot slip through the door out
        // while garbage is still to be delivered. Off the layout's layer, so
        // the doors never change how a part is laid out.
        door.set_layer(gate_door_layer);
        door.add_component<engine::box_collider>().set_size({1.8f, 0.4f});
        (side < 0 ? gate.gateL : gate.gateR) = &slide.transform();
    }
    gate.open_dist = 2.5f + (2.7f - 0.9f) / door_frame_x;
    gate.gate_anim = engine::curve::ease_in_out(0, 0, 1, 1);
    // What stops the boat: the width of the corridor, the doors' height.
    engine::scene_object& blocker = s.create("gate_blocker", &gate_go.transform());
    auto& col = blocker.add_component<engine::box_collider>();
    col.set_size({3.6f, 0.34f});
    col.set_enabled(false);
    gate.COL = &col;

    engine::scene_object& plate = s.create("label_plate", &gate_go.transform());
    plate.transform().set_local_position({0, 0.65f, -0.2f});
    show(plate, &models::library().label_plate, look().prop);
    engine::scene_object& label = s.create("level_label", &gate_go.transform());
    label.transform().set_local_position({0, 0.65f, -0.3f});
    auto& text = label.add_component<engine::text_label>();
    part.IDtxt = &text;
    gate.IDTXT = &text;
    // The coin goal floats above the plate.
    engine::scene_object& goal = s.create("coin_label", &gate_go.transform());
    goal.transform().set_local_position({0, 1.1f, -0.3f});
    gate.coin_progress = &goal.add_component<engine::text_label>();
    gate.coin_progressTR = &goal.transform();
    return part;
}

const engine::mesh* decoration_mesh(std::string_view effect) {
    models::model_library& m = models::library();
    if (effect == "nature_plant") return m.plants.empty() ? nullptr : &m.plants.front();
    if (effect == "nature_coral") return m.corals.empty() ? nullptr : &m.corals.front();
    for (std::size_t v = 0; v < m.mushrooms.size(); ++v)
        if (effect == "nature_mushrooms_v" + std::to_string(v + 1)) return &m.mushrooms[v];
    return nullptr;
}

void build_effects(engine::scene& s, game::G& registry) {
    engine::scene_object& fx_obj = s.create("FX");
    engine::scene_object& root = s.create("effects", &fx_obj.transform());
    for (const effect_row& row : effect_rows) {
        auto& e = s.create(row.name, &root.transform()).add_component<engine::particle_emitter>();
        e.max_particles = row.max_particles;
        e.start_lifetime = {row.lifetime * 0.8f, row.lifetime};
        e.start_speed = {row.speed * 0.5f, row.speed};
        e.start_size = {row.size * 0.8f, row.size * 1.2f};
        e.gravity_modifier = row.gravity;
        e.shape = row.speed > 0 ? engine::emitter_shape::sphere : engine::emitter_shape::point;
        e.radius = 0.2f;
        e.play_on_awake = false;
        e.emission_rate = 0;
        if (row.speed == 0) { // decoration: one still, long-lived piece each
            // Plants and corals turn freely about their stem; mushrooms grow
            // out of a wall on either side, so they turn their stems toward
            // the camera, where both sides look right.
            bool mushroom = std::string_view(row.name).starts_with("nature_mushrooms");
            bool fan = std::string_view(row.name) == "nature_coral";
            e.start_rotation = mushroom ? engine::vec3_range{{0, 75, -10}, {0, 105, 10}}
                               : fan    ? engine::vec3_range{{0, -30, -8}, {0, 30, 8}}
                                        : engine::vec3_range{{0, 0, -8}, {0, 360, 8}};
            e.render_mode = engine::particle_render_mode::mesh;
            e.render_mesh = decoration_mesh(row.name);
            e.material_name = "particles/mesh";
            e.object().add_component<game::particle_decor>();
        } else if (std::string(row.name) == "fishes") {
            e.render_mode = engine::particle_render_mode::mesh;
            e.render_mesh = &models::library().fish.front();
            e.material_name = "particles/mesh";
            e.shape = engine::emitter_shape::cone;
            e.cone_angle = 6;
            e.start_size = {0.8f, 1.2f};
        } else {
            e.material_name = "particles/additive";
        }
    }
    auto& fx = fx_obj.add_component<game::fx_controller>();
    fx.effects_root = &root.transform();
    registry.FX = &fx;
}

} // namespace

void setup_layers(engine::context& ctx) {
    ctx.layers.set_name(2, "Ignore Raycast");
    ctx.layers.set_name(grab_layer, "grab");
    ctx.layers.set_name(vessel_layer, "vessel");
    ctx.layers.set_name(loose_glass_layer, "loose glass");
    ctx.layers.set_name(gate_door_layer, "gate doors");
    // The claw takes what it reaches; the boat flies through it. A broken
    // dome sinks past the boat and the pickups.
    ctx.layers.set_collides(vessel_layer, grab_layer, false);
    ctx.layers.set_collides(loose_glass_layer, vessel_layer, false);
    ctx.layers.set_collides(loose_glass_layer, grab_layer, false);
}

void build_course(engine::scene& s, game::G& registry) {
    // Pools first: the world controller looks their indices up on creation.
    engine::scene_object& pool_obj = s.create("POOL");
    engine::scene_object& pool_root = s.create("pool_root", &pool_obj.transform());
    auto& pools = pool_obj.add_component<game::pool_controller>();
    pools.root = &pool_root.transform();
    engine::scene_object& shelf = s.create_template("course_templates");
    build_item_templates(s, shelf.transform(), pools);
    engine::scene_object& marker = s.create_template("way_marker", &shelf.transform());
    registry.POOL = &pools;

    build_effects(s, registry);

    engine::scene_object& world_obj = s.create("WORLD");
    auto& world = world_obj.add_component<game::world_controller>();
    // The rock margin grows with the level, from 0.49 to 1 by level 300.
    world.V3inTR_offset = engine::curve::ease_in_out(0, 0.49f, 300, 1.0f);
    world.atmosphere_blend = engine::curve::ease_in_out(0, 0, 1, 1);
    world.platforms.resize(piece_outlines().size());
    world.way_template = &marker;
    // At the root: the builder probes every path point for every rock, and a
    // parentless probe is tested with its own pose alone.
    world.builder = &s.create("builder").transform();

    engine::scene_object& sides = s.create("side_colliders", &world_obj.transform());
    for (float side : {-1.0f, 1.0f}) {
        engine::scene_object& wall = s.create(side < 0 ? "side_L" : "side_R", &sides.transform());
        wall.transform().set_position({side * 3.6f, 25, 0});
        wall.add_component<engine::box_collider>().set_size({0.4f, 200});
    }
    world.sideColliderGO = &sides;

    engine::scene_object& burst = s.create("coin_burst", &world_obj.transform());
    world.coin_burstGO = &burst;
    world.coin_burstTR = &burst.transform();
    world.background_tr = &s.create("background", &world_obj.transform()).transform();

    engine::scene_object& course = s.create("course");
    world.parts = {&build_world_part(s, course.transform(), "part_1"),
                   &build_world_part(s, course.transform(), "part_2")};
    // The first level start activates them with their numbers; a layout of
    // no level at load would be thrown away.
    for (auto& part : world.parts)
        part->object().set_active(false);
    registry.WORLD = &world;
}

} // namespace content
