#include "content/catalogue.h"

#include "content/atmospheres.h"
#include "content/models/models.h"
#include "content/sounds/sound_assets.h"
#include "engine/core/scene.h"

namespace content {

using T = game::item::_type;

const std::vector<item_row>& item_table() {
    static const std::vector<item_row> rows = {
        // name               type     lvl  coins  ads  owned  gift
        {"head_none", T::head, 0, 0, 0, true, false},
        {"cap", T::head, 0, 300, 0, false, false},
        {"bow", T::head, 0, 0, 3, false, false},
        {"headphones", T::head, 10, 600, 0, false, false},
        {"pirate_hat", T::head, 25, 1000, 0, false, false},
        {"crown", T::head, 50, 2000, 0, false, false},
        {"flower_wreath", T::head, 5, 0, 0, false, true},
        {"diving_mask", T::head, 15, 0, 0, false, true},

        {"body_none", T::body, 0, 0, 0, true, false},
        {"striped_shirt", T::body, 0, 250, 0, false, false},
        {"scarf", T::body, 0, 0, 2, false, false},
        {"life_vest", T::body, 10, 500, 0, false, false},
        {"hoodie", T::body, 20, 900, 0, false, false},
        {"bow_tie", T::body, 35, 0, 5, false, false},
        {"sailor_collar", T::body, 5, 0, 0, false, true},
        {"starfish_badge", T::body, 20, 0, 0, false, true},

        {"tub", T::boat, 0, 0, 0, true, false},
        {"rubber_ring", T::boat, 0, 400, 0, false, false},
        {"teacup", T::boat, 5, 0, 4, false, false},
        {"barrel", T::boat, 15, 800, 0, false, false},
        {"walnut_shell", T::boat, 30, 1500, 0, false, false},
        {"bathtub", T::boat, 60, 3000, 0, false, false},
        {"lantern_jelly", T::boat, 10, 0, 0, false, true},
        {"golden_shell", T::boat, 40, 0, 0, false, true},
    };
    return rows;
}

namespace {

game_assets make_assets() {
    game_assets a;
    a.atmospheres = make_atmospheres(&sound_assets());
    for (const auto& atmosphere : a.atmospheres)
        a.items.atmospheres.push_back(atmosphere.get());
    // The garbage looks, in the order a parcel steps through them.
    for (engine::mesh& look : models::library().garbage)
        a.items.garbages.push_back(&look);
    return a;
}

} // namespace

game_assets& shared_assets() {
    static game_assets assets = make_assets();
    return assets;
}

void build_item_templates(engine::scene& s, game_assets& assets) {
    game::items_list& items = assets.items;
    items.head_line.clear();
    items.body_line.clear();
    items.boat_line.clear();
    items.bonuses.clear();
    engine::scene_object& shelf = s.create_template("items");
    for (const item_row& row : item_table()) {
        engine::scene_object& o = s.create_template(row.name, &shelf.transform());
        auto& it = o.add_component<game::item>();
        it.TYPE = row.type;
        it.lvl_lock = row.lvl_lock;
        it.coin_lock = row.coin_lock;
        it.ad_lock = row.ad_lock;
        it.pre_purchased = row.pre_purchased;
        it.disabled = row.disabled;
        it.TR = &o.transform();
        it.GO = &o;
        // Gifts stay in their shop line too: that is where ownership is saved.
        if (row.bonus_gift) items.bonuses.push_back(&it);
        switch (row.type) {
        case T::head:
            items.head_line.push_back(&it);
            break;
        case T::body:
            items.body_line.push_back(&it);
            break;
        case T::boat:
            items.boat_line.push_back(&it);
            break;
        }
    }
}

} // namespace content
