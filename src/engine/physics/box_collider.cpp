/*
 * Supplies a rectangle as four body-frame corners, and has the fixture rebuilt when the size
 * really changes.
 */
#include "engine/physics/box_collider.h"

#include <cmath>

namespace engine {

void box_collider::set_size(vec2 size) {
    size = glm::abs(size);
    if (size == size_) return;
    size_ = size;
    shape_changed();
}

bool box_collider::make_shape(const placement& where, shape_data& out) const {
    const vec2 h = size_ * 0.5f;
    const vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    out.circle = false;
    out.count = 4;
    // The offset goes in before apply, so it scales and turns too.
    for (int i = 0; i < 4; ++i)
        out.points[static_cast<std::size_t>(i)] = where.apply(offset() + corners[i]);
    return true;
}

} // namespace engine
