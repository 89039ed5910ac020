/*
 * Sets the whole rotation from the angles prepare captured, so repeated updates do not accumulate.
 */
#include "game/ui/twik_rot.h"

namespace game {

void twik_rot::prepare() {
    start_angle = transform().local_euler_angles();
}

void twik_rot::update_prop() {
    transform().set_local_euler_angles(
        {start_angle.x, start_angle.y, start_angle.z + angle.evaluate(driver_phase())});
}

} // namespace game
