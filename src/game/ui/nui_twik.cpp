/*
 * Finds the twik on its own object at wake, joins its list and reads its phase, or 0 without one.
 */
#include "game/ui/nui_twik.h"

#include "engine/core/scene_object.h"
#include "game/ui/twik.h"

namespace game {

void nui_twik::awake() {
    TR = &transform();
    TW = object().get_component<twik>();
    if (TW) TW->twikers.push_back(this);
}

float nui_twik::driver_phase() const {
    const twik* t = TW.get();
    return t ? t->phase : 0.0f;
}

} // namespace game
