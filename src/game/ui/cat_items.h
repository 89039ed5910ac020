#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace game {

class item;
class player;

// The worn set on a vessel: clones of the player's three worn templates, the
// boat under the item root and the head and body on the cat figure.
class cat_items : public engine::component_of<cat_items> {
public:
    engine::ref<engine::transform> root;
    engine::ref<item> head;
    engine::ref<item> body;
    engine::ref<item> boat;
    bool broken_glass = false;

    void remap(const engine::ref_remapper& r) override;

    // Rebuilds the worn set; `ITEM` (may be none) stands in for its kind.
    void reload(item* ITEM, bool keep_broken_glass);
    void reload() { reload(nullptr, false); }
    void reload(bool keep_broken_glass) { reload(nullptr, keep_broken_glass); }

    // The registry's player; without a registry, the one on the object named
    // "SPLASH" (the title screen's); none otherwise.
    player* PL() const;
};

} // namespace game
