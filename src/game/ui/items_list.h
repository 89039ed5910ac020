#pragma once

#include "engine/core/ref.h"

#include <vector>

namespace engine {
struct mesh;
}

namespace game {

class item;
struct atmosphere_preset;

// The catalogue: shop lines, bonus gifts, atmospheres and garbage looks, each
// in the order the game steps through them.
struct items_list {
    std::vector<engine::ref<item>> head_line;
    std::vector<engine::ref<item>> body_line;
    std::vector<engine::ref<item>> boat_line;
    std::vector<engine::ref<item>> bonuses;
    std::vector<atmosphere_preset*> atmospheres;
    std::vector<engine::mesh*> garbages;
};

} // namespace game
