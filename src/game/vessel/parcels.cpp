/*
 * Runs a parcel from its idle sway through its opening burst to the end of its reward's display.
 * `parcel_fin` hides the box and calls `get_reward`, which moves the player's `rewardID` one step
 * on and starts that reward; a reward with nothing to show ends at once through `finish`, the
 * others leave the object active until `finish` is called. `fishes_stopped_` and `temp_garbage`
 * record what the parcel has borrowed, and `end_display` gives it back. Both clean-up steps,
 * `end_display` and `release_parts`, may run repeatedly, since `finish` and `on_disable` each call
 * them.
 */
#include "game/vessel/parcels.h"

#include "engine/anim/animation_player.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/text_label.h"
#include "game/audio/audio.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/save_load.h"
#include "game/ui/cat_items.h"
#include "game/ui/fx_controller.h"
#include "game/ui/item.h"
#include "game/ui/menu.h"
#include "game/ui/screen_effects.h"
#include "game/vessel/cat_controller.h"
#include "game/vessel/grab_target.h"
#include "game/vessel/parcel_label.h"
#include "game/world/gate.h"
#include "game/world/pool_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace game {

namespace {

// These values are compared with the player's stored `rewardID`, and `get_reward` steps through
// them as 0, 1, 2, 0, so renumbering them changes both the order of rewards and the meaning of a
// stored value.
enum reward_kind { garbage_look = 0, coins_or_heal = 1, new_atmosphere = 2 };

player* the_player() {
    return G::AME ? G::AME->PL.get() : nullptr;
}

world_controller* the_world() {
    return G::AME ? G::AME->WORLD.get() : nullptr;
}

cat_controller* the_vessel() {
    return G::AME ? G::AME->catS.get() : nullptr;
}

engine::particle_emitter* back_fishes() {
    world_controller* w = the_world();
    return w ? w->back_fishes.get() : nullptr;
}

void set_active(engine::scene_object* o, bool on) {
    if (o) o->set_active(on);
}

void effect(std::string_view name, engine::vec3 at, int count) {
    if (G::AME && G::AME->FX) G::AME->FX->add_effect(name, at, count);
}

// A missing link anywhere in the chain counts as an intact dome, which leads `get_reward` to pay
// coins. A true result also proves `cat` is not null, and the healing branch relies on that.
bool dome_cracked(const cat_controller* cat) {
    const item* boat = cat && cat->ITEMS ? cat->ITEMS->boat.get() : nullptr;
    return boat && boat->broken_glassGO && boat->broken_glassGO->active_self();
}

} // namespace

engine::transform& parcels::moved() const {
    return TR ? *TR : const_cast<parcels*>(this)->transform();
}

void parcels::remap(const engine::ref_remapper& r) {
    r(TR);
    r(root);
    r(meshTR);
    r(prtsTR);
    r(WP);
    r(impact_infoGO);
    r(impact_infoTM);
    r(impactGO);
    r(impactTR);
    r(paintGO);
    r(ANIM);
    r(temp_garbage);
}

void parcels::digest(engine::state_digest& d) const {
    d.add(pos);
    d.add(add_coins_count);
    d.add(static_cast<bool>(temp_garbage));
}

// The parcel must already hang under its part here, because `WP` is looked up on the parent;
// without it `update` finds no door to follow.
void parcels::on_enable() {
    engine::transform& t = moved();
    WP = nullptr;
    if (engine::transform* parent = t.parent()) WP = parent->object().get_component<world_part>();
    if (meshTR) {
        engine::random& rnd = ctx().random;
        // One draw per statement, so the axes take the draws in order.
        const int a = rnd.range(0, 360);
        const int b = rnd.range(0, 360);
        const int c = rnd.range(0, 360);
        meshTR->set_local_euler_angles({static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)});
    }
    // The centre of the sway. `update` writes `pos` plus an offset to the transform and never
    // reads it back, so the offsets do not add up from frame to frame.
    pos = t.local_position();
    if (ANIM) ANIM->play("idle_parcel");
    if (root) root->object().set_active(true);
    if (prtsTR) prtsTR->object().set_active(true);
    set_active(impact_infoGO.get(), false);
    set_active(impactGO.get(), false);
    set_active(paintGO.get(), false);
}

void parcels::on_disable() {
    // Cut short (its part rebuilt, the level restarted): nothing may stay
    // lent out or stopped, and no part may wait on a parcel that is gone.
    end_display();
    release_parts();
}

void parcels::update() {
    const float dt = ctx().time.delta_time;
    const gate* door = WP ? WP->GATE.get() : nullptr;
    // While the door's collider is off, depth follows the door: phase 1 gives z -2.25, phase 0.4
    // gives -0.9, phase 0 gives 0. Once the vessel is dead z eases back to 0 instead, by a tenth
    // of the rest in a 0.02 s frame; the clamp stops a frame longer than 0.2 s from overshooting.
    if (door && door->COL && !door->COL->enabled()) {
        const cat_controller* cat = the_vessel();
        if (!cat || cat->alive())
            pos.z = -2.25f * door->gate_phase;
        else
            pos.z += (0.0f - pos.z) * std::clamp(5.0f * dt, 0.0f, 1.0f);
    }
    // The two axes run at different rates, about 6.3 s a cycle in x and 5 s in y, so the path does
    // not simply repeat one loop.
    const float t = static_cast<float>(ctx().time.time);
    moved().set_local_position({pos.x + 0.1f * std::sin(t), pos.y + 0.25f * std::cos(1.26f * t), pos.z});

    const player* pl = the_player();
    if (pl && pl->rewardID == coins_or_heal && impact_infoGO && impact_infoGO->active_self() && impact_infoTM)
        write_parcel_coin_text(impact_infoTM->text, add_coins_count, pl->coin_color, impact_infoTM->color.w);
}

// The particles take root's world position, one unit further along z, but its local scale, so the
// sizes agree only while both parents scale alike.
void parcels::late_update() {
    if (!prtsTR || !root) return;
    prtsTR->set_position(root->position() + engine::vec3(0.0f, 0.0f, 1.0f));
    prtsTR->set_local_scale(root->local_scale());
}

void parcels::open_sound() {
    if (G::AME && G::AME->AUDIO) G::AME->AUDIO->play("new_parcel", moved().position());
}

void parcels::parcel_fin() {
    G* g = G::AME.get();
    if (g && g->MENU) set_active(g->MENU->MIDFADER.get(), false);
    // Both bursts and the later reward need the place of the box. Hiding root leaves the parcel's
    // own object active, so the display can still run; `get_reward` comes last because it may
    // switch that object off.
    const engine::vec3 at = root ? root->position() : moved().position();
    effect("buble_bang", at, 40);
    effect("bighit_fx", at, 2);
    if (g && g->SCREENFX) g->SCREENFX->show_se("parcel");
    if (root) root->object().set_active(false);
    if (prtsTR) prtsTR->object().set_active(false);
    get_reward();
}

void parcels::get_reward() {
    G* g = G::AME.get();
    player* pl = the_player();
    if (!g || !pl) return;
    pl->last_parcel_lvl = pl->cur_lvl;
    // A stored kind outside the cycle (an edited save) starts it over rather
    // than paying nothing, and the top of the range cannot overflow.
    pl->rewardID = pl->rewardID >= 0 && pl->rewardID < 2 ? pl->rewardID + 1 : 0;
    // The forced kind replaces the stored one, so the cycle goes on from it: after a forced 1 the
    // next unforced parcel gives 2.
    if (g->dbg_set_force_parcel_id) pl->rewardID = g->dbg_force_parcel_id;

    const engine::vec3 at = root ? root->position() : moved().position();
    switch (pl->rewardID) {
    case new_atmosphere:
        if (engine::particle_emitter* fish = back_fishes()) {
            fish->set_emission(false);
            fish->clear();
            // Lets `end_display` restart the fish only when this parcel stopped them, even if the
            // display is cut short.
            fishes_stopped_ = true;
        }
        if (paintGO) {
            paintGO->transform().set_position(at);
            paintGO->set_active(true);
        }
        pl->next_atmosphere();
        release_parts();
        // With no splash to end the display it ends here.
        if (!paintGO) finish();
        break;
    case coins_or_heal: {
        // The part stops waiting as soon as the reward is settled, while the label may still be
        // fading.
        release_parts();
        cat_controller* cat = the_vessel();
        // A cracked dome is repaired in place of a payout; no coins are added on this path.
        if (dome_cracked(cat)) {
            effect("heal_bang_fx", at, 20);
            if (g->AUDIO) g->AUDIO->play("heal", moved().position());
            cat->set_broken_glass(false);
            if (g->catTR) effect("heal_fx", g->catTR->position() + engine::vec3(0.0f, 0.0f, -1.0f), 10);
            cat->hit_culldown = 1;
            finish();
            break;
        }
        const std::vector<int>& prizes = pl->coins4parcel;
        // No prizes listed: nothing to pay and nothing to show.
        if (prizes.empty()) {
            add_coins_count = 0;
            finish();
            break;
        }
        // The index must stay below the size, so this relies on `range` leaving out its upper end:
        // three prizes give 0, 1 or 2.
        add_coins_count =
            prizes[static_cast<std::size_t>(ctx().random.range(0, static_cast<int>(prizes.size())))];
        effect("coins_bang", at, 25);
        // Paid before the label appears, so a display cut short costs the player nothing.
        pl->coins.add(add_coins_count);
        if (!impact_infoGO) {
            finish();
            break;
        }
        impact_infoGO->transform().set_position(at);
        impact_infoGO->set_active(true);
        if (impact_infoTM) {
            impact_infoTM->text = parcel_coin_first_text(add_coins_count);
            impact_infoTM->font_size = parcel_coin_font_size;
        }
        break;
    }
    case garbage_look: {
        // Goes before the copy is switched on, because `garbage::on_enable` takes its mesh from
        // the player's current look.
        pl->next_garbage();
        if (impactTR) impactTR->set_position(at);
        release_parts();
        // Only a piece resting in the pool: one that is out belongs to a part
        // (perhaps the garbage still to be delivered here).
        pool_controller* pool = g->POOL.get();
        engine::scene_object* copy =
            pool && impactTR && impactGO ? pool->get_hiden("garbage", false) : nullptr;
        if (!copy) {
            finish();
            break;
        }
        // Remembered so that `end_display` can return the piece and enable its grab target again.
        temp_garbage = copy;
        // The display copy is never claimed or collected.
        if (grab_target* gt = copy->get_component<grab_target>()) gt->set_enabled(false);
        engine::transform& ct = copy->transform();
        ct.set_parent(impactTR.get(), false);
        ct.set_local_position({0.0f, 0.0f, 0.0f});
        ct.set_rotation(engine::quat(1.0f, 0.0f, 0.0f, 0.0f));
        ct.set_local_scale({1.0f, 1.0f, 1.0f});
        copy->set_active(true);
        impactGO->set_active(true);
        break;
    }
    default:
        // A forced kind the cycle does not know pays nothing, but must not
        // leave the world waiting.
        engine::log_warning("parcels: no reward of kind ", pl->rewardID, "; the parcel just opens");
        release_parts();
        finish();
        break;
    }
    // Reached by every kind, also after `finish` has switched the parcel off, so the save follows
    // both the new `rewardID` and any payout.
    if (g->SL) g->SL->save_progress();
}

void parcels::finish() {
    // Emission is switched on here whether or not this parcel stopped it; clearing the flag then
    // keeps `end_display` from doing it again.
    if (engine::particle_emitter* fish = back_fishes()) fish->set_emission(true);
    fishes_stopped_ = false;
    end_display();
    release_parts();
    object().set_active(false);
    if (G::AME && G::AME->MENU) G::AME->MENU->update_menu_btns();
}

void parcels::end_display() {
    if (fishes_stopped_) {
        if (engine::particle_emitter* fish = back_fishes()) fish->set_emission(true);
        fishes_stopped_ = false;
    }
    engine::scene_object* copy = temp_garbage.get();
    // Cleared before the copy is dealt with, so a second call finds nothing to return.
    temp_garbage = nullptr;
    if (!copy) return;
    grab_target* gt = copy->get_component<grab_target>();
    // Still on the display: home to the pool, asleep. One a part has taken
    // since is that part's garbage now and stays where it is.
    if (impactTR && copy->transform().parent() == impactTR.get()) {
        if (pool_controller* pool = G::AME ? G::AME->POOL.get() : nullptr) {
            pool->hide_in_pool(*copy);
        } else {
            copy->transform().set_parent(nullptr);
            copy->set_active(false);
        }
    }
    // Undoes the disabling in `get_reward` in either case, since a piece that a part has taken
    // must be catchable too.
    if (gt) gt->set_enabled(true);
}

void parcels::release_parts() {
    world_controller* world = the_world();
    engine::scene_object* self = &object();
    // The lowest part and the parcel's own parent are checked separately, as either may hold the
    // mark and they need not be the same part.
    if (world && !world->parts.empty())
        if (world_part* here = world->parts[0].get(); here && here->parcelGO.get() == self)
            here->parcelGO = nullptr;
    if (WP && WP->parcelGO.get() == self) WP->parcelGO = nullptr;
}

} // namespace game
