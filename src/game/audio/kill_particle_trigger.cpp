#include "game/audio/kill_particle_trigger.h"

#include "engine/core/scene_object.h"
#include "game/audio/soundUnit.h"

namespace game {

void kill_particle_trigger::on_enable() {
    // Particles cleared while the object was away are not deaths to be heard.
    old_count = PS ? static_cast<int>(PS->particle_count()) : 0;
}

void kill_particle_trigger::start() {
    TR = &transform();
    PS = object().get_component<engine::particle_emitter>();
}

void kill_particle_trigger::update() {
    if (!PS) return;
    const auto n = static_cast<int>(PS->particle_count());
    if (n < old_count && killSU) killSU->play(TR ? TR->position() : transform().position());
    old_count = n;
}

void kill_particle_trigger::remap(const engine::ref_remapper& r) {
    r(PS);
    r(TR);
}

} // namespace game
