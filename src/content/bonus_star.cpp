#include "content/bonus_star.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "game/core/G.h"
#include "game/vessel/collecting_star.h"

namespace content {
namespace {

struct star_look {
    engine::material gold{"star/gold", engine::shader_kind::lit};
    engine::material glow = engine::material::transparent("star/glow", engine::shader_kind::unlit,
                                                          engine::blend_mode::additive);
    engine::mesh star = engine::make_sphere(0.5f, 10, 6, {1.0f, 0.82f, 0.25f, 1.0f});
    engine::mesh halo = engine::make_quad({1.4f, 1.4f}, {1.0f, 0.85f, 0.4f, 0.5f});
    star_look() {
        gold.set_float("_Rim", 1.6f);
        gold.set_float("_Keep", 1.0f);
    }
};

star_look& look() {
    static star_look l;
    return l;
}

} // namespace

void build_bonus_star(engine::scene& s, game::G& registry) {
    star_look& l = look();
    // Where the star ends: the bonus meter's corner, riding with the camera
    // at a fixed place in its frame (so it never depends on the window).
    engine::scene_object& target = s.create("star_target", registry.cam_t.get());
    target.transform().set_local_position({-1.15f, 2.35f, 5.0f});

    engine::scene_object& star = s.create("BonusStar");
    auto& mr = star.add_component<engine::mesh_renderer>();
    mr.mesh = &l.star;
    mr.material = &l.gold;
    auto& cs = star.add_component<game::collecting_star>();
    cs.GO = &star;
    cs.TR = &star.transform();
    cs.TARGET = &target.transform();
    // Quick off the course, a slow middle, then a sweep into the meter.
    cs.AC = engine::curve({{0, 0}, {0.35f, 0.12f}, {0.9f, 0.45f}, {1.4f, 0.8f}, {2, 1}});

    engine::scene_object& glow = s.create("BonusStarGlow", &star.transform());
    auto& gr = glow.add_component<engine::mesh_renderer>();
    gr.mesh = &l.halo;
    gr.material = &l.glow;
    cs.glowTR = &glow.transform();

    star.set_active(false);
    registry.BonusStarGO = &star;
    registry.BonusStarS = &cs;
}

} // namespace content
