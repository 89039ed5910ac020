#include "content/sounds/music_handover.h"

#include "content/sounds/sound_assets.h"
#include "engine/core/context.h"
#include "game/audio/audio.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/world/atmosphere_preset.h"

namespace content {

void music_handover::awake() {
    game::G* g = game::G::AME.get();
    game::player* pl = g ? g->PL.get() : nullptr;
    if (!library || !pl || !pl->atmosphere) return;
    if (game::soundUnit* su = library->music(pl->atmosphere->name))
        library->install_music(su, ctx().headless);
}

void music_handover::update() {
    game::audio* a = AUDIO.get();
    if (!a || !library) return;
    game::soundUnit* cur = a->currentAMBIENT;
    if (cur == settled_) return;
    if (!cur || !library->is_music(cur)) {
        settled_ = cur;
        return;
    }
    if (!library->install_music(cur, false)) return;
    settled_ = cur;
    if (a->cur_ambient < 0 || a->cur_ambient >= static_cast<int>(a->ambientAS.size())) return;
    game::audio_source_controller* c = a->ambientAS[static_cast<std::size_t>(a->cur_ambient)].get();
    engine::audio_source* AS = c ? c->AS.get() : nullptr;
    // Asked for before its loop existed: the source is playing the stand-in.
    if (!AS || cur->units.empty() || AS->clip == cur->units.front().clip) return;
    AS->clip = cur->units.front().clip;
    AS->volume = 0;
    AS->set_time(0);
    AS->play();
}

void music_handover::remap(const engine::ref_remapper& r) {
    r(AUDIO);
}

} // namespace content
