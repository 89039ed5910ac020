/*
 * Advances phase toward 1 and sends each new value to the active property components through
 * update_prop. They must be prepared before they are first applied, so on_enable and on_disable
 * leave them alone until start has set start_prop.
 */
#include "game/ui/twik.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "game/audio/soundUnit.h"
#include "game/core/G.h"
#include "game/ui/nui_twik.h"

#include <algorithm>

namespace game {

// twikers and start_prop keep their defaults, so enabling the copy applies nothing before its own
// start.
twik::twik(const twik& other)
    : component_of(other), speed(other.speed), phase(other.phase), start_phase(other.start_phase),
      loop(other.loop), unscaled_time(other.unscaled_time), hide_on_end(other.hide_on_end),
      ev_on_start(other.ev_on_start), ev_on_end(other.ev_on_end), freez(other.freez) {}

void twik::on_enable() {
    if (start_prop) {
        phase = start_phase;
        update_prop();
    }
    ev_on_start.invoke();
}

void twik::start() {
    for (std::size_t i = 0; i < twikers.size(); ++i)
        if (nui_twik* t = twikers[i].get()) t->prepare();
    start_prop = true;
    phase = start_phase;
    update_prop();
}

void twik::on_disable() {
    if (!start_prop) return;
    phase = start_phase;
    update_prop();
}

void twik::update() {
    if (!(phase < 1) || freez) return;
    const engine::time_state& t = ctx().time;
    const float dt = unscaled_time ? G::unscaledDeltaTime(t) : G::deltaTime(t);
    // The upper clamp lands phase on exactly 1, as the equality test in set_phase needs: 0.98 plus
    // 0.05 becomes 1.
    set_phase(std::clamp(phase + dt * speed, -1000.0f, 1.0f));
}

void twik::set_phase(float new_phase) {
    phase = new_phase;
    update_prop();
    // The end events run while phase still reads 1. A loop goes back to 0, not start_phase, so a
    // negative start delays only the first round.
    if (phase == 1) {
        ev_on_end.invoke();
        if (hide_on_end) object().set_active(false);
    }
    // Read again: an end event or the hiding may have moved it.
    if (phase == 1 && loop) phase = 0;
}

void twik::update_prop() {
    for (std::size_t i = 0; i < twikers.size(); ++i) {
        nui_twik* t = twikers[i].get();
        if (t && t->active) t->update_prop();
    }
}

void twik::play_sound(soundUnit* SU) {
    if (SU) SU->play();
}

void twik::remap(const engine::ref_remapper& r) {
    r(twikers);
    ev_on_start.remap(r);
    ev_on_end.remap(r);
}

void twik::digest(engine::state_digest& d) const {
    d.add(phase);
    d.add(start_prop);
}

} // namespace game
