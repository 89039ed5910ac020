/*
 * Rebuilds the scale from the one prepare captured at every update, so nothing accumulates.
 */
#include "game/ui/twik_scale.h"

namespace game {

void twik_scale::prepare() {
    // The copies replace Y's and Z's own curves.
    if (scale_Y_by_X) Yscale = Xscale;
    if (scale_Z_by_X) Zscale = Xscale;
    start_scale = transform().local_scale();
}

void twik_scale::update_prop() {
    const float p = driver_phase();
    transform().set_local_scale(start_scale +
                                engine::vec3{Xscale.evaluate(p), Yscale.evaluate(p), Zscale.evaluate(p)});
}

} // namespace game
