/*
 * On late update, looks through the world's parts for one whose top edge meets the height of this
 * object's parent, and hides its own children while there is one.
 */
#include "content/backdrop_foot.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "game/core/G.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <cmath>

namespace content {

void backdrop_foot::late_update() {
    const engine::transform* own = transform().parent();
    const game::G* g = game::G::AME.get();
    if (!own || !g || !g->WORLD) return;
    bool below = false;
    for (const auto& part : g->WORLD->parts) {
        if (!part || !part->TR || part->TR.get() == own || !part->back_root) continue;
        if (!part->object().active_in_hierarchy()) continue;
        const float top = part->TR->position().y + part->back_root->local_scale().y;
        if (std::abs(top - own->position().y) < 0.05f) below = true;
    }
    // shown_ holds the opposite of the last answer, so unequal values mean nothing changed and the
    // children are left alone.
    if (below != shown_) return;
    shown_ = !below;
    for (engine::transform* child : transform().children())
        child->object().set_active(shown_);
}

} // namespace content
