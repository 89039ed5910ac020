/*
 * Shows or hides each child rock by comparing its y with the height read from the panel's y scale.
 */
#include "content/cliff_rocks.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace content {

void cliff_rocks::late_update() {
    if (!panel) return;
    const float height = panel->local_scale().y;
    // The children are walked only when the height changes; the initial -1 lets the first real
    // height through.
    if (height == shown_height_) return;
    shown_height_ = height;
    for (engine::transform* rock : transform().children())
        rock->object().set_active(rock->local_position().y < height);
}

void cliff_rocks::remap(const engine::ref_remapper& r) {
    r(panel);
}

} // namespace content
