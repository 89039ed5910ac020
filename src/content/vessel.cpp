#include "content/vessel.h"

#include "content/cat_figure.h"
#include "content/course.h"
#include "content/models/models.h"
#include "content/sounds/sound_assets.h"
#include "content/vessel_look.h"
#include "engine/anim/animation_player.h"
#include "engine/core/interpolated_pose.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "game/core/G.h"
#include "game/ui/cat_items.h"
#include "game/vessel/cat_controller.h"

namespace content {
namespace {

engine::mesh_renderer& show(engine::scene_object& o, const engine::mesh& m, engine::material& mat) {
    auto& r = o.add_component<engine::mesh_renderer>();
    r.mesh = &m;
    r.material = &mat;
    return r;
}

// A burst of bubbles behind the boat for one push.
engine::particle_emitter& jet(engine::scene& s, engine::transform& parent, const char* name, float x) {
    engine::scene_object& o = s.create(name, &parent);
    o.transform().set_local_position({x, -0.3f, 0.15f});
    auto& e = o.add_component<engine::particle_emitter>();
    e.max_particles = 80;
    e.start_lifetime = {0.5f, 0.9f};
    e.start_speed = {1.0f, 2.2f};
    e.start_size = {0.06f, 0.16f};
    e.gravity_modifier = -0.15f;
    e.drag = 2.5f;
    e.shape = engine::emitter_shape::cone;
    e.shape_axis = engine::emitter_axis::up;
    e.cone_angle = 30;
    // Down and outward: the jet throws the water away from where the boat goes.
    o.transform().set_local_euler_angles({0, 0, x > 0 ? 140.0f : -140.0f});
    e.emission_rate = 70;
    e.play_on_awake = true;
    e.set_emission(false);
    return e;
}

// Everything of the boat but its place in a registry.
game::cat_controller& build_rig(engine::scene& s, engine::transform* cam_t) {
    vessel_look& l = vessel_materials();
    models::vessel_models& m = models::library().vessel;
    const sound_library& sounds = sound_assets();

    engine::scene_object& root = s.create("CAT");
    root.set_layer(vessel_layer);
    root.transform().set_position({0, 0.8f, 0});
    auto& rb = root.add_component<engine::rigid_body>();
    rb.set_mass(1);
    rb.set_use_gravity(false); // the first push switches it on
    rb.set_max_angular_velocity(8);
    auto& hull = root.add_component<engine::circle_collider>();
    hull.set_radius(0.48f);
    hull.set_friction(0.1f);
    hull.set_bounciness(0.25f);

    auto& cat = root.add_component<game::cat_controller>();
    cat.RB = &rb;
    cat.TR = &root.transform();
    cat.CAM = cam_t;
    cat.add_forceSU = sounds.unit("push");
    cat.hit_wallSU = sounds.unit("wall_hit");
    cat.magnit = sounds.unit("claw_catch");
    // The arrow pops a little past full size before it settles.
    cat.arrowSC = engine::curve({{0, 0}, {0.7f, 1.15f}, {1, 1}});
    cat.gripperLength = engine::curve({{0, 0.2f}, {0.5f, 0.9f}, {1, 1.6f}});

    // The item root carries the boat and the cat; it sits as far below the
    // boat's origin as the level start lifts the cat above it, so the boats
    // and the figure, modelled about the boat's origin, meet there.
    engine::scene_object& item_root = s.create("root", &root.transform());
    item_root.transform().set_local_position({0, -cat_lift, 0});
    auto& items = root.add_component<game::cat_items>();
    items.root = &item_root.transform();
    cat.ITEMS = &items;
    cat_figure figure = build_cat_figure(s, &item_root.transform());
    figure.root->set_local_position({0, cat_lift, 0});
    cat.catTR = figure.root;
    cat.ANIM = figure.anim;

    cat.PS = {&jet(s, root.transform(), "jet_right", -0.38f), &jet(s, root.transform(), "jet_left", 0.38f)};
    cat.PStime = {0, 0};

    // Air leaking from a cracked dome.
    engine::scene_object& leak = s.create("brokenFX", &root.transform());
    leak.transform().set_local_position({0, 0.35f, 0});
    auto& bubbles = leak.add_component<engine::particle_emitter>();
    bubbles.max_particles = 60;
    bubbles.start_lifetime = {0.8f, 1.4f};
    bubbles.start_speed = {0.2f, 0.6f};
    bubbles.start_size = {0.04f, 0.1f};
    bubbles.gravity_modifier = -0.12f;
    bubbles.shape = engine::emitter_shape::sphere;
    bubbles.radius = 0.3f;
    bubbles.emission_rate = 12;
    bubbles.set_emission(false);
    cat.brokenFX = &bubbles;

    // The claw hangs from the boat; it is placed in the world each step, the
    // rope from its pivot under the hull to the claw.
    engine::scene_object& gripper = s.create("gripper", &root.transform());
    engine::scene_object& rope = s.create("rope", &gripper.transform());
    rope.transform().set_local_position({0, -0.3f, 0});
    show(rope, m.rope, l.steel);
    engine::scene_object& claw = s.create("claw", &gripper.transform());
    show(claw, m.claw, l.steel);
    cat.gripperGO = &gripper;
    cat.gripperTR = &claw.transform();
    cat.gripper_ropeTR = &rope.transform();
    gripper.set_active(false);

    // Stands for the held cargo: the cargo's own collider is off while held.
    // It sits where a freed cargo hangs, half a unit under the root; any
    // lower and it would rest on the machine's roof above the height at
    // which the machine takes the cargo.
    engine::scene_object& cargo = s.create("cargo", &root.transform());
    cargo.set_layer(vessel_layer);
    cargo.transform().set_local_position({0, -0.5f, 0});
    auto& cargo_col = cargo.add_component<engine::circle_collider>();
    cargo_col.set_radius(0.28f);
    cargo_col.set_enabled(false);
    cat.CARGO_COL = &cargo_col;

    engine::scene_object& arrow = s.create("arrow");
    show(arrow, m.arrow, l.arrow);
    arrow.transform().set_local_scale({0, 0, 0});
    arrow.add_component<engine::interpolated_pose>();
    cat.arrowTR = &arrow.transform();

    engine::scene_object& glow = s.create("boatglow", &root.transform());
    glow.transform().set_local_position({0, 0, 0.6f});
    cat.boatglowMR = &show(glow, m.boat_glow, l.glow);

    return cat;
}

} // namespace

game::cat_controller& build_vessel(engine::scene& s, game::G& registry) {
    game::cat_controller& cat = build_rig(s, registry.cam_t.get());
    // The camera is moved in the fixed step; drawn frames blend its poses.
    if (registry.cam_t) registry.cam_t->object().add_component<engine::interpolated_pose>();
    registry.catTR = &cat.transform();
    registry.catS = &cat;
    return cat;
}

game::cat_controller& build_demo_vessel(engine::scene& s) {
    game::cat_controller& cat = build_rig(s, nullptr);
    cat.SPLASH = true;
    // Nothing else switches it on there: the pushes alone keep it up.
    if (cat.RB) cat.RB->set_use_gravity(true);
    return cat;
}

} // namespace content
