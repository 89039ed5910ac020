#include "game/ui/save_stars.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/audio/audio.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/save_load.h"
#include "game/services/ad_controller.h"
#include "game/ui/menu.h"
#include "game/ui/screen_effects.h"
#include "game/ui/twik.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace game {
namespace {

player* the_player() {
    G* g = G::AME.get();
    return g ? g->PL.get() : nullptr;
}

// Nearest integer, halves to even (2.5 shows 2, 0.5 shows 0).
int nearest_even(float t) {
    return static_cast<int>(std::nearbyint(t));
}

} // namespace

void save_stars::show_digit() {
    if (!timerTXT) return;
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, old_timer).ptr;
    const std::string_view shown(digits, static_cast<std::size_t>(end - digits));
    // Written only when the digit changes, so a steady frame leaves the text alone.
    if (timerTXT->text != shown) timerTXT->text = shown;
}

void save_stars::on_enable() {
    ++offer_;
    timer = start_time;
    PAUSE = false;
    old_timer = std::min(nearest_even(start_time), 3);
    old_old_timer = old_timer + 4; // the first frame sees a change: pulse and tick for the 3
    show_digit();

    player* pl = the_player();
    const int price = pl ? pl->save_stars4coins() : 0;
    ADMOD = pl && pl->coins.count < price;
    if (back) back->color = ADMOD ? conditionAD : conditionCOIN;
    if (condition)
        condition->text =
            ADMOD ? std::string("\u039E") : std::to_string(price) + " <color=#FFCF31>\u03D5</color>";
}

void save_stars::update() {
    if (PAUSE) return;
    timer -= ctx().time.delta_time;
    if (timer < 0.25f) timer = 0;
    if (old_timer != old_old_timer) {
        if (TWIK) {
            TWIK->set_enabled(false);
            TWIK->set_enabled(true);
        }
        if (G* g = G::AME.get(); g && g->AUDIO) g->AUDIO->play("save_timer");
    }
    old_old_timer = old_timer;
    old_timer = std::min(nearest_even(timer), 3);
    show_digit();
    // The offer lapses; the vessel's own countdown then ends the run.
    if (timer <= 0) object().set_active(false);
}

void save_stars::press_this() {
    if (!(timer < accept_below)) return;
    player* pl = the_player();
    if (!pl) return;
    // Paid once per offer: the restart hides the offer, but a second press in
    // the same frame (a click and Enter) would pay again.
    if (PAUSE && !ADMOD) return;
    const int price = pl->save_stars4coins();
    // The offer opened with enough coins; should they have gone since, the
    // payment must not drive the count below zero.
    if (!ADMOD && pl->coins.count < price) return;
    PAUSE = true;
    G* g = G::AME.get();
    if (ADMOD) {
        if (timerTXT) timerTXT->text.clear();
        // A repeated tap after a failed or skipped advertisement asks again;
        // the controller ignores a request while one is on screen.
        if (g && g->AD) {
            const engine::ref<save_stars> self(*this);
            const std::uint32_t asked_in = offer_;
            g->AD->show(ad_ID, [self, asked_in] {
                if (self) self->ad_reward(asked_in);
            });
        }
        return;
    }
    pl->coins.add(-price);
    if (g && g->SL) g->SL->save_all();
    restart();
}

void save_stars::ad_reward(std::uint32_t offer) {
    if (offer != offer_ || !PAUSE || !ADMOD || !object().active_self()) return;
    restart();
}

void save_stars::restart() {
    G* g = G::AME.get();
    player* pl = the_player();
    if (g && g->AUDIO) g->AUDIO->play("purchase_item");
    if (pl) {
        ++pl->save_stars_used;
        const world_controller* world = g ? g->WORLD.get() : nullptr;
        const world_part* here = world && !world->parts.empty() ? world->parts[0].get() : nullptr;
        pl->restart_world(here && here->BONUS, true, false);
    }
    if (g && g->MENU && g->MENU->STARTFADER) g->MENU->STARTFADER->set_active(false);
    if (g && g->SCREENFX) g->SCREENFX->show_se("save_stars");
}

void save_stars::remap(const engine::ref_remapper& r) {
    r(TWIK);
    r(back);
    r(condition);
    r(timerTXT);
}

void save_stars::digest(engine::state_digest& d) const {
    d.add(timer);
    d.add(old_timer);
    d.add(old_old_timer);
    d.add(ADMOD);
    d.add(PAUSE);
}

} // namespace game
