/*
 * Finds the object's spring bone chain on waking, is listed with the world controller between
 * enable and disable, and passes a reset on to the chain if there is one.
 */
#include "game/ui/reset_jiggle_bones.h"

#include "engine/core/scene_object.h"
#include "game/core/G.h"
#include "game/world/world_controller.h"

#include <vector>

namespace game {

void reset_jiggle_bones::awake() {
    chain = object().get_component<engine::spring_bone_chain>();
}

void reset_jiggle_bones::on_enable() {
    if (!G::AME || !G::AME->WORLD) return;
    G::AME->WORLD->reset_jiggle_boneses.push_back(this);
}

void reset_jiggle_bones::on_disable() {
    if (!G::AME || !G::AME->WORLD) return;
    // Drops every entry that refers to this component, so a repeated one goes too.
    std::erase_if(G::AME->WORLD->reset_jiggle_boneses,
                  [this](const engine::ref<reset_jiggle_bones>& r) { return r.raw() == this; });
}

void reset_jiggle_bones::remap(const engine::ref_remapper& r) {
    r(chain);
}

void reset_jiggle_bones::reset() {
    if (engine::spring_bone_chain* c = chain.get()) c->reset();
}

} // namespace game
