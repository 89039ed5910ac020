#include "game/vessel/garbage_collector.h"

namespace game {

// Filled in with the collecting machine.
void garbage_collector::start() {}
void garbage_collector::update() {}
void garbage_collector::remap(const engine::ref_remapper&) {}
void garbage_collector::digest(engine::state_digest&) const {}

} // namespace game
