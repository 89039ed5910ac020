#include "game/vessel/grab_target.h"

namespace game {

// Filled in with the claw's targets.
void grab_target::awake() {}
void grab_target::on_enable() {}
void grab_target::on_disable() {}
void grab_target::start() {}
void grab_target::update() {}
void grab_target::remap(const engine::ref_remapper&) {}
void grab_target::digest(engine::state_digest&) const {}
void grab_target::rnd_turn() {}
void grab_target::collect_coin() {}
void grab_target::collect_heal() {}
void grab_target::hide_if_alive() {}

} // namespace game
