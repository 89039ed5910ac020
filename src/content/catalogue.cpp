/*
 * Turns a fixed table of headwear, body wear and boats into item templates in a scene, and holds
 * the catalogue that points at them. The catalogue itself is made once, on the first call to
 * shared_assets, with its atmospheres and garbage meshes; its shop lines are filled separately by
 * build_item_templates. That walks the table in order, makes a template per row, copies the locks,
 * has dress_item add the look and pose, then files the item in its line. The lines hold plain
 * pointers into the scene, so each call empties them before refilling.
 */
#include "content/catalogue.h"

#include "content/atmospheres.h"
#include "content/course.h"
#include "content/models/models.h"
#include "content/sounds/sound_assets.h"
#include "content/vessel.h"
#include "content/vessel_dress.h"
#include "engine/core/scene.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/rigid_body.h"

namespace content {

using T = game::item::_type;

// Row order is shop order: each type's rows land in their line as they come, so lantern_jelly, the
// seventh boat, gets index 6 in boat_line. Each type opens with its free, already owned item,
// which therefore sits at index 0.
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
        {"scarf", T::body, 0, 350, 2, false, false},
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

// The item's look and the pieces it points at, posed where it is worn.
void dress_item(engine::scene& s, game::item& it, const item_row& row) {
    // Dereferenced at once, so the caller must set TR before dressing the item.
    engine::transform& tr = *it.TR;
    switch (row.type) {
    case T::head:
        it.helmet = &dress_head_item(s, tr, row.name);
        it.local.pos = models::vessel_frame::head_centre;
        break;
    case T::body:
        dress_body_item(s, tr, row.name);
        it.local.pos = models::vessel_frame::body_centre;
        break;
    case T::boat: {
        const boat_look look = dress_boat(s, tr, row.name);
        // The boat sits at the vessel's origin, above the item root.
        it.local.pos = {0, cat_lift, 0};
        // Leaves the whole switch: a boat without a dome keeps the defaults in all its glass
        // fields.
        if (!look.glass) break;
        engine::scene_object& glass = look.glass->object();
        auto& rb = glass.add_component<engine::rigid_body>();
        // The dome starts kinematic and with its collider off, so physics neither drops it nor
        // lets it touch anything while it is still on the boat.
        rb.set_is_kinematic(true);
        rb.set_mass(0.3f);
        auto& col = glass.add_component<engine::circle_collider>();
        col.set_radius(models::vessel_frame::dome_radius);
        col.set_enabled(false);
        // A loose dome falls past the course's debris, never into the boat.
        glass.set_layer(loose_glass_layer);
        it.glassTR = look.glass;
        it.glassRB = &rb;
        it.glassCOL = &col;
        // No parent: the dome's pose is on its own boat.
        it.local_glass.pos = look.glass->local_position();
        it.local_glass.eul = look.glass->local_euler_angles();
        it.local_glass.scl = look.glass->local_scale();
        it.broken_glassGO = look.crack;
        it.broken_glassTR = look.crack_tr;
        it.broken_glass_backGO = look.back;
        break;
    }
    }
}

game_assets make_assets() {
    game_assets a;
    a.atmospheres = make_atmospheres(&sound_assets());
    // The item list borrows these presets while the unique_ptrs own them. Returning the struct may
    // move the vector, but the presets stay where they are on the heap, so the pointers hold.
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

// Atmospheres and garbage looks are left alone here, since they belong to the run and not to a
// scene.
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
        // A gift is filed twice, as the same pointer: golden_shell ends up last in both bonuses
        // and boat_line, so a change made through one list shows in the other.
        dress_item(s, it, row);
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
