/*
 * Fills a shop slot from a catalogue item and turns presses and watched advertisements into
 * previewing, wearing and unlocking. Ownership and lock progress stay in the catalogue item that
 * ITEM points to; the instantiated copy is only a model to look at. Presses and rewards change
 * shared state first (the item, the player's outfit, the menu's selected_slot) and then call the
 * menu's update_slot_items, because moving the worn or previewed marker concerns more than one
 * slot.
 */
#include "game/ui/slot_item.h"

#include "engine/anim/spring_bone_chain.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/audio/audio.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/save_load.h"
#include "game/services/analytic.h"
#include "game/ui/cat_items.h"
#include "game/ui/item.h"
#include "game/ui/menu.h"
#include "game/ui/screen_effects.h"
#include "game/vessel/cat_controller.h"

#include <cmath>
#include <string>

namespace game {

namespace {

constexpr const char* coin_glyph = " <color=#FFCF31>\xCF\x95</color>"; // U+03D5
constexpr const char* level_before = "\xCE\x90";                       // U+0390
constexpr const char* level_after = " \xCE\xB9";                       // U+03B9
constexpr const char* ad_glyph = " \xCE\x9E";                          // U+039E

menu* the_menu() {
    return G::AME ? G::AME->MENU.get() : nullptr;
}
player* the_player() {
    return G::AME ? G::AME->PL.get() : nullptr;
}
cat_items* the_worn_set() {
    cat_controller* cat = G::AME ? G::AME->catS.get() : nullptr;
    return cat ? cat->ITEMS.get() : nullptr;
}

// A display copy lives on the canvas: it takes no part in physics, and it
// shows on the layer its root is on (one the world's camera leaves out).
void make_display_copy(engine::scene_object& o, int layer) {
    o.set_layer(layer);
    for (const auto& c : o.components()) {
        if (auto* body = dynamic_cast<engine::rigid_body*>(c.get())) body->set_enabled(false);
        if (auto* col = dynamic_cast<engine::collider*>(c.get())) col->set_enabled(false);
    }
    for (engine::transform* child : o.transform().children())
        make_display_copy(child->object(), layer);
}

} // namespace

// Compares addresses with what the player wears, so ITEM has to be the catalogue object itself;
// the slot's display clone would not match.
bool slot_item::worn() const {
    const player* pl = the_player();
    const item* it = ITEM.get();
    return pl && it && (pl->head.get() == it || pl->body.get() == it || pl->boat.get() == it);
}

void slot_item::set_item(item* I) {
    ITEM = I;
    if (!I) {
        update_info();
        return;
    }
    engine::transform* root = nullptr;
    switch (I->TYPE) {
    case item::_type::boat:
        root = boat_root.get();
        break;
    case item::_type::head:
        root = head_root.get();
        break;
    case item::_type::body:
        root = body_root.get();
        break;
    }
    if (root) {
        engine::scene_object& copy = owner_scene().instantiate(I->object(), root);
        newGO = &copy;
        // A body's soft parts would swing on every scroll: the model stands still.
        if (I->TYPE == item::_type::body)
            if (auto* chain = copy.get_component<engine::spring_bone_chain>()) chain->set_enabled(false);
        make_display_copy(copy, root->object().layer());
        if (item* shown = copy.get_component<item>()) shown->RESET(true);
        // Clears the placement copied from the catalogue object, so the root alone decides where
        // and how large the model appears.
        engine::transform& t = copy.transform();
        t.set_local_scale(engine::vec3{1.0f});
        t.set_local_rotation(engine::quat{1.0f, 0.0f, 0.0f, 0.0f});
        t.set_local_position(engine::vec3{0.0f});
    }
    update_info();
}

void slot_item::update_info() {
    const item* it = ITEM.get();
    if (!it) return;
    const player* pl = the_player();
    // Without a player the level counts as 0, so a positive lvl_lock still holds for an unowned
    // item.
    const int level = pl ? pl->cur_lvl : 0;
    std::string text;
    bool open = false;
    // The first case that holds picks the text: ownership, then level, then coins or
    // advertisements. At level 3 an unowned item with lvl_lock 5 shows the 5 whatever its price.
    // Once the level is reached, ad_lock 3 with one watched shows 1/3, and a coin price appears
    // only when ad_lock is 0 or less.
    if (it->purchased) {
        open = true;
    } else if (level < it->lvl_lock) {
        text = level_before + std::to_string(it->lvl_lock) + level_after;
    } else if (it->ad_lock <= 0 && it->coin_lock > 0) {
        text = std::to_string(it->coin_lock) + coin_glyph;
    } else if (it->ad_lock <= 0) {
        text = "blocked";
    } else {
        text = std::to_string(it->ad_lock_progress) + "/" + std::to_string(it->ad_lock) + ad_glyph;
    }
    if (backIM) backIM->color = open ? back_open : back_lock;
    if (info) info->text = std::move(text);
    if (selected) selected->set_active(worn());
    const menu* m = the_menu();
    if (to_buy) to_buy->set_active(m && m->selected_slot.get() == this);
}

void slot_item::press_this() {
    menu* m = the_menu();
    item* it = ITEM.get();
    // A slot still sliding away after the shop closed takes no taps.
    if (!m || !it || !m->shop_mode) return;
    const bool marked_worn = selected ? selected->active_self() : worn();
    // Pressing the worn item does nothing unless another is being previewed; then it goes on, and
    // the purchased branch ends that preview. A second press on the previewed slot is ignored.
    if ((marked_worn && !m->selected_slot) || m->selected_slot.get() == this) return;
    if (G::AME->AUDIO) G::AME->AUDIO->click();
    cat_items* set = the_worn_set();
    if (it->purchased) {
        m->selected_slot.reset();
        if (player* pl = the_player()) pl->set_custom_item(it);
        if (set) set->reload(true);
        if (G::AME->SL) G::AME->SL->save_progress();
    } else {
        // Previewing hands the item to the worn set only; set_custom_item and the save are left to
        // owned items.
        m->selected_slot = this;
        if (set) set->reload(it, true);
    }
    m->update_slot_items();
}

void slot_item::ad_watched() {
    item* it = ITEM.get();
    if (!it || it->purchased || it->ad_lock <= 0) return;
    G* g = G::AME.get();
    it->ad_lock_progress += 1;
    if (it->ad_lock_progress >= it->ad_lock) {
        if (g && g->ANALYT) g->ANALYT->report_recived_item(*it, "purchase_4ad");
        // Setting purchased and clearing selected_slot must both come before press_this: it
        // ignores a slot that is still the selected one, and it would preview an item not yet
        // purchased instead of wearing it.
        it->purchased = true;
        menu* m = the_menu();
        if (m) m->selected_slot.reset();
        // Out of the shop the unlock waits there for the player to wear it.
        if (m && m->shop_mode) press_this();
        if (g && g->AUDIO) g->AUDIO->play("purchase_item");
    }
    if (menu* m = the_menu()) m->update_slot_items();
    // Saved on each step, so a partial count such as 1 of 3 is kept too.
    if (g && g->SL) g->SL->save_progress();
    if (g && g->SCREENFX) g->SCREENFX->show_se("shop_action");
}

std::function<void()> shop_ad_reward(slot_item* target) {
    // Holds a ref instead of a raw pointer and resolves it at payout, so a slot that no longer
    // resolves pays nothing.
    return [slot = engine::ref<slot_item>(target)] {
        if (slot_item* s = slot.get()) s->ad_watched();
    };
}

void slot_item::awake() {
    if (BTN) BTN->on_click.add(*this, [](slot_item& slot) { slot.press_this(); });
}

void slot_item::update() {
    engine::scene_object* shown = newGO.get();
    if (!shown || turn_speed == 0) return;
    // fmod keeps the angle within one turn: 350 plus a step of 18 gives 8.
    turn_ = std::fmod(turn_ + turn_speed * ctx().time.delta_time, 360.0f);
    shown->transform().set_local_euler_angles({0.0f, turn_, 0.0f});
}

void slot_item::remap(const engine::ref_remapper& r) {
    r(ITEM);
    r(backIM);
    r(head_root);
    r(body_root);
    r(boat_root);
    r(info);
    r(selected);
    r(to_buy);
    r(BTN);
    r(newGO);
}

} // namespace game
