#include "game/ui/how_to_play.h"

#include "engine/ui/ui_text.h"
#include "game/core/G.h"
#include "game/core/player.h"

namespace game {

void how_to_play::update() {
    if (!TXT) return;
    const player* pl = G::AME ? G::AME->PL.get() : nullptr;
    const bool show = pl && pl->cur_lvl <= last_level_shown;
    // Assigned only on a change: the text is parsed on every draw anyway,
    // but a steady frame must not allocate.
    if (show != !TXT->text.empty()) TXT->text = show ? hint : "";
}

} // namespace game
