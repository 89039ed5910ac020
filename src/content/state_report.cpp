/*
 * Writes a snapshot of the running game through a JSON writer, as keys with no enclosing object,
 * so the caller must have one open. It starts from the current scene's splash screen and the
 * registry `G::AME`, follows pointers from there to the player, cat and world, and turns their
 * fields into values and short words. A missing link gives null, false, "none" or an empty list,
 * so the keys before the splash section come out in the same order whatever is loaded.
 */
#include "content/state_report.h"

#include "engine/core/context.h"
#include "engine/core/json_writer.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/mesh.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/splash_screen.h"
#include "game/services/ad_controller.h"
#include "game/ui/cat_items.h"
#include "game/ui/dialog_screen.h"
#include "game/ui/item.h"
#include "game/ui/items_list.h"
#include "game/ui/menu.h"
#include "game/vessel/cat_controller.h"
#include "game/vessel/grab_target.h"
#include "game/world/atmosphere_preset.h"
#include "game/world/gate.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <vector>

namespace content {
namespace {

void vec3_value(engine::json_writer& w, engine::vec3 v) {
    w.begin_array().value(v.x).value(v.y).value(v.z).end_array();
}

void item_value(engine::json_writer& w, const game::item* it) {
    if (it)
        w.value(it->object().name());
    else
        w.null();
}

// The order decides: a dome that cracked and then came off reads "broken", because the alive test
// comes before the crack test.
const char* dome_of(const game::cat_controller& cat) {
    if (!cat.alive()) return "broken"; // the dome is off the boat
    if (cat.dome_cracked()) return "cracked";
    return "whole";
}

// An enabled collider on the cargo outranks its stack count: with the collider on and a stack of 2
// the answer is "claimed", with it off "stuck", and with it off and a stack of 0 "held".
const char* cargo_of(const game::cat_controller& cat) {
    const game::grab_target* cargo = cat.CARGO.get();
    if (!cargo) return "none";
    if (cargo->COL && cargo->COL->enabled()) return "claimed";
    return cargo->stack > 0 ? "stuck" : "held";
}

// The upper part's door is open once the vessel may pass: not shut for good
// behind it, and not slid closed.
bool gate_open(const game::world_controller* world) {
    // The gate belongs to the second part, so a world with fewer than two parts, or an empty
    // second slot, reports it closed.
    if (!world || world->parts.size() < 2 || !world->parts[1]) return false;
    const game::gate* g = world->parts[1]->GATE.get();
    // A gate without a collider passes the middle test and is judged by its phase alone; a phase
    // of exactly 0 counts as closed.
    return g && !(g->COL && g->COL->enabled()) && g->gate_phase > 0;
}

bool shown(const engine::ref<engine::scene_object>& o) {
    return o && o->active_self();
}

// What holds the screen, the most pressing first: an advertisement covers
// everything, a dialog pauses over any panel, the settings over the shop,
// and the shop and the star offer are only reachable from a run's states.
const char* menu_state(const game::G* g, const game::cat_controller* cat) {
    if (g && g->AD && g->AD->busy()) return "advertisement";
    if (g && g->DIALOG && g->DIALOG->is_open()) return "dialog";
    // A null menu skips the three panel tests and falls through to the run's own state, which is
    // "menu" when there is no cat either.
    const game::menu* m = g ? g->MENU.get() : nullptr;
    if (m && shown(m->setsGO)) return "settings";
    if (m && m->shop_mode) return "shop";
    if (m && shown(m->save_starsGO)) return "star_offer";
    // The menu shows until the first push; a run whose dome came off is wrecked.
    return !cat || !cat->start_playing ? "menu" : cat->alive() ? "playing" : "wrecked";
}

// The title screen's splash screen, when the scene is the title screen.
const game::splash_screen* splash_of(const engine::context& ctx) {
    // The lookup goes by object name, so "SPLASH" must match the name `build_splash_scene` gives
    // its holder.
    const engine::scene* s = ctx.current_scene();
    const engine::scene_object* holder = s ? s->find("SPLASH") : nullptr;
    return holder ? holder->get_component<game::splash_screen>() : nullptr;
}

} // namespace

void write_state_report(engine::context& ctx, engine::json_writer& w) {
    const game::splash_screen* splash = splash_of(ctx);
    // Each pointer below is null when the registry is, so every section has to test its own before
    // reading.
    const game::G* g = game::G::AME.get();
    const game::player* pl = g ? g->PL.get() : nullptr;
    const game::cat_controller* cat = g ? g->catS.get() : nullptr;
    const game::world_controller* world = g ? g->WORLD.get() : nullptr;
    const game::world_part* part = world && !world->parts.empty() ? world->parts[0].get() : nullptr;

    // Takes a pointer to member, so it serves plain int fields only; the coin counts sit one level
    // deeper and are written by hand.
    auto player_int = [&](const char* name, int game::player::*field) {
        w.key(name);
        if (pl)
            w.value(pl->*field);
        else
            w.null();
    };
    player_int("level", &game::player::cur_lvl);
    w.key("coins");
    pl ? w.value(pl->coins.count) : w.null();
    w.key("coins_temp");
    pl ? w.value(pl->coins_temp.count) : w.null();
    player_int("bonus_progress", &game::player::bonus_progress);

    // Without a cat these two read false, not null; the null under "dome" is what tells no cat
    // from a wrecked one.
    w.key("start_playing").value(cat && cat->start_playing);
    w.key("alive").value(cat && cat->alive());
    w.key("dome");
    cat ? w.value(dome_of(*cat)) : w.null();
    w.key("boat");
    if (const engine::rigid_body* rb = cat ? cat->RB.get() : nullptr) {
        w.begin_object();
        w.key("position");
        vec3_value(w, rb->position());
        w.key("velocity");
        vec3_value(w, rb->velocity());
        w.key("angular_velocity").value(rb->angular_velocity());
        w.end_object();
    } else {
        w.null();
    }
    w.key("cargo").value(cat ? cargo_of(*cat) : "none");

    w.key("part");
    if (part) {
        w.begin_object();
        w.key("id").value(part->ID);
        w.key("garbage_count").value(part->garbage_count);
        w.key("total_coins").value(part->total_coins);
        // The same number as "coins_temp" above, repeated beside the part's total; it is the
        // player's count, not one kept by the part.
        w.key("collected");
        pl ? w.value(pl->coins_temp.count) : w.null();
        w.key("gate_open").value(gate_open(world));
        w.end_object();
    } else {
        w.null();
    }

    w.key("worn");
    if (pl) {
        w.begin_object();
        w.key("head");
        item_value(w, pl->head.get());
        w.key("body");
        item_value(w, pl->body.get());
        w.key("boat");
        item_value(w, pl->boat.get());
        w.end_object();
    } else {
        w.null();
    }

    w.key("owned").begin_array();
    if (pl && pl->ITEMS) {
        // Duplicates are found by address: an item in both the head line and the bonuses is
        // written once, at its head place, while two separate items sharing a name both appear.
        std::vector<const game::item*> seen;
        for (const auto* line :
             {&pl->ITEMS->head_line, &pl->ITEMS->body_line, &pl->ITEMS->boat_line, &pl->ITEMS->bonuses})
            for (const auto& r : *line) {
                const game::item* it = r.get();
                if (!it || !it->purchased || std::find(seen.begin(), seen.end(), it) != seen.end()) continue;
                seen.push_back(it);
                w.value(it->object().name());
            }
    }
    w.end_array();

    w.key("atmosphere");
    // `&&` binds tighter than `?:`, so a missing player and a missing preset both end in null.
    pl && pl->atmosphere ? w.value(pl->atmosphere->name) : w.null();
    w.key("garbage");
    pl && pl->garbage ? w.value(pl->garbage->name) : w.null();

    w.key("menu").value(splash ? "splash" : menu_state(g, cat));
    w.key("settings");
    if (pl) {
        w.begin_object();
        w.key("sound").value(pl->enable_sound);
        w.key("music").value(pl->enable_music);
        w.key("hd").value(pl->enable_HD);
        w.key("vibration").value(pl->enable_VIBRO);
        w.end_object();
    } else {
        w.null();
    }

    // Off the title screen the "splash" key is left out altogether, not written as null.
    if (!splash) return;
    w.key("splash").begin_object();
    w.key("phase").value(splash->splash_phase());
    w.key("notice").value(splash->notice_shown());
    // Tells only whether the key is stored, whatever its value.
    w.key("consent").value(ctx.prefs().has("GDPR"));
    w.key("fading").value(splash->FADER && splash->FADER->active_self());
    w.key("presentation").value(splash->infinity_wait);
    w.end_object();
}

} // namespace content
