/*
 * Takes a gift parcel from idle to payout. update notices a living vessel close enough below and
 * sets wait4open; from then on fixed_update draws the boat to a spot under the parcel, and
 * late_update waits for the opening clip to end before it calls star_bang. That pays an item or
 * coins, resets the bonus progress and saves. It also hides root, and the hidden root keeps
 * late_update from paying a second time. on_enable undoes all of this for the next use.
 */
#include "game/vessel/bonus_parcel.h"

#include "engine/anim/animation_player.h"
#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/text_label.h"
#include "game/audio/soundUnit.h"
#include "game/core/G.h"
#include "game/core/ease.h"
#include "game/core/player.h"
#include "game/core/save_load.h"
#include "game/services/analytic.h"
#include "game/ui/fx_controller.h"
#include "game/ui/item.h"
#include "game/ui/items_list.h"
#include "game/ui/menu.h"
#include "game/ui/screen_effects.h"
#include "game/vessel/cat_controller.h"
#include "game/vessel/parcel_label.h"
#include "game/world/pool_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <limits>

namespace game {

namespace {

// The number of item gifts handed out so far, kept across launches.
constexpr const char* gift_id_key = "gift_id";
// A rating prompt is due at the next level start.
constexpr const char* rate_ask_key = "request_rate_ask";

player* the_player() {
    return G::AME ? G::AME->PL.get() : nullptr;
}

cat_controller* the_vessel() {
    return G::AME ? G::AME->catS.get() : nullptr;
}

world_part* current_part() {
    world_controller* w = G::AME ? G::AME->WORLD.get() : nullptr;
    return w && !w->parts.empty() ? w->parts[0].get() : nullptr;
}

void set_active(engine::scene_object* o, bool on) {
    if (o) o->set_active(on);
}

void burst(const char* effect, const engine::transform* at, int count) {
    if (G::AME && G::AME->FX && at) G::AME->FX->add_effect(effect, at->position(), count);
}

void flash(const char* name) {
    if (G::AME && G::AME->SCREENFX) G::AME->SCREENFX->show_se(name);
}

// The gift's other half as the player wears it, so a head is shown over the
// worn body and a body under the worn head.
item* worn_other_half(const player& pl, const item& gift) {
    // A boat gift has no other half and is shown alone.
    switch (gift.TYPE) {
    case item::_type::head:
        return pl.body.get();
    case item::_type::body:
        return pl.head.get();
    case item::_type::boat:
        break;
    }
    return nullptr;
}

} // namespace

void bonus_parcel::remap(const engine::ref_remapper& r) {
    r(ANIM);
    r(root);
    r(TR);
    r(impactTR);
    r(temp_garbage1);
    r(temp_garbage2);
    r(glowGO);
    r(impact_infoGO);
    r(impact_infoTM);
}

void bonus_parcel::digest(engine::state_digest& d) const {
    d.add(wait4open);
    d.add(open_phase);
    d.add(add_coins_count);
}

// A parcel can come back as its last opening left it, so root is shown again, the glow lit, and
// the gift display and coin label hidden.
void bonus_parcel::on_enable() {
    release_copies();
    set_active(glowGO.get(), true);
    if (ANIM) ANIM->play(idle_clip);
    wait4open = false;
    open_phase = 0;
    BONUS = nullptr;
    if (root) root->object().set_active(true);
    if (impactTR) impactTR->object().set_active(false);
    set_active(impact_infoGO.get(), false);
}

void bonus_parcel::update() {
    const player* pl = the_player();
    // The text is rebuilt in each frame the label shows, from the label's current alpha and the
    // player's coin colour.
    if (impact_infoGO && impact_infoGO->active_self() && impact_infoTM && pl)
        write_parcel_coin_text(impact_infoTM->text, add_coins_count, pl->coin_color, impact_infoTM->color.w);

    if (wait4open) return;
    cat_controller* cat = the_vessel();
    // A wreck drifting up into the parcel is no boat to catch.
    if (!cat || !cat->TR || !cat->alive()) return;
    // The catch line lies one unit below the parcel: with the parcel at y 10, a vessel at 9 is not
    // caught and one at 9.1 is.
    if (!(parcel().position().y < cat->TR->position().y + 1.0f)) return;
    // the_vessel gave a vessel, so G::AME is known to be set here.
    if (menu* m = G::AME->MENU.get()) set_active(m->MIDFADER.get(), true);
    if (cat->RB) cat->RB->set_use_gravity(false);
    wait4open = true;
    // fixed_update pulls nothing until the part points at a parcel, so this belongs to the catch.
    if (world_part* here = current_part()) here->parcelGO = &object();
    if (ANIM) ANIM->cross_fade(open_clip, 0.2f);
    if (SOUND) SOUND->play(parcel().position());
}

void bonus_parcel::fixed_update() {
    const world_part* here = current_part();
    if (!wait4open || !here || !here->parcelGO) return;
    const float dt = ctx().time.fixed_delta_time;
    // The phase takes one second to go from 0 to 1 and the easing rate is three times that, so the
    // pull starts softly: the rate is 1.5 after half a second and stays at 3 from one second on.
    open_phase = std::clamp(open_phase + dt, 0.0f, 1.0f);
    const float f = 3 * open_phase;
    cat_controller* cat = the_vessel();
    if (!cat) return;
    const engine::vec3 hold = parcel().position() - engine::vec3(0.0f, 1.0f, 0.0f);
    engine::rigid_body* rb = cat->RB.get();
    if (rb) {
        // The boat's own speed and spin are braked along with the pull, or they would keep
        // carrying it away from the hold point.
        rb->set_velocity(ease(rb->velocity(), engine::vec3(0.0f), f, dt));
        rb->set_angular_velocity(ease(rb->angular_velocity(), 0.0f, f, dt));
    }
    if (!cat->TR) return;
    // The body carries the vessel's transform: moved through it, the physics
    // step starts from the pulled position instead of undoing it.
    if (rb && &rb->transform() == cat->TR.get())
        rb->set_position(ease(rb->position(), hold, f, dt));
    else
        cat->TR->set_position(ease(cat->TR->position(), hold, f, dt));
}

void bonus_parcel::late_update() {
    // Only a parcel that caught the boat opens: an idle parcel whose clip
    // stopped for any other reason keeps its gift.
    if (!wait4open || !root || !root->object().active_self()) return;
    // Without an animation player there is no clip to wait for, and the parcel opens at once.
    if (ANIM && ANIM->is_playing()) return;
    star_bang();
}

// Pays out the opened parcel. Leaving early without a registry or player keeps root visible, so
// late_update calls again in the next frame.
void bonus_parcel::star_bang() {
    G* g = G::AME.get();
    player* pl = the_player();
    if (!g || !pl) return;
    burst("buble_bang", root.get(), 40);
    burst("bighit_fx", root.get(), 2);
    flash("parcel");
    if (root) root->object().set_active(false);

    BONUS = nullptr;
    // The first item in catalogue order that is not owned and whose level lock the player has
    // reached becomes the gift.
    if (pl->ITEMS)
        for (const auto& entry : pl->ITEMS->bonuses)
            if (item* it = entry.get(); it && !it->purchased && it->lvl_lock <= pl->cur_lvl) {
                BONUS = it;
                break;
            }

    // With nothing left to give, coins are paid and the queue is not touched. Otherwise the queue
    // alternates: from 0 it goes to 1 and an item is given, then from 1 it reaches 2, is reset to
    // 0, and coins are paid.
    if (!BONUS) {
        add_coins();
    } else if (++pl->bonus_coin_queue >= 2) {
        pl->bonus_coin_queue = 0;
        add_coins();
    } else {
        item& gift = *BONUS;
        engine::preference_store& prefs = ctx().prefs();
        const std::int32_t before = prefs.get_int(gift_id_key, 0);
        const std::int32_t gift_id = !prefs.has(gift_id_key)                             ? 1
                                     : before < std::numeric_limits<std::int32_t>::max() ? before + 1
                                                                                         : before;
        // The first gift is stored as 1 and a stored 4 becomes 5; at the largest 32-bit value the
        // number stays put instead of overflowing.
        prefs.set_int(gift_id_key, gift_id);
        if (std::find(pl->rate_ask_at_rewardID.begin(), pl->rate_ask_at_rewardID.end(), gift_id) !=
            pl->rate_ask_at_rewardID.end())
            prefs.set_int(rate_ask_key, 1);
        if (g->ANALYT) g->ANALYT->report_recived_item(gift, "star_gift");
        if (menu* m = g->MENU.get()) set_active(m->bonus_parcel_BTNGO.get(), true);
        // Owned from now on, so the next search passes over it.
        gift.purchased = true;
        // The display's scale of 2 is what enlarges the copies, which show_copy gives a local
        // scale of 1.
        if (impactTR) {
            impactTR->set_position(parcel().position());
            impactTR->set_rotation(engine::quat(1.0f, 0.0f, 0.0f, 0.0f));
            impactTR->set_local_scale(engine::vec3(2.0f));
        }
        temp_garbage1 = show_copy(gift.object());
        if (item* other = worn_other_half(*pl, gift)) temp_garbage2 = show_copy(other->object());
        if (impactTR) impactTR->object().set_active(true);
        pl->bonus_id = G::lvl_add(pl->bonus_id, 1);
    }

    // Both kinds of payout end here. The menu is refreshed after the reset so it can show the new
    // progress, and the save comes last so it follows every change above.
    pl->bonus_progress = -1;
    if (menu* m = g->MENU.get()) m->update_bonus_score();
    if (g->SL) g->SL->save_all();
}

// Can return null, when there is no pool or the pool has nothing to give. The caller keeps the
// result in temp_garbage1 or temp_garbage2, where release_copies looks for it.
engine::scene_object* bonus_parcel::show_copy(engine::scene_object& source) {
    pool_controller* pools = G::AME ? G::AME->POOL.get() : nullptr;
    engine::scene_object* copy = pools ? pools->get(source) : nullptr;
    if (!copy || !impactTR) return copy;
    engine::transform& t = copy->transform();
    t.set_parent(impactTR.get());
    t.set_local_position(engine::vec3(0.0f));
    t.set_rotation(engine::quat(1.0f, 0.0f, 0.0f, 0.0f));
    t.set_local_scale(engine::vec3(1.0f));
    if (item* shown = copy->get_component<item>()) shown->RESET(true);
    // Shown last, so the copy never appears at an old place or size.
    copy->set_active(true);
    return copy;
}

void bonus_parcel::release_copies() {
    for (engine::ref<engine::scene_object>* copy : {&temp_garbage1, &temp_garbage2}) {
        engine::scene_object* o = copy->get();
        // A copy no longer parented to impactTR may be in use elsewhere, so it is left as it is
        // and only the reference is dropped.
        if (o && impactTR && o->transform().parent() == impactTR.get()) {
            o->transform().set_parent(nullptr);
            o->set_active(false);
        }
        *copy = nullptr;
    }
}

void bonus_parcel::add_coins() {
    player* pl = the_player();
    if (!pl) return;
    set_active(glowGO.get(), false);
    if (menu* m = G::AME->MENU.get()) set_active(m->MIDFADER.get(), false);
    // Double coins one time in three.
    const int h = ctx().random.range(2, 5) / 2;
    // The halving is integer division: with skip4coins at 10, draws of 2 and 3 pay 10 and a draw
    // of 4 pays 20.
    add_coins_count = pl->skip4coins() * h;
    burst("coins_bang", root.get(), 25);
    pl->coins.add(add_coins_count);
    if (impact_infoGO) {
        // star_bang has already hidden root, but its position still tells where the label goes.
        if (root) impact_infoGO->transform().set_position(root->position());
        impact_infoGO->set_active(true);
    }
    if (impact_infoTM) {
        impact_infoTM->text = parcel_coin_first_text(add_coins_count);
        impact_infoTM->font_size = parcel_coin_font_size;
    }
    flash("bonus_slow_recieved");
}

void bonus_parcel::fin_coin() {
    object().set_active(false);
}

} // namespace game
