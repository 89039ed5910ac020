#include "content/bonus_star.h"

#include "content/models/models.h"
#include "content/vessel_look.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/core/G.h"
#include "game/vessel/collecting_star.h"

namespace content {

void build_bonus_star(engine::scene& s, game::G& registry) {
    vessel_look& l = vessel_materials();
    models::vessel_models& m = models::library().vessel;
    // Where the star ends: the bonus meter's corner, riding with the camera
    // at a fixed place in its frame (so it never depends on the window).
    engine::scene_object& target = s.create("star_target", registry.cam_t.get());
    target.transform().set_local_position({-0.92f, 1.96f, 10.0f});

    engine::scene_object& star = s.create("BonusStar");
    auto& mr = star.add_component<engine::mesh_renderer>();
    mr.mesh = &m.bonus_star;
    mr.material = &l.star;
    auto& cs = star.add_component<game::collecting_star>();
    cs.GO = &star;
    cs.TR = &star.transform();
    cs.TARGET = &target.transform();
    // Quick off the course, a slow middle, then a sweep into the meter.
    cs.AC = engine::curve({{0, 0}, {0.35f, 0.12f}, {0.9f, 0.45f}, {1.4f, 0.8f}, {2, 1}});

    engine::scene_object& glow = s.create("BonusStarGlow", &star.transform());
    auto& gr = glow.add_component<engine::mesh_renderer>();
    gr.mesh = &m.star_glow;
    gr.material = &l.glow;
    cs.glowTR = &glow.transform();

    star.set_active(false);
    registry.BonusStarGO = &star;
    registry.BonusStarS = &cs;
}

} // namespace content
