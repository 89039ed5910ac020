/*
 * Supplies a circle in the body's frame, and has the fixture rebuilt when the radius really
 * changes.
 */
#include "engine/physics/circle_collider.h"

#include <cmath>

namespace engine {

void circle_collider::set_radius(float radius) {
    radius = std::abs(radius);
    if (radius == radius_) return;
    radius_ = radius;
    shape_changed();
}

bool circle_collider::make_shape(const placement& where, shape_data& out) const {
    out.circle = true;
    out.center = where.apply(offset());
    // Radius 0.5 on a static collider scaled (2, -3) becomes 1.5.
    out.radius = radius_ * where.radius_scale();
    return true;
}

} // namespace engine
