/*
 * Spins a coin about its y axis and hands it to the boat when the boat comes close. Enabling takes
 * the next number from a counter kept in the world, which sets the coin's spin phase. Each update
 * turns the coin, then tests its distance to the vessel while the run is on.
 */
#include "game/vessel/coin.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "game/audio/soundUnit.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/fx_controller.h"
#include "game/vessel/cat_controller.h"
#include "game/world/world_controller.h"

#include <cmath>
#include <glm/geometric.hpp>

namespace game {

void coin::remap(const engine::ref_remapper& r) {
    r(TR);
}

void coin::digest(engine::state_digest& d) const {
    d.add(time_offset);
}

void coin::on_enable() {
    world_controller* world = G::AME ? G::AME->WORLD.get() : nullptr;
    if (!world) return;
    time_offset = world->world_coin_offset;
    world->world_coin_offset += 1;
}

void coin::update() {
    engine::transform* t = TR ? TR.get() : &transform();
    // Worked in double and wrapped, so the angle keeps its precision on a long run.
    const double turns = ctx().time.time + 0.25 * static_cast<double>(time_offset);
    // The spin is 90 degrees a second, plus 22.5 degrees per step of time_offset: at 10 s with an
    // offset of 3, 90 * 10.75 = 967.5, which wraps to 247.5.
    const float angle = static_cast<float>(std::fmod(90.0 * turns, 360.0));
    t->set_euler_angles({0.0f, angle, 0.0f});

    G* g = G::AME.get();
    const cat_controller* cat = g ? g->catS.get() : nullptr;
    const engine::transform* R = g ? g->catTR.get() : nullptr;
    if (!cat || !R || !cat->alive()) return;

    const engine::vec3 at = t->position();
    if (glm::length(at - R->position()) >= collect_dist) return;
    if (collectSU) collectSU->play(R->position());
    if (g->FX) g->FX->add_effect("coin_part", at, 25);
    t->object().set_active(false);
    if (player* pl = g->PL.get()) pl->coins_temp.count = G::coins_add(pl->coins_temp.count, 1);
}

} // namespace game
