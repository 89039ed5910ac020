#include "content/level_start.h"

#include "game/core/G.h"
#include "game/core/player.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

namespace content {

void start_level(game::G& registry, int level, bool bonus) {
    game::player* pl = registry.PL.get();
    game::world_controller* world = registry.WORLD.get();
    if (!pl || !world) return;
    // The screen is covered during a restart: every layout runs at once.
    pl->restart_world_mode = true;
    pl->cur_lvl = level - 2;
    pl->TEMP_BONUS = bonus;
    world->add_part(true);
    pl->TEMP_BONUS = false;
    world->add_part(true);
    pl->restart_world_mode = false;
    world->start_atmosphere();
}

bool laid_out_hard(const game::world_part& part) {
    game::G* g = game::G::AME.get();
    if (!g || !g->PL) return part.is_hard_lvl();
    int now = g->PL->cur_lvl;
    g->PL->cur_lvl = part.ID - 1;
    bool hard = part.is_hard_lvl();
    g->PL->cur_lvl = now;
    return hard;
}

} // namespace content
