#include "game/audio/audio_source_controller.h"

#include "engine/core/context.h"
#include "engine/core/state_digest.h"
#include "game/audio/audio.h"
#include "game/core/G.h"

namespace game {

namespace {

audio* registry_audio() {
    G* g = G::AME.get();
    return g ? g->AUDIO.get() : nullptr;
}

} // namespace

void audio_source_controller::on_enable() {
    if (ignore_add_to_ASlist) return;
    if (audio* a = registry_audio()) a->ASS_add(AS.get());
}

void audio_source_controller::on_disable() {
    if (ignore_add_to_ASlist) return;
    if (audio* a = registry_audio()) a->ASS_remove(AS.get());
}

void audio_source_controller::update() {
    if (delay > 0.0f) {
        delay -= ctx().time.delta_time;
        if (delay <= 0.0f && AS) AS->play();
    }
    if (engine::transform* follow = linkTR.get()) {
        engine::transform* at = TR ? TR.get() : &transform();
        at->set_position(follow->position());
    }
}

void audio_source_controller::remap(const engine::ref_remapper& r) {
    r(AS);
    r(TR);
    r(linkTR);
}

void audio_source_controller::digest(engine::state_digest& d) const {
    // A pending start keeps the source busy, so it steers which source a play takes.
    d.add(delay);
    d.add(linkTR.get() != nullptr);
}

bool audio_source_controller::is_free() const {
    const engine::audio_source* s = AS.get();
    // A source switched off could not sound at all; the next one can.
    return s && s->is_active_and_enabled() && !s->is_playing() && !(delay > 0.0f);
}

} // namespace game
