#include "content/level_start.h"

#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/fx_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

namespace content {

void start_level(game::G& registry, int level, bool bonus) {
    game::player* pl = registry.PL.get();
    game::world_controller* world = registry.WORLD.get();
    if (!pl || !world) return;
    // The screen is covered during a restart: every layout runs at once.
    pl->restart_world_mode = true;
    pl->cur_lvl = game::G::lvl_add(level, -2);
    // The old course's scenery and bursts go with it; the new parts grow their own.
    if (registry.FX) registry.FX->clear_effects();
    pl->TEMP_BONUS = bonus;
    world->add_part(true);
    pl->TEMP_BONUS = false;
    world->add_part(true);
    pl->update_garbage();
    pl->restart_world_mode = false;
    world->start_atmosphere();
}

bool laid_out_hard(int level) {
    const game::G* g = game::G::AME.get();
    return game::world_part::is_hard_lvl(game::G::lvl_add(level, -1), g && g->dbg_only_hard_lvls);
}

} // namespace content
