#include "game/world/garbage.h"

#include "engine/render/mesh_renderer.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/world/world_controller.h"

#include <algorithm>
#include <vector>

namespace game {

namespace {

world_controller* the_world() {
    return G::AME ? G::AME->WORLD.get() : nullptr;
}

} // namespace

void garbage::on_enable() {
    if (world_controller* world = the_world()) {
        auto& list = world->GARBAGE;
        if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    }
    update_mesh();
}

void garbage::on_disable() {
    world_controller* world = the_world();
    if (!world) return;
    std::erase_if(world->GARBAGE, [this](const engine::ref<garbage>& g) { return !g || g == this; });
}

void garbage::remap(const engine::ref_remapper& r) {
    r(MF);
}

void garbage::update_mesh() {
    const player* pl = G::AME ? G::AME->PL.get() : nullptr;
    // Without a look of the player's the piece keeps the designer's mesh
    // rather than turning invisible while it can still be caught.
    if (!pl || !pl->garbage || !MF) return;
    MF->mesh = pl->garbage;
}

} // namespace game
