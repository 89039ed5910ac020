/*
 * Carries out the actions a flash can trigger at its phases, which are world restarts, banking the
 * running coins and playing sounds; without a game or a player the restarts do nothing.
 */
#include "game/ui/screen_effects_preset.h"

#include "game/audio/soundUnit.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/save_load.h"
#include "game/ui/menu.h"

namespace game {

void screen_effects_preset::restart(bool bonus) {
    G* g = G::AME.get();
    player* pl = g ? g->PL.get() : nullptr;
    if (!pl) return;
    pl->restart_world(bonus, true, bonus);
    if (bonus && g->MENU) g->MENU->show_bonus_info();
}

void screen_effects_preset::fin_bonus() {
    G* g = G::AME.get();
    player* pl = g ? g->PL.get() : nullptr;
    if (!pl) return;
    pl->coins.add(pl->coins_temp.count);
    // Cleared once banked and before the save, so the same coins are not added twice.
    pl->coins_temp.count = 0;
    if (g->SL) g->SL->save_progress();
    pl->restart_world(false, false, true);
}

void screen_effects_preset::play_audio(soundUnit* SOUNDUNIT) {
    if (SOUNDUNIT) SOUNDUNIT->play();
}

} // namespace game
