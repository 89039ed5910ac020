/*
 * Builds the shop's three rows of slots from the player's catalogue, switches the shop on and off,
 * zooms the camera and unlocks items for coins or advertisements. prepare_shop fills slot_items,
 * which update_slot_items refreshes. selected_slot is the shared state: it decides which buy
 * buttons show and what a purchase acts on. Both purchase presses test the selection again through
 * offered, so a press without a valid preview does nothing.
 */
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_text.h"
#include "game/audio/audio.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/save_load.h"
#include "game/services/ad_controller.h"
#include "game/services/analytic.h"
#include "game/ui/cat_items.h"
#include "game/ui/item.h"
#include "game/ui/items_list.h"
#include "game/ui/menu.h"
#include "game/ui/screen_effects.h"
#include "game/ui/slot_item.h"
#include "game/vessel/cat_controller.h"

#include <algorithm>
#include <glm/common.hpp>
#include <string>
#include <vector>

namespace game {

namespace {

player* the_player() {
    return G::AME ? G::AME->PL.get() : nullptr;
}

void set_active(engine::scene_object* o, bool on) {
    if (o) o->set_active(on);
}

void set_active(engine::ui_text* t, bool on) {
    if (t) t->object().set_active(on);
}

// The previewed item, when the buy buttons may offer it at all: locked, and
// its level reached.
item* offered(const slot_item* slot) {
    // Null at any step gives null, so callers need a single test. With a lvl_lock of 5, a player
    // at level 4 gets nothing and one at level 5 gets the item.
    item* it = slot ? slot->ITEM.get() : nullptr;
    const player* pl = the_player();
    if (!it || !pl || it->purchased || pl->cur_lvl < it->lvl_lock) return nullptr;
    return it;
}

void clear_line(engine::scene& s, engine::rect_transform* line) {
    if (!line) return;
    // Detached first: the line's child count is exact at once, though the
    // placeholders only go at the end of the frame.
    std::vector<engine::transform*> children = line->transform().children();
    // The loop runs over a local copy of the child list, since set_parent changes the line's own
    // list.
    for (engine::transform* child : children) {
        child->set_parent(nullptr, false);
        s.destroy(child->object());
    }
}

} // namespace

void menu::prepare_shop() {
    engine::scene& s = owner_scene();
    engine::rect_transform* lines[] = {head_line_root.get(), body_line_root.get(), boat_line_root.get()};
    for (engine::rect_transform* line : lines)
        clear_line(s, line);
    // Built again, the old slots are gone with their lines' children.
    slot_items.clear();
    selected_slot.reset();

    const player* pl = the_player();
    const items_list* catalogue = pl ? pl->ITEMS : nullptr;
    // Leaving here keeps the lines empty and their widths as they were.
    if (!catalogue || !slotGO) return;
    const std::vector<engine::ref<item>>* sources[] = {&catalogue->head_line, &catalogue->body_line,
                                                       &catalogue->boat_line};
    // lines and sources are paired by index, so both arrays must keep the order head, body, boat.
    for (int i = 0; i < 3; ++i) {
        if (!lines[i]) continue;
        for (const engine::ref<item>& entry : *sources[i]) {
            item* it = entry.get();
            if (!it) continue;
            engine::scene_object& copy = s.instantiate(*slotGO, &lines[i]->transform());
            slot_item* slot = copy.get_component<slot_item>();
            if (!slot) continue;
            slot->set_item(it);
            slot_items.emplace_back(slot);
        }
    }

    const float slot_width = slotRT ? slotRT->size().x : 0.0f;
    for (engine::rect_transform* line : lines) {
        if (!line) continue;
        // Five units separate neighbouring slots: 3 slots of width 100 need 3 * 100 + 10 = 310.
        // Zero slots would give -5, which the clamp turns into 0.
        const auto n = static_cast<float>(line->transform().child_count());
        // An empty line has no width rather than a gap's worth below none.
        line->size_delta = {std::max(0.0f, n * slot_width + (5 * n - 5)), 120.0f};
    }
}

// Opening places each line by its current width, so prepare_shop has to size the lines first: one
// 310 wide goes to x = 255. Both directions clear the selection before update_slot_items, which
// therefore leaves both buy buttons hidden.
void menu::set_shop_mode(bool BOOL) {
    if (BOOL) {
        for (engine::rect_transform* line :
             {head_line_root.get(), body_line_root.get(), boat_line_root.get()})
            if (line) line->transform().set_local_position({line->size().x * 0.5f + 100.0f, 0.0f, 0.0f});
        selected_slot.reset();
        update_slot_items();
    } else {
        set_active(G::AME ? G::AME->LABLE.get() : nullptr, true);
        // Tested before the reset below, because the reload is wanted only if a slot was still
        // selected on leaving.
        if (selected_slot) {
            cat_controller* cat = G::AME ? G::AME->catS.get() : nullptr;
            if (cat_items* set = cat ? cat->ITEMS.get() : nullptr) set->reload(nullptr, true);
        }
        selected_slot.reset();
        // Nothing to buy outside the shop: the buttons (and their keys) go too.
        update_slot_items();
    }
    shop_mode = BOOL;
    set_active(exit_shop_btn.get(), BOOL);
    set_active(leftTXT.get(), !BOOL);
    set_active(rightTXT.get(), !BOOL);
    set_active(sets_btnGO.get(), !BOOL);
    LRalpha = -1;
    update_menu_btns();
}

// Applies the current shop_mode_phase through the shop_zoom curve without advancing it. At a curve
// value of 0.5, a resting field of view of 60 becomes 37, a cat at x = 4 puts the camera at x = 2,
// and the tilt is 3 degrees.
void menu::set_shop_cam() {
    phase = shop_zoom.evaluate(shop_mode_phase);
    G* g = G::AME.get();
    if (!g) return;
    if (engine::camera* cam = g->cam.get()) {
        const float rest = set_cam_fov || shop_base_fov <= 0 ? cam_fov() : shop_base_fov;
        cam->field_of_view = glm::mix(rest, 14.0f, phase);
    }
    if (engine::transform* eye = g->cam_t.get()) {
        engine::vec3 p = eye->position();
        const float cat_x = g->catTR ? g->catTR->position().x : 0.0f;
        p.x = glm::mix(0.0f, cat_x, phase);
        eye->set_position(p);
        eye->set_euler_angles({phase * 6.0f, 0.0f, 0.0f});
    }
}

// Both buttons are hidden first, so each early return leaves them off. An item with both a coin
// and an advertisement price shows both; a price of 0 keeps its button hidden.
void menu::update_slot_items() {
    for (const engine::ref<slot_item>& slot : slot_items)
        if (slot) slot->update_info();
    set_active(btn_buy.get(), false);
    set_active(btn_ad.get(), false);
    const slot_item* slot = selected_slot.get();
    const item* it = slot ? slot->ITEM.get() : nullptr;
    const player* pl = the_player();
    if (!it || !pl || pl->cur_lvl < it->lvl_lock) return;
    if (it->coin_lock > 0) {
        set_active(btn_buy.get(), true);
        if (btn_buyTXT) btn_buyTXT->text = std::to_string(it->coin_lock);
    }
    if (it->ad_lock > 0) {
        set_active(btn_ad.get(), true);
        if (btn_adTXT)
            btn_adTXT->text = std::to_string(it->ad_lock_progress) + "/" + std::to_string(it->ad_lock);
    }
}

void menu::press_purchase_4coin() {
    purchase_4coin();
}

void menu::purchase_4coin() {
    // Only what the buy button offers: a previewed, locked item with a price
    // whose level is reached. Anything else (no preview, a price of 0) would
    // be a free unlock.
    item* it = offered(selected_slot.get());
    player* pl = the_player();
    if (!it || !pl || it->coin_lock <= 0) return;
    if (pl->coins.count < it->coin_lock) return;
    pl->coins.add(-it->coin_lock);
    // Needs no null test: the player above was reached through G::AME.
    G* g = G::AME.get();
    if (g->ANALYT) g->ANALYT->report_recived_item(*it, "purchase_4coin");
    it->purchased = true;
    slot_item* slot = selected_slot.get();
    // The item is already marked and the selection cleared when press_this runs, so it finds an
    // owned item and no previewed slot. The save comes later, once both the coins and the item
    // have changed.
    selected_slot.reset();
    slot->press_this();
    update_slot_items();
    if (g->SL) g->SL->save_progress();
    if (g->SCREENFX) g->SCREENFX->show_se("shop_action");
    if (g->AUDIO) g->AUDIO->play("purchase_item");
}

void menu::press_purchase_4ad() {
    slot_item* slot = selected_slot.get();
    const item* it = offered(slot);
    if (!it || it->ad_lock <= 0 || !G::AME || !G::AME->AD) return;
    // The reward belongs to this item, whatever is previewed when it comes.
    G::AME->AD->show("unlock character for AD", shop_ad_reward(slot));
}

// Uses the slot selected at the time of the call, while press_purchase_4ad ties its reward to the
// slot selected when the advertisement is requested.
void menu::purchase_4ad() {
    if (slot_item* slot = selected_slot.get()) slot->ad_watched();
}

} // namespace game
