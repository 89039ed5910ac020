/*
 * Keeps one of two fader objects at the gate's anchor and pushes the other 30 units from the
 * vessel, choosing by whether the anchor lies below the vessel. It runs late each frame, and again
 * straight after a world shift so that both follow the moved vessel.
 */
#include "game/world/gate_fader.h"

#include "game/core/G.h"

#include <glm/geometric.hpp>

namespace game {

void gate_fader::remap(const engine::ref_remapper& r) {
    r(TR);
    r(parentTR);
}

void gate_fader::late_update() {
    set_fader();
}

void gate_fader::set_fader() {
    if (!TR || !parentTR || !G::AME || !G::AME->catTR) return;
    // Read once only: the code below moves parentTR, so a later read would take a pushed position
    // for the anchor.
    if (!set_pos) {
        pos = parentTR->local_position();
        set_pos = true;
    }
    const engine::transform* frame = TR->parent();
    const engine::vec3 anchor = frame ? frame->transform_point(pos) : pos;
    const engine::vec3 cat = G::AME->catTR->position();
    norm = {anchor.x - cat.x, anchor.y - cat.y, 0.0f};
    // Straight over the vessel's own point there is no way to push; stay put.
    const float len = glm::length(norm);
    const engine::vec3 away = len > 0.0f ? norm * (30.0f / len) : engine::vec3(0.0f);
    if (norm.y < 0) {
        parentTR->set_position(anchor);
        TR->set_position(anchor + away);
    } else {
        TR->set_position(anchor);
        parentTR->set_position(anchor + away);
    }
}

} // namespace game
