#pragma once

#include "engine/render/mesh.h"
#include "game/ui/item.h"
#include "game/ui/items_list.h"
#include "game/world/atmosphere_preset.h"

#include <memory>
#include <string_view>
#include <vector>

namespace engine {
class scene;
}

namespace content {

// One row of the item catalogue. Locks: a level to reach, a coin price, a
// number of advertisements; an item with neither price is a bonus gift only.
struct item_row {
    std::string_view name;
    game::item::_type type;
    int lvl_lock;
    int coin_lock;
    int ad_lock;
    bool pre_purchased;
    bool bonus_gift;
    bool disabled = false;
};

const std::vector<item_row>& item_table();

// The data assets of the game: made once per run, shared by every scene.
struct game_assets {
    game::items_list items;
    std::vector<std::unique_ptr<game::atmosphere_preset>> atmospheres;
};

game_assets& shared_assets();

// Builds the item templates of the catalogue in `s` and points the shared
// catalogue's lines at them.
void build_item_templates(engine::scene& s, game_assets& assets);

} // namespace content
