/*
 * Holds the rules for progress and prices and runs the restart that puts the course, the vessel
 * and the interface back to a level's start. One frame after start, a task loads the stored
 * progress and calls restart_world; skip_lvl raises the level, saves and then calls it as well.
 * The managers are reached through `G::AME` and may be absent, so the steps test for them. Prices
 * are computed in 64 bits and level and coin changes use G's clamped sums, so extreme stored
 * values do not wrap.
 */
#include "game/core/player.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/mesh.h"
#include "engine/ui/ui_button.h"
#include "game/core/G.h"
#include "game/core/save_load.h"
#include "game/ui/cat_items.h"
#include "game/ui/dialog_screen.h"
#include "game/ui/fx_controller.h"
#include "game/ui/hidebl_btn.h"
#include "game/ui/item.h"
#include "game/ui/items_list.h"
#include "game/ui/menu.h"
#include "game/vessel/cat_controller.h"
#include "game/world/atmosphere_preset.h"
#include "game/world/garbage.h"
#include "game/world/gate.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

namespace game {

namespace {

int saturate(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Gives -1 for an entry that is not in the list; the callers add 1, so an unknown look is followed
// by the first one.
template <class T> int index_of(const std::vector<T*>& list, const T* entry) {
    auto at = std::find(list.begin(), list.end(), entry);
    return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

// A stored size is usable only when both sides are whole pixels an int holds.
bool usable_side(float v) {
    // The upper bound is 2^31, the first value an int cannot hold, so the casts in
    // update_resolution stay defined. NaN fails both tests.
    return v >= 1.0f && v < 2147483648.0f;
}

} // namespace

void player::_coins::add(int n) {
    count = G::coins_add(count, n);
}

int player::skip4coins() const {
    // 64 bits: a random debug level and designer prices must not overflow.
    std::int64_t q = skip4coins_step == 0 ? 0 : std::int64_t{cur_lvl} / skip4coins_step;
    // With the default prices, level 45 gives 100 + (45 / 20) * 10 = 120, and level 300 would give
    // 250, right at the cap. The division drops the remainder, so the price rises once per step of
    // levels.
    std::int64_t price = std::int64_t{skip4coins_start} + q * skip4coins_mul;
    return saturate(std::min<std::int64_t>(skip4coins_max, price));
}

// The price grows with each use: at a skip price of 120 and two earlier uses it is 120 * 3 = 360.
// restart_world sets the use count back to 0 unless the bonus progress is kept.
int player::save_stars4coins() const {
    return saturate(std::int64_t{skip4coins()} * (std::int64_t{1} + save_stars_used));
}

int player::bonus_progress_req() const {
    if (bonus_ids.empty()) return 0;
    // A hand-edited save can hold a negative step.
    int last = static_cast<int>(bonus_ids.size()) - 1;
    // An id past the end keeps using the last requirement: with {5, 8}, id 7 gives 8.
    return bonus_ids[static_cast<std::size_t>(std::clamp(bonus_id, 0, last))];
}

void player::next_atmosphere() {
    if (!ITEMS || ITEMS->atmospheres.empty()) return;
    const auto& list = ITEMS->atmospheres;
    int i = index_of(list, atmosphere);
    // From the last entry the index wraps to 0.
    atmosphere = list[static_cast<std::size_t>(i + 1) % list.size()];
}

void player::next_garbage() {
    if (!ITEMS || ITEMS->garbages.empty()) return;
    const auto& list = ITEMS->garbages;
    int next = index_of(list, garbage) + 1;
    if (next >= static_cast<int>(list.size())) next = 0;
    garbage = list[static_cast<std::size_t>(next)];
    // The pieces already in the world change at once instead of keeping the old look.
    update_garbage();
}

void player::update_garbage() {
    world_controller* world = G::AME ? G::AME->WORLD.get() : nullptr;
    if (!world) return;
    for (const auto& piece : world->GARBAGE)
        if (piece) piece->update_mesh();
}

// The item's own type picks the slot. This changes only the player's record; nothing is saved or
// shown here.
void player::set_custom_item(item* it) {
    if (!it) return;
    switch (it->TYPE) {
    case item::_type::head:
        head = it;
        break;
    case item::_type::body:
        body = it;
        break;
    case item::_type::boat:
        boat = it;
        break;
    }
}

glm::vec2 player::default_resolution() const {
    const engine::preference_store& prefs = ctx().prefs();
    return {prefs.get_float("default_resolution_x", 0.0f), prefs.get_float("default_resolution_y", 0.0f)};
}

void player::update_resolution() {
    glm::vec2 size = default_resolution();
    // Without HD both sides are halved, so 1920 x 1080 becomes 960 x 540. The halving starts from
    // the stored native size, so repeated calls do not shrink it further.
    if (!enable_HD) size *= 0.5f;
    // No stored native size (a wiped store, or a build without the splash):
    // keep the screen as it is rather than ask for nothing at all.
    if (!usable_side(size.x) || !usable_side(size.y)) return;
    resolution = size;
    ctx().request_resolution(static_cast<int>(size.x), static_cast<int>(size.y), true);
}

void player::prepare_camera() {
    G* g = G::AME.get();
    ctx().time.target_frame_rate = g && g->dbg_use_fps_limit ? g->dbg_set_fps_limit : 60;
}

void player::remap(const engine::ref_remapper& r) {
    r(coins.TXT);
    r(coins_temp.TXT);
    r(head);
    r(body);
    r(boat);
}

// An empty slot still adds an entry, so head, body and boat keep their places in the digest.
void player::digest(engine::state_digest& d) const {
    d.add(cur_lvl);
    d.add(coins.count);
    d.add(coins_temp.count);
    d.add(bonus_progress);
    for (const item* it : {head.get(), body.get(), boat.get()})
        d.add(it ? std::string_view(it->object().name()) : std::string_view());
}

void player::start() {
    start_task(first_frame());
}

engine::task player::first_frame() {
    co_await engine::frames(1);
    G* g = G::AME.get();
    // The splash's player only lends its data to the demo boat; there is no
    // level to open there.
    if (!g) co_return;
    // The load comes before the cat's items reload and before restart_world, which both come after
    // the stored level and worn items are in place.
    if (g->SL) g->SL->load_progress();
    cat_controller* cat = g->catS.get();
    if (cat && cat->ITEMS) cat->ITEMS->reload();
    // Has to follow the load, which would otherwise overwrite the random level.
    if (g->dbg_rnd_lvls) cur_lvl = ctx().random.range(-1000000, 1000000);
    restart_world(false, false, false);
    prepare_camera();
}

namespace {

void set_button(engine::ui_button* btn, bool on) {
    if (!btn) return;
    btn->set_enabled(on);
    // The slide restarts whether the button goes on or off.
    if (hidebl_btn* slide = btn->object().get_component<hidebl_btn>()) slide->restart();
}

void set_active(engine::scene_object* o, bool on) {
    if (o) o->set_active(on);
}

} // namespace

// The three flags say what this start is and what survives it: set_bonus asks for a bonus start,
// save_bonus_progress keeps the meter and the star use count, and save_glass_condition carries the
// crack over. The order matters in several places below, since later steps use the parts and
// positions that earlier ones set.
void player::restart_world(bool set_bonus, bool save_bonus_progress, bool save_glass_condition) {
    G* g = G::AME.get();
    cat_controller* cat = g ? g->catS.get() : nullptr;
    cat_items* worn = cat ? cat->ITEMS.get() : nullptr;
    menu* ui = g ? g->MENU.get() : nullptr;
    world_controller* world = g ? g->WORLD.get() : nullptr;

    if (!save_bonus_progress) save_stars_used = 0;
    // The crack is read from the boat here, ahead of its RESET below, and handed back through
    // set_broken_glass.
    if (save_glass_condition) {
        const item* b = worn ? worn->boat.get() : nullptr;
        glas_broken = b && b->crack_shown();
    } else {
        glas_broken = g && g->dbg_broken_glass_on_start;
    }
    if (dialog_screen* dialog = g ? g->DIALOG.get() : nullptr; dialog && dialog->GO) {
        // A dialog closed under the game's feet must not leave it standing still.
        if (dialog->is_open()) ctx().time.time_scale = 1;
        dialog->GO->set_active(false);
    }
    BONUS = set_bonus;
    // BONUS holds until the end of this method, TEMP_BONUS only through the first add_part.
    TEMP_BONUS = set_bonus;
    if (ui) set_active(ui->save_starsGO.get(), false);
    if (g) set_active(g->BonusStarGO.get(), false);
    restart_world_mode = true;
    if (ui) {
        set_button(ui->skip_adBTN.get(), false);
        set_button(ui->skip_coinBTN.get(), false);
        set_button(ui->shopBTN.get(), false);
        set_active(ui->bonus_infoGO.get(), false);
        ui->LRalpha = 0.01f;
    }
    // Counts restarts up to 10 and then stays there.
    if (skip_timer <= 9) ++skip_timer;
    if (world) world->start_atmosphere();

    if (cat && cat->catTR && worn && worn->root) {
        engine::transform& figure = *cat->catTR;
        figure.set_parent(worn->root.get(), false);
        figure.set_local_position({0.0f, 0.247f, 0.0f});
        figure.set_local_scale({1.0f, 1.0f, 1.0f});
        figure.set_local_euler_angles({0.0f, 0.0f, 0.0f});
    }
    if (worn) {
        if (worn->boat) worn->boat->RESET(false);
        if (worn->body && worn->body->GO) worn->body->GO->set_active(false);
        if (worn->head) worn->head->RESET(false);
    }
    if (cat) cat->set_broken_glass(glas_broken);
    // Coins still held in coins_temp are dropped, not moved to the main count.
    coins_temp.count = 0;
    if (ui) set_active(ui->STARTFADER.get(), !BONUS);

    if (g && g->FX) g->FX->clear_effects();
    if (!save_bonus_progress) bonus_progress = g ? g->dbg_start_bonus_progress : 0;
    // Without a course nothing would raise the number back: it stays as it is.
    if (world) {
        // One step back for each of the two add_part calls below, so level 7 enters the first of
        // them as 5.
        cur_lvl = G::lvl_add(cur_lvl, -2);
        world->add_part(true);
        // The second part is built without the bonus mark even when the first had it.
        TEMP_BONUS = false;
        world->add_part(true);
    }
    TEMP_BONUS = false;
    if (ui) {
        set_active(ui->MIDFADER.get(), false);
        set_active(ui->ENDFADER.get(), false);
    }

    // parts[0] can be read only after the add_part calls above; an empty course leaves the vessel
    // where it is.
    world_part* here = world && !world->parts.empty() ? world->parts[0].get() : nullptr;
    if (g && g->catTR && here) {
        const engine::vec3 at = here->transform().position() + engine::vec3(0.0f, 0.8f, 0.0f);
        g->catTR->set_position(at);
        g->catTR->set_rotation(engine::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    if (cat) {
        if (cat->arrowTR) cat->arrowTR->set_local_scale({0.0f, 0.0f, 0.0f});
        if (cat->CARGO_COL) cat->CARGO_COL->set_enabled(false);
        if (cat->gripperGO) cat->gripperGO->set_active(false);
        if (engine::rigid_body* rb = cat->RB.get()) {
            // The body takes over the new position only when it sits on the very object just
            // placed. Its velocities are cleared either way, so no motion carries into the new
            // start.
            if (g && g->catTR && &rb->object().transform() == g->catTR.get()) {
                rb->set_position(g->catTR->position());
                rb->set_rotation(0.0f);
            }
            rb->set_velocity({0.0f, 0.0f, 0.0f});
            rb->set_angular_velocity(0.0f);
        }
        cat->reset_CAM();
        cat->start_playing = false;
        cat->dead_timer = 3;
        cat->old_dead_timer = 3;
    }
    if (here && here->GATE) here->GATE->gate_phase = 0.001f;
    if (ui) {
        ui->update_bonus_score();
        ui->update_menu_btns();
    }
    if (world) world->add_forward_fishes();
    update_garbage();
    // restart_world_mode, set near the top, stays on for one more second after this call.
    start_task(restart_world_modeOFF());
    if (g && g->LABLE) {
        // Switching off and on again leaves the label active whatever its state was.
        g->LABLE->set_active(false);
        g->LABLE->set_active(true);
    }
    if (world) world->RESET_BB();
    if (cat) cat->set_broken_glass(glas_broken);
    // Must follow the closing of the dialog above, or the question it opens would be hidden at
    // once.
    check_rate_ask();
    BONUS = false;
}

bool player::check_rate_ask() {
    engine::preference_store& prefs = ctx().prefs();
    if (!prefs.has("request_rate_ask")) return false;
    // With no dialog to ask in, the request waits for a scene that has one.
    dialog_screen* dialog = G::AME ? G::AME->DIALOG.get() : nullptr;
    if (!dialog) return false;
    dialog->rate_game1();
    // Removed once the question has been raised, so one request asks one time.
    prefs.remove("request_rate_ask");
    return true;
}

void player::skip_lvl(bool for_coins) {
    // Paid before the level goes up, so the price is that of the skipped level: at the defaults,
    // leaving level 19 costs 100, while level 20 would already cost 110.
    if (for_coins) coins.add(-skip4coins());
    cur_lvl = G::lvl_add(cur_lvl, 1);
    if (G* g = G::AME.get(); g && g->SL) {
        // Saved before the restart, which lowers cur_lvl for a while as it rebuilds the course.
        g->SL->save_progress();
        g->SL->save_sets();
    }
    // A skip keeps the bonus meter and the cracked glass.
    restart_world(false, true, true);
}

engine::task player::restart_world_modeOFF() {
    co_await engine::seconds(1.0);
    restart_world_mode = false;
}

} // namespace game
